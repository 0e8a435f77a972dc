// Test helper: writes the recording that the publishing tests play, the media header naming an
// H.264 program stream followed by our program stream (with its stream map) of the video of a
// generated source, with no marking that would keep it from being published.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "testkit/FfmpegMedia.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_publish_recording SOURCE OUTPUT\n";
        return 2;
    }
    const pstest::Demuxed source = pstest::DemuxFirst(argv[1], true);
    if (source.packets.empty()) {
        std::cerr << "make_publish_recording: no video in " << argv[1] << "\n";
        return 1;
    }
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                             VIDEO_H264, AUDIO_NONE, 0, 0, 0, 0);
    std::vector<uint8_t> out(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(header, out.data());
    media::ProgramStreamWriter writer;
    const int stream = writer.AddVideoStream(VIDEO_H264);
    for (const pstest::Packet& packet : source.packets) {
        media::EncodedPacket encoded;
        encoded.data = packet.data.data();
        encoded.size = packet.data.size();
        encoded.pts = packet.pts;
        encoded.dts = packet.dts;
        encoded.keyFrame = packet.keyFrame;
        if (!writer.WritePacket(stream, encoded, out))
            return 1;
    }
    writer.WriteEnd(out);
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file.good() ? 0 : 1;
}
