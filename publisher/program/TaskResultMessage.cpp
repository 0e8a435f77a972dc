#include "TaskResultMessage.h"

#include "PublisherText.h"
#include "engine/PublishRecords.h"

namespace {

struct ResultText {
    int code;
    bool success;
    const char* key;
    const char* english;
};

constexpr ResultText kResultTexts[] = {
    {1, true, "IDS_RVH_PUB_D_AUDIO_NSUPPORT", "Audio not Support"},
    {2, false, "IDS_RVH_PUB_D_VIDEO_NSUPPORT", "Vedio not Support"},
    {3, false, "IDS_RVH_PUB_D_VIDEO_NSUPPORT", "Vedio not Support"},
    {4, false, "IDS_RVH_PUB_D_DET_FAILED", "Error"},
    {5, false, "IDS_RVH_PUB_D_AUDIO_NSUPPORT_FAIL", "Audio not Support"},
    {19, false, "IDS_RVH_PUB_D_URL_INVALID", "Url Invalid"},
    {kDetSourceEnded, false, "IDS_RVH_PUB_D_SOURCE_ENDED", "The source stream has ended"},
    {35, false, "IDS_RVH_PUB_D_DESKTOP_INVALID", "Desktop Invalid"},
    {kDetCaptureLost, false, "IDS_RVH_PUB_D_CAPTURE_LOST",
     "The desktop can no longer be captured: its display was closed"},
    {kDetCaptureNotEncoded, false, "IDS_RVH_PUB_D_CAPTURE_NOT_ENCODED",
     "The desktop capture could not be encoded"},
    {67, false, "IDS_RVH_PUB_D_ERROR", "Error"},
    {kDetNoTransform, false, "IDS_RVH_PUB_D_NO_TRANSFORM",
     "The file's stream format cannot be published"},
    {131, false, "IDS_RVH_PUB_D_FILE_INVALID", "File Invalid"},
    {259, false, "IDS_RVH_PUB_D_SYS_NSUPPORT", "Error"},
};

}  // namespace

bool TaskResultMessage(int code, QString* title, QString* text)
{
    for (const ResultText& result : kResultTexts) {
        if (result.code != code)
            continue;
        *title = result.success ? PublisherText("IDS_RVH_PUB_SUCCESS", "Successed")
                                : PublisherText("IDS_RVH_PUB_FAILED", "Failed");
        *text = PublisherText(result.key, result.english);
        return true;
    }
    return false;
}
