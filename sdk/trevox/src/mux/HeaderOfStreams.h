// The 40-byte media header that opens our own outputs (the recording, the RTP file, the block
// stream), naming the container and the codecs of the streams written.
#pragma once

#include "media/MediaHeader.h"
#include "mux/OutputSink.h"

namespace trevox {

MediaHeader HeaderOfStreams(uint16_t systemFormat, const OutputStreams& streams);

// 90 kHz time stamps as our writers take them: -1 when unknown.
inline int64_t Stamp90k(int64_t value)
{
    return value == AV_NOPTS_VALUE ? -1 : value;
}

}  // namespace trevox
