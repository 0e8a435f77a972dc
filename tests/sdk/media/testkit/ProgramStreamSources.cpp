/*
 * Registers each source as a stream of one writer, merges the packets of all sources into a single
 * list ordered by time, and writes them in that order before the end code. A refused stream or
 * packet discards the whole output.
 */
#include "testkit/ProgramStreamSources.h"

#include <algorithm>

#include "media/ps/ProgramStreamWriter.h"

namespace pstest {

std::vector<uint8_t> WriteProgramStream(const std::vector<Source>& sources)
{
    media::ProgramStreamWriter writer;
    struct Pending {
        int64_t time;
        int stream;
        const Packet* packet;
    };
    std::vector<Pending> pending;
    for (const Source& source : sources) {
        const int stream = source.video ? writer.AddVideoStream(source.codec)
                                        : writer.AddAudioStream(
                                              source.codec, source.rawAac ? source.demuxed.extradata
                                                                          : std::vector<uint8_t>{});
        if (stream < 0)
            return {};
        // A packet without time stamps keeps its place behind the one before it.
        int64_t time = 0;
        for (const auto& packet : source.demuxed.packets) {
            // This time only orders the packets; the writer still gets the original stamps, -1
            // included.
            time = packet.dts >= 0 ? packet.dts : packet.pts >= 0 ? packet.pts : time;
            // Points into the caller's sources, which outlive the list, so no picture data is
            // copied here.
            pending.push_back({time, stream, &packet});
        }
    }
    // Stability matters: packets of equal time keep their source's order, including those that
    // inherited a time.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.time < b.time; });
    std::vector<uint8_t> out;
    for (const Pending& p : pending) {
        media::EncodedPacket packet;
        packet.data = p.packet->data.data();
        packet.size = p.packet->data.size();
        packet.pts = p.packet->pts;
        packet.dts = p.packet->dts;
        packet.keyFrame = p.packet->keyFrame;
        if (!writer.WritePacket(p.stream, packet, out))
            return {};
    }
    writer.WriteEnd(out);
    return out;
}

}  // namespace pstest
