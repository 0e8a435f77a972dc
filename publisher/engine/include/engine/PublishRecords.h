// What a task thread hands to its publisher: the task's parameters, once, and each piece of
// input. Also the publisher's result codes.
#pragma once

#include <QString>

#include <cstdint>

// Publisher input results.
constexpr int kPublishOk = 0;
constexpr int kPublishNoSession = static_cast<int>(0x80000001u);
constexpr int kPublishDisabled = static_cast<int>(0x80000008u);
// The transform is full while delivery is held: the input was not taken and is offered again
// once delivery goes on.
constexpr int kPublishHeld = static_cast<int>(0x80000009u);
// A missing or short header.
constexpr int kPublishNoHeader = static_cast<int>(0x800000FFu);

// Whether an input result lets the task go on: anything but 0 is a failure.
inline bool IsAccepted(int inputResult)
{
    return inputResult == kPublishOk;
}

// Publishing failures after set-up, each with its reason: the server could not open the stream's
// publish point, refused its description or its data, or could not end the point; the stream's
// data came before its header; the transform refused the stream's data.
constexpr int kDetPublishPointRefused = 70;
constexpr int kDetDescriptionRefused = 71;
constexpr int kDetDataRefused = 72;
constexpr int kDetNoStreamHeader = 73;
constexpr int kDetTransformRefused = 74;
constexpr int kDetPublishStopFailed = 75;
// Whether a task code reports a publishing failure after set-up.
inline bool IsPublishFailure(int code)
{
    return code >= kDetPublishPointRefused && code <= kDetPublishStopFailed;
}
// A pulled source that was open has ended: its server said so, or a finished playlist was read.
constexpr int kDetSourceEnded = 20;
// A pulled source that was open was lost: its connection closed under it, or it sent nothing for
// the stream client's silence limit with its connection still open.
constexpr int kDetSourceLost = 23;
constexpr int kDetSourceSilent = 24;
// A pulled source took the connection and never answered.
constexpr int kDetNoAnswer = 21;
// An https source whose certificate is not trusted or is made out to another name.
constexpr int kDetCertificateRefused = 22;
// A source that refused the user name and password of its URL.
constexpr int kDetLoginRefused = 25;
// A source that answered with bytes that are no stream.
constexpr int kDetNotAStream = 26;
// A local file the probe accepts but whose stream the transform cannot start from.
constexpr int kDetNoTransform = 68;
// A local recording encrypted with a user key: without the key its players would get noise.
constexpr int kDetEncrypted = 69;
// A local file that cannot be opened, and one that does not exist.
constexpr int kDetCannotOpen = 131;
constexpr int kDetFileMissing = 132;
// The desktop capture stopped by itself: its display closed or changed its size, or a picture
// could not be encoded.
constexpr int kDetCaptureLost = 36;
constexpr int kDetCaptureNotEncoded = 37;

struct TaskParam {
    int sourceType = 0;  // an EFILEITEMTYPE
    QString taskName;
    QString source;   // file path or stream URL; empty for the desktop
    QString urlName;  // ends the task's URL and names the publish point
    int taskId = 0;
    // The task's detection code; bit 0 set: publish without audio.
    int detectResult = 0;
};

// The largest RTP packet the transform makes for a publisher, RTP header included.
constexpr int32_t kTransformPacketSize = 1440;

// Data types of PublishInput.
constexpr int kInputData = 0;    // plain stream data, or the SDP text handed to PrepareHeader
constexpr int kInputHeader = 4;  // a 40-byte media header

struct PublishInput {
    int dataType = kInputData;
    int length = 0;
    const void* data = nullptr;
};
