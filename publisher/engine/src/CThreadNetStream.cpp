#include "engine/CThreadNetStream.h"

namespace {

constexpr int kPassMs = 100;
constexpr int kDetCannotPull = 19;
constexpr int kMsgStreamEnded = 1;
constexpr int kMsgSessionLost = 2;

bool IsAcceptedCheck(int check)
{
    return check == 0 || check == 1;
}

}  // namespace

CThreadNetStream::CThreadNetStream() = default;

CThreadNetStream::~CThreadNetStream()
{
    FinishRun();
    // Closing the session ends its callbacks before the publisher goes.
    delete netStream;
}

bool CThreadNetStream::SetTask(QString name, QString src, QString url, int type, int id)
{
    StoreValues(name, src, url, type, id);
    if (netStream == nullptr) {
        netStream = new CNetStream;
        if (!connect(netStream, &CNetStream::SigNetStreamMsg, this, &CThreadNetStream::OnNetMsg))
            return false;
    }
    if (!CreatePublisher())
        return false;
    removeRequested = false;
    stopRequested = false;
    feeding = running = reportStarted = true;
    start();
    return true;
}

bool CThreadNetStream::StopTask(int id, bool remove)
{
    if (id != taskId)
        return false;
    stopRequested = true;
    removeRequested = remove;
    feeding = false;
    Wake();
    return true;
}

void CThreadNetStream::OnNetMsg(int type)
{
    if (type != kMsgStreamEnded && type != kMsgSessionLost)
        return;
    emit SigDetRet(kDetCannotPull);
    Report(mediaprobe::PUBLISH_FAIL);
    if (netStream != nullptr)
        netStream->Close();
    connected = false;
    feeding = false;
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
    if (removeRequested || !feeding)
        return;
    PublishInput out;
    bool headerMade = false;
    const int check =
        publisher->PrepareHeader({dataType, length, data}, publishType, &out, &headerMade);
    if (headerMade) {
        if (sdpReports == 0) {
            emit SigDetRet(check);
            if (!IsAcceptedCheck(check)) {
                formatAccepted = false;
                feeding = false;
                Report(mediaprobe::PUBLISH_FAIL);
            }
        }
        ++sdpReports;
    }
    // Media before a description that was accepted have nothing to be published with.
    if (!IsAcceptedCheck(check) || (!headerMade && sdpReports == 0))
        return;
    formatAccepted = true;
    if (removeRequested || !feeding)
        return;
    if (!IsAccepted(publisher->InputData(out, 0))) {
        emit SigDetRet(kDetPublishFailed);
        Report(mediaprobe::PUBLISH_FAIL);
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
    if (!publisher->SetTaskParam(param)) {
        Report(mediaprobe::PUBLISH_FAIL);
        publisherOk = false;
    }
    if (publisherOk && !netStream->Open(source)) {
        emit SigDetRet(kDetCannotPull);
        connected = false;
        Report(mediaprobe::PUBLISH_FAIL);
    }
    while (running) {
        Pause(kPassMs);
        if (reportStarted && publisherOk && connected && formatAccepted) {
            Report(mediaprobe::PUBLISH_SUCCESS);
            reportStarted = false;
        }
        if (stopRequested) {
            stopRequested = false;
            const bool remove = removeRequested;
            running = !remove;
            if (connected && remove)
                netStream->Close();
            if (publisherOk && remove)
                publisher->StopPublish();
            ReportEnd(remove);
        }
    }
}
