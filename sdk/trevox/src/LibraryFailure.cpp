#include "LibraryFailure.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

#include "Trevox.h"

namespace trevox {
namespace {

thread_local LibraryFailure t_failure;

// A write the system refused for want of room: the disk or the user's quota is full, or the file
// reached the largest size allowed.
bool IsOutOfRoom(int code)
{
    return code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT) || code == AVERROR(EFBIG);
}

}  // namespace

void NoteLibraryFailure(FailedStep step, int code)
{
    if (t_failure.step == FailedStep::None && step != FailedStep::None) {
        t_failure = LibraryFailure{step, code};
    }
}

void NoteSystemFailure(FailedStep step, int systemError)
{
    NoteLibraryFailure(step, AVERROR(systemError != 0 ? systemError : EIO));
}

LibraryFailure TakeLibraryFailure()
{
    const LibraryFailure failure = t_failure;
    t_failure = LibraryFailure{};
    return failure;
}

LibraryFailure PeekLibraryFailure()
{
    return t_failure;
}

uint32_t LayerCodeOf(const LibraryFailure& failure, uint32_t fallback)
{
    if (failure.code == AVERROR(ENOMEM)) {
        return TVX_ERR_MEMORY;
    }
    switch (failure.step) {
        case FailedStep::None:
            return fallback;
        case FailedStep::Read:
            return TVX_ERR_READ;
        case FailedStep::Decode:
            return TVX_ERR_DECODE;
        case FailedStep::Encode:
            return TVX_ERR_ENCODE;
        case FailedStep::Mux:
            // A muxer passes on what the file refused to take; only that is a write failure.
            return IsOutOfRoom(failure.code) ? TVX_ERR_WRITE : TVX_ERR_MUX;
        case FailedStep::Write:
            return TVX_ERR_WRITE;
    }
    return fallback;
}

uint32_t NotedLayerCode(uint32_t fallback)
{
    return LayerCodeOf(t_failure, fallback);
}

std::string CauseOf(const LibraryFailure& failure)
{
    if (failure.step == FailedStep::None || failure.code >= 0) {
        return std::string();
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(failure.code, text, sizeof(text));
    return text;
}

}  // namespace trevox
