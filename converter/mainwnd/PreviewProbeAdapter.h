// The single-file page's playback probe backed by a file runner's play side.
#pragma once

#include <memory>

#include "FilePreviewProbe.h"

class FileConvertProcess;

class PreviewProbeAdapter : public FilePreviewProbe {
public:
    PreviewProbeAdapter();
    ~PreviewProbeAdapter() override;

    bool OpenFile(const QString& path) override;
    int GetFileTime() override;
    bool SetEncryptTypeCallBack(EncryptCallback callback, void* user) override;
    void CloseFile() override;

private:
    std::unique_ptr<FileConvertProcess> m_pProcess;
};
