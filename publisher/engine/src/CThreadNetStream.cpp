#include "engine/CThreadNetStream.h"

#include "Ravlink.h"
#include "RvlStream.h"
#include "engine/CPublisher.h"
#include "probe/PublishCapability.h"

namespace {

constexpr int kPassMs = 100;
constexpr int kDetCannotPull = 19;

// The result code of an open that failed: what the stream client knows of the reason, else that
// the URL could not be pulled.
int OpenFailureCode(const CNetStream& stream)
{
    switch (stream.OpenResult()) {
        case RVL_ERR_TIMEOUT:
            return kDetNoAnswer;
        case RVL_ERR_CERTIFICATE:
            return kDetCertificateRefused;
        case RVL_ERR_AUTHENTICATION:
            return kDetLoginRefused;
        case RVL_ERR_NOT_A_STREAM:
            return kDetNotAStream;
        default:
            return kDetCannotPull;
    }
}

}  // namespace

CThreadNetStream::CThreadNetStream() = default;

CThreadNetStream::~CThreadNetStream()
{
    if (netStream != nullptr)
        netStream->CancelOpen();
    FinishRun();
    // The run closed the session before it returned; this ends nothing that could still call.
    delete netStream;
}

bool CThreadNetStream::SetTask(QString name, QString src, QString url, int type, int id)
{
    StoreValues(name, src, url, type, id);
    if (netStream == nullptr) {
        netStream = new CNetStream;
        // Direct: the stream client's thread only marks the end; the task's loop acts on it.
        if (!connect(netStream, &CNetStream::SigNetStreamMsg, this, &CThreadNetStream::OnNetMsg,
                     Qt::DirectConnection))
            return false;
    }
    if (!CreatePublisher())
        return false;
    BeginPublishing();
    return true;
}

bool CThreadNetStream::StopTask(int id, bool remove)
{
    if (!RequestStop(id, remove))
        return false;
    // A source that does not answer must not hold the end back.
    if (remove && netStream != nullptr)
        netStream->CancelOpen();
    return true;
}

void CThreadNetStream::OnNetMsg(int type)
{
    if (type == RVL_MSG_UNPACED) {
        // Players get a source that comes in bursts (a playlist's whole segments, a finished
        // playlist all at once) at its own pace: bursts would reach them as such, and RTSP
        // players, who time the media by the sender's reports, would see the time line jump.
        if (auto* paced = qobject_cast<CPublisher*>(publisher)) {
            paced->PaceByStamps();
            pacedByStamps = true;
        }
        return;
    }
    if (type == RVL_MSG_STREAM_END) {
        playOutDue = pacedByStamps.load();
        sourceGone = kDetSourceEnded;
    } else if (type == STREAM_CLOSE) {
        // A lost camera is no end: the user is told it is gone and why.
        playOutDue = false;
        sourceGone = netStream->FellSilent() ? kDetSourceSilent : kDetSourceLost;
    }
}

bool CThreadNetStream::PlayedOut()
{
    auto* paced = qobject_cast<CPublisher*>(publisher);
    if (paced == nullptr)
        return true;
    if (!paced->InputUsedUp())
        return false;
    paced->PlayOut();
    return true;
}

void CThreadNetStream::OnStreamData(int32_t, int32_t dataType, void* data, int32_t length,
                                    void* user)
{
    auto* self = static_cast<CThreadNetStream*>(user);
    if (self != nullptr && self->publisher != nullptr)
        self->HandleData(dataType, data, length);
}

void CThreadNetStream::HandleData(int32_t dataType, void* data, int32_t length)
{
    if (!feeding || control->Current() != TaskControl::Command::Publish)
        return;
    // An HTTP source names its transport stream by a media header in place of a description.
    const int inputType = dataType == RVL_DATA_MEDIAINFO ? kInputHeader : dataType;
    PublishInput out;
    bool headerMade = false;
    const int check =
        publisher->PrepareHeader({inputType, length, data}, publishType, &out, &headerMade);
    if (headerMade) {
        if (sdpReports == 0) {
            emit SigDetRet(check);
            if (!mediaprobe::IsPublishAccepted(check)) {
                formatAccepted = false;
                feeding = false;
                Report(mediaprobe::PUBLISH_FAIL);
            }
        }
        ++sdpReports;
    }
    // Media before a description or header that was accepted have nothing to be published with.
    if (!mediaprobe::IsPublishAccepted(check) || (!headerMade && sdpReports == 0))
        return;
    formatAccepted = true;
    if (!feeding)
        return;
    const int result = publisher->InputData(out, 0);
    // A paused source that is paced drops what arrives meanwhile, as any stream does.
    if (result == kPublishHeld)
        return;
    if (!IsAccepted(result)) {
        // A publisher that failed inside its transform has reported that, with its reason.
        if (result != kPublishDisabled) {
            emit SigDetRet(kDetTransformRefused);
            Report(mediaprobe::PUBLISH_FAIL);
        }
        feeding = false;
    }
}

void CThreadNetStream::run()
{
    const RunScope scope(*this);
    if (publisher == nullptr)
        return;
    netStream->SetDataCallback(&CThreadNetStream::OnStreamData, this);
    TaskParam param;
    param.sourceType = mediaprobe::FILE_ITEM_NET_STREAM;
    param.taskName = taskName;
    param.source = source;
    param.urlName = urlName;
    param.taskId = taskId;
    bool publisherOk = publisher->SetTaskParam(param);
    if (!publisherOk)
        Report(mediaprobe::PUBLISH_FAIL);
    bool connected = publisherOk && netStream->Open(source);
    // An open given up for the task's end reports nothing: the task is gone.
    if (publisherOk && !connected && control->Current() != TaskControl::Command::End) {
        emit SigDetRet(OpenFailureCode(*netStream));
        Report(mediaprobe::PUBLISH_FAIL);
    }
    int goneDue = 0;
    while (NextPass(kPassMs) != TaskControl::Command::End) {
        ReportPublishingWhen(publisherOk && connected && formatAccepted);
        if (connected && sourceGone != 0) {
            connected = false;
            feeding = false;
            netStream->Close();
            goneDue = sourceGone;
        }
        // A paced source read to its end still holds seconds of pictures in the transform: its
        // players get them, at their pace, before they are ended.
        if (goneDue != 0 && (!playOutDue || PlayedOut())) {
            FailWithSourceGone(goneDue);
            goneDue = 0;
        }
        StopFailedPublisher();
    }
    netStream->Close();
    publisher->StopPublish();
    ReportEnd(true);
}
