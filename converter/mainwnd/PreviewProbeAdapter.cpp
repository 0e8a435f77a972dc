/*
 * Passes the preview probe's calls on to a file runner that it owns for its whole life, and closes
 * the runner's file on destruction.
 */
#include "PreviewProbeAdapter.h"

#include "FileConvertProcess.h"

PreviewProbeAdapter::PreviewProbeAdapter() : m_pProcess(std::make_unique<FileConvertProcess>()) {}

PreviewProbeAdapter::~PreviewProbeAdapter()
{
    CloseFile();
}

bool PreviewProbeAdapter::OpenFile(const QString& path)
{
    return m_pProcess->OpenFile(path);
}

int PreviewProbeAdapter::GetFileTime()
{
    const int32_t seconds = m_pProcess->GetFileTime();
    // A time below zero is reported as 0: -1 gives 0, while 90 stays 90.
    return seconds > 0 ? seconds : 0;
}

bool PreviewProbeAdapter::SetEncryptTypeCallBack(EncryptCallback callback, void* user)
{
    return m_pProcess->SetEncryptTypeCallBack(callback, user);
}

void PreviewProbeAdapter::CloseFile()
{
    m_pProcess->StopAndClose();
}
