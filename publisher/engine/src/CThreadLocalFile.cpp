#include "engine/CThreadLocalFile.h"

#include <QFile>

#include <new>

#include "LocalFileStart.h"
#include "engine/LocalFileCheck.h"
#include "probe/PublishCapability.h"

namespace {

constexpr int kPausedPassMs = 30;
constexpr int kFailedPassMs = 100;

}  // namespace

CThreadLocalFile::CThreadLocalFile() = default;

CThreadLocalFile::~CThreadLocalFile()
{
    FinishRun();
}

bool CThreadLocalFile::SetTask(QString name, QString src, QString url, int type, int id)
{
    if (!readBuffer) {
        readBuffer.reset(new (std::nothrow) uint8_t[kChunkBytes]);
        if (!readBuffer)
            return false;
    }
    StoreValues(name, src, url, type, id);
    if (!CreatePublisher() || !publisher->StartServer())
        return false;
    BeginPublishing();
    return true;
}

bool CThreadLocalFile::StopTask(int id, bool remove)
{
    // Paused, the pictures the transform holds stop reaching players at once: the publisher's
    // pacing waits on the same control.
    return RequestStop(id, remove);
}

void CThreadLocalFile::FailPublishing(int reason)
{
    Report(mediaprobe::PUBLISH_FAIL);
    publisher->StopPublish();
    emit SigDetRet(reason);
}

bool CThreadLocalFile::Begin(std::FILE** file)
{
    // One code, with its reason, for every file that cannot be published.
    const int code = CheckLocalFile(source, publishType);
    emit SigDetRet(code);
    bool ok = true;
    if (!mediaprobe::IsPublishAccepted(code)) {
        Report(mediaprobe::PUBLISH_FAIL);
        ok = false;
    }
    publisher->ResetKeyFrame();
    TaskParam param;
    param.sourceType = mediaprobe::FILE_ITEM_LOCAL_FILE;
    param.taskName = taskName;
    param.source = source;
    param.urlName = urlName;
    param.taskId = taskId;
    param.detectResult = code;
    if (!publisher->SetTaskParam(param) && ok) {
        Report(mediaprobe::PUBLISH_FAIL);
        ok = false;
    }
    if (!ok)
        return false;
    // Publishing only reads the recording.
    *file = std::fopen(QFile::encodeName(source).constData(), "rb");
    if (*file == nullptr) {
        Report(mediaprobe::PUBLISH_FAIL);
        emit SigDetRet(kDetCannotOpen);
        return false;
    }
    LocalFileStart start;
    if (!ReadLocalFileStart(*file, source, &start)) {
        emit SigDetRet(kDetNoTransform);
        Report(mediaprobe::PUBLISH_FAIL);
        return false;
    }
    dataOffset = start.dataOffset;
    if (!IsAccepted(publisher->InputData(
            {kInputHeader, static_cast<int>(MEDIA_HEADER_SIZE), &start.header}, 0))) {
        FailPublishing(kDetNoTransform);
        return false;
    }
    Report(mediaprobe::PUBLISH_SUCCESS);
    return true;
}

int CThreadLocalFile::Feed(std::FILE* file)
{
    if (heldBytes == 0 && std::feof(file) != 0) {
        // The header went to the publisher once; a new pass starts with the data after it. The
        // transform still holds the end of the last pass here: it keeps the time stamps growing
        // and starts the new pass at its first key picture itself, in the stream's own order.
        std::clearerr(file);
        std::fseek(file, dataOffset, SEEK_SET);
    }
    if (heldBytes == 0)
        heldBytes = std::fread(readBuffer.get(), 1, kChunkBytes, file);
    if (heldBytes == 0) {
        // Nothing to pace: a file with no data after its header must not spin.
        control->Sleep(kPausedPassMs);
        return kPublishOk;
    }
    const int result =
        publisher->InputData({kInputData, static_cast<int>(heldBytes), readBuffer.get()}, 0);
    if (result == kPublishHeld)
        return kPublishOk;
    heldBytes = 0;
    return result;
}

void CThreadLocalFile::run()
{
    const RunScope scope(*this);
    if (publisher == nullptr)
        return;
    std::FILE* file = nullptr;
    bool ok = Begin(&file);
    for (;;) {
        // Publishing, the pacing inside the publisher sets the speed; otherwise the loop idles.
        const int waitMs = !ok                                                     ? kFailedPassMs
                           : control->Current() == TaskControl::Command::Publish ? 0
                                                                                  : kPausedPassMs;
        const TaskControl::Command command = NextPass(waitMs);
        if (command == TaskControl::Command::End)
            break;
        ReportPublishingWhen(ok);
        if (command != TaskControl::Command::Publish || !ok)
            continue;
        const int result = Feed(file);
        if (IsAccepted(result))
            continue;
        ok = false;
        // A publisher that failed inside its transform has reported that once already.
        if (result == kPublishDisabled)
            publisher->StopPublish();
        else
            FailPublishing(kDetTransformRefused);
    }
    publisher->StopPublish();
    if (file != nullptr)
        std::fclose(file);
    ReportEnd(true);
}
