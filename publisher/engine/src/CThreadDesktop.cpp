#include "engine/CThreadDesktop.h"

#include "media/MediaHeader.h"

namespace {

constexpr int kPassMs = 100;
// The capture encoder cannot be made or started.
constexpr int kDetEncoderFailed = 35;

}  // namespace

CThreadDesktop::CThreadDesktop()
{
    publishType = mediaprobe::RVH_PUBLISH_HLS;
}

CThreadDesktop::~CThreadDesktop()
{
    FinishRun();
    DesktopEncoder* encoder = DesktopEncoder::instance();
    if (encoder != nullptr && encoderStarted) {
        encoder->SetStreamCallback(nullptr, nullptr);
        encoder->Stop();
    }
}

bool CThreadDesktop::SetTask(QString name, QString src, QString url, int type, int id)
{
    StoreValues(name, src, url, type, id);
    if (!CreatePublisher())
        return false;
    reportStarted = feeding = true;
    stopRequested = false;
    running = true;
    removeRequested = false;
    start();
    return true;
}

bool CThreadDesktop::StopTask(int id, bool remove)
{
    if (id != taskId)
        return false;
    removeRequested = remove;
    stopRequested = true;
    Wake();
    return true;
}

void CThreadDesktop::OnStream(_ENCODED_STREAM_* stream, void* user)
{
    auto* self = static_cast<CThreadDesktop*>(user);
    if (self != nullptr && self->publisher != nullptr && stream != nullptr)
        self->HandleStream(*stream);
}

void CThreadDesktop::HandleStream(const _ENCODED_STREAM_& stream)
{
    if (removeRequested || !feeding || !encoderStarted)
        return;
    const int result =
        publisher->InputData({kInputData, static_cast<int>(stream.length), stream.data}, 0);
    if (!IsAccepted(result)) {
        Report(mediaprobe::PUBLISH_FAIL);
        encoderStarted = false;
        StopTask(taskId, false);
    }
}

void CThreadDesktop::run()
{
    const RunScope scope(*this);
    if (publisher == nullptr)
        return;
    bool encoderOk = true;
    bool publisherOk = true;
    TaskParam param;
    param.sourceType = mediaprobe::FILE_ITEM_DESKTOP;
    param.taskName = taskName;
    param.urlName = urlName;
    param.taskId = taskId;
    if (!publisher->SetTaskParam(param)) {
        Report(mediaprobe::PUBLISH_FAIL);
        publisherOk = false;
    }
    DesktopEncoder* encoder = DesktopEncoder::instance();
    if (encoder == nullptr) {
        // A task that cannot start says so, and still ends when asked.
        emit SigDetRet(kDetEncoderFailed);
        Report(mediaprobe::PUBLISH_FAIL);
        encoderOk = false;
    } else {
        encoder->SetStreamCallback(&CThreadDesktop::OnStream, this);
        if (!IsAccepted(publisher->InputData(
                {kInputHeader, static_cast<int>(MEDIA_HEADER_SIZE), GetDesktopMediaHeader()}, 0))) {
            Report(mediaprobe::PUBLISH_FAIL);
            publisherOk = false;
        }
        if (!encoder->Start()) {
            emit SigDetRet(kDetEncoderFailed);
            Report(mediaprobe::PUBLISH_FAIL);
            encoderOk = false;
        }
        encoderStarted = encoderOk;
    }
    while (running) {
        Pause(kPassMs);
        if (reportStarted && encoderOk && publisherOk) {
            Report(mediaprobe::PUBLISH_SUCCESS);
            reportStarted = false;
        }
        if (stopRequested) {
            feeding = false;
            const bool remove = removeRequested;
            running = !remove;
            if (remove) {
                if (encoderOk && encoder != nullptr && !encoder->Stop()) {
                    emit SigDetRet(kDetPublishFailed);
                    Report(mediaprobe::PUBLISH_FAIL);
                }
                encoderStarted = false;
                if (publisherOk && !publisher->StopPublish()) {
                    emit SigDetRet(kDetPublishFailed);
                    Report(mediaprobe::PUBLISH_FAIL);
                }
            }
            ReportEnd(remove);
            stopRequested = false;
        }
    }
}
