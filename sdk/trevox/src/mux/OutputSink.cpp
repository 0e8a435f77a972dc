/*
 * Picks the sink class for a container: four have a writer of their own, and the rest go to
 * AvFormatSink.
 */
#include "mux/OutputSink.h"

#include "mux/AvFormatSink.h"
#include "mux/NativeBlockSink.h"
#include "mux/ProgramStreamSink.h"
#include "mux/RtpFileSink.h"
#include "mux/TransportStreamSink.h"

namespace trevox {

std::unique_ptr<OutputSink> CreateOutputSink(Container container)
{
    switch (container) {
        case Container::Native:
            return std::make_unique<NativeBlockSink>();
        case Container::Ps:
            return std::make_unique<ProgramStreamSink>();
        case Container::Ts:
            return std::make_unique<TransportStreamSink>();
        case Container::Rtp:
            return std::make_unique<RtpFileSink>();
        // No container is refused here: one that libavformat's sink has no muxer for fails later,
        // in its Open.
        default:
            return std::make_unique<AvFormatSink>(container);
    }
}

}  // namespace trevox
