/*
 * Publishes the desktop as a task. run() gives the publisher its parameters and the media header,
 * starts the shared encoder, then watches for commands and failures until End. The media take
 * another path: the encoder calls OnStream, and HandleStream feeds the publisher while
 * encoderStarted holds and the command is Publish. SetTask makes the publisher first, since run()
 * returns at once without one.
 */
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
}

bool CThreadDesktop::SetTask(QString name, QString src, QString url, int type, int id)
{
    StoreValues(name, src, url, type, id);
    if (!CreatePublisher())
        return false;
    BeginPublishing();
    return true;
}

bool CThreadDesktop::StopTask(int id, bool remove)
{
    return RequestStop(id, remove);
}

void CThreadDesktop::OnStream(_ENCODED_STREAM_* stream, void* user)
{
    auto* self = static_cast<CThreadDesktop*>(user);
    if (self != nullptr && self->publisher != nullptr && stream != nullptr)
        self->HandleStream(*stream);
}

void CThreadDesktop::HandleStream(const _ENCODED_STREAM_& stream)
{
    if (!encoderStarted || control->Current() != TaskControl::Command::Publish)
        return;
    const int result =
        publisher->InputData({kInputData, static_cast<int>(stream.length), stream.data}, 0);
    // One refusal ends the feeding: with encoderStarted false, later buffers are dropped at the
    // check above. The stop is asked for without removal, so run() keeps looping until End.
    if (!IsAccepted(result)) {
        Report(mediaprobe::PUBLISH_FAIL);
        encoderStarted = false;
        RequestStop(taskId, false);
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
        // Set only after the header went in and Start returned: buffers that arrive earlier are
        // dropped.
        encoderStarted = encoderOk;
    }
    while (NextPass(kPassMs) != TaskControl::Command::End) {
        // After a failure encoderOk is false and DEXAM_OK stands in, so a lost capture is handled
        // once and a null encoder is never asked.
        const int32_t captured = encoderOk ? encoder->CaptureResult() : DEXAM_OK;
        if (captured != DEXAM_OK) {
            encoderStarted = false;
            encoderOk = false;
            encoder->Stop();
            FailWithSourceGone(captured == DEXAM_E_DISPLAY ? kDetCaptureLost
                                                           : kDetCaptureNotEncoded);
        }
        ReportPublishingWhen(encoderOk && publisherOk);
        StopFailedPublisher();
    }
    encoderStarted = false;
    if (encoder != nullptr) {
        if (encoderOk && !encoder->Stop()) {
            emit SigDetRet(kDetCaptureNotEncoded);
            Report(mediaprobe::PUBLISH_FAIL);
        }
        // Cleared before the publisher stops. The call waits for a delivery under way, so
        // afterwards no buffer can reach this task through the encoder, which outlives it.
        encoder->SetStreamCallback(nullptr, nullptr);
    }
    // StopPublish runs in either case; its failure is reported only if the publisher had taken its
    // parameters and header.
    if (!publisher->StopPublish() && publisherOk) {
        emit SigDetRet(kDetPublishStopFailed);
        Report(mediaprobe::PUBLISH_FAIL);
    }
    ReportEnd(true);
}
