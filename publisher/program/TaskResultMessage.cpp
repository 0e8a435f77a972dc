/*
 * Turns a task's numeric result code into the title and text of the box that reports it. The
 * messages sit in one constant table, searched from the top; a row's flag chooses the title, and
 * its key and English text go to PublisherText. The return value tells the caller whether there is
 * anything to show.
 */
#include "TaskResultMessage.h"

#include "PublisherText.h"
#include "engine/PublishRecords.h"

namespace {

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so a row owns nothing and the table can be constexpr.
struct ResultText {
    int code;
    bool success;
    const char* key;
    const char* english;
};

// A code left out of the table produces no message at all, so a new result code needs a row here.
// The search stops at the first match: a second row with the same code would compile but would not
// be reached. The order of the rows has no other effect.
constexpr ResultText kResultTexts[] = {
    {1, true, "IDS_RVH_PUB_D_AUDIO_NSUPPORT", "Audio not Support"},
    // No capability row: what each protocol carries is the reason.
    {2, false, "IDS_RVH_PUB_D_VIDEO_NOT_CARRIED",
     "Vedio not Support: HLS and RTMP carry H.264 video only; RTSP carries H.265 from program "
     "streams and RTP only"},
    {3, false, "IDS_RVH_PUB_D_VIDEO_NSUPPORT", "Vedio not Support"},
    {4, false, "IDS_RVH_PUB_D_DET_FAILED", "Error"},
    {5, false, "IDS_RVH_PUB_D_AUDIO_NSUPPORT_FAIL", "Audio not Support"},
    {19, false, "IDS_RVH_PUB_D_URL_INVALID", "Url Invalid"},
    {kDetSourceEnded, false, "IDS_RVH_PUB_D_SOURCE_ENDED", "The source stream has ended"},
    {kDetSourceLost, false, "IDS_NetStream_NetStreamDisconnect", "Net Stream Disconnect!"},
    {kDetSourceSilent, false, "IDS_RVH_PUB_D_SOURCE_SILENT",
     "Net Stream Disconnect! The source has sent nothing for 5 seconds"},
    {kDetNoAnswer, false, "IDS_RVH_PUB_D_NO_ANSWER", "The source did not answer"},
    {kDetLoginRefused, false, "IDS_NetStream_AuthInfoError", "Auth Info Error"},
    {kDetNotAStream, false, "IDS_RVH_PUB_D_NOT_A_STREAM", "The source's answer is not a stream"},
    {kDetCertificateRefused, false, "IDS_RVH_PUB_D_CERTIFICATE_REFUSED",
     "The source's certificate was refused: it is not trusted or names another host"},
    {35, false, "IDS_RVH_PUB_D_DESKTOP_INVALID", "Desktop Invalid"},
    {kDetCaptureLost, false, "IDS_RVH_PUB_D_CAPTURE_LOST",
     "The desktop can no longer be captured: its display was closed"},
    {kDetCaptureNotEncoded, false, "IDS_RVH_PUB_D_CAPTURE_NOT_ENCODED",
     "The desktop capture could not be encoded"},
    {67, false, "IDS_RVH_PUB_D_ERROR", "Error"},
    {kDetPublishPointRefused, false, "IDS_RVH_PUB_D_POINT_REFUSED",
     "The server could not open a publish point for the stream"},
    {kDetDescriptionRefused, false, "IDS_RVH_PUB_D_DESCRIPTION_REFUSED",
     "The server refused the stream's description"},
    {kDetDataRefused, false, "IDS_RVH_PUB_D_DATA_REFUSED", "The server refused the stream's data"},
    {kDetNoStreamHeader, false, "IDS_RVH_PUB_D_NO_STREAM_HEADER",
     "The stream's data came before its header"},
    {kDetTransformRefused, false, "IDS_RVH_PUB_D_TRANSFORM_REFUSED",
     "The stream's data could not be repackaged for publishing"},
    {kDetPublishStopFailed, false, "IDS_RVH_PUB_D_STOP_FAILED",
     "The server could not end the publish point"},
    {kDetNoTransform, false, "IDS_RVH_PUB_D_NO_TRANSFORM",
     "The file's stream format cannot be published"},
    {kDetEncrypted, false, "IDS_RVH_PUB_D_ENCRYPTED",
     "The recording is encrypted and cannot be published: its key stays with the player"},
    {kDetCannotOpen, false, "IDS_RVH_PUB_D_FILE_INVALID", "File Invalid"},
    {kDetFileMissing, false, "IDS_RVH_PUB_D_FILE_MISSING", "The file does not exist"},
    {259, false, "IDS_RVH_PUB_D_SYS_NSUPPORT", "Error"},
};

}  // namespace

bool TaskResultMessage(int code, QString* title, QString* text)
{
    // Code 19 passes five rows and matches the sixth, giving the failure title with the invalid
    // URL text; code 1 matches at once and gives the success title with the audio text.
    for (const ResultText& result : kResultTexts) {
        if (result.code != code)
            continue;
        *title = result.success ? PublisherText("IDS_RVH_PUB_SUCCESS", "Successed")
                                : PublisherText("IDS_RVH_PUB_FAILED", "Failed");
        *text = PublisherText(result.key, result.english);
        return true;
    }
    // Reached for an unknown code, with `title` and `text` still holding what the caller had put
    // in them.
    return false;
}
