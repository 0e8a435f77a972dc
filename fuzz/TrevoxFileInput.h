// Runs one of the conversion layer's file readers over the fuzzer's input as a whole file: the
// input is written to an anonymous in-memory file, its media header is read with the system
// format forced to the reader's, and every packet is read to the end.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/log.h>
}

#include "media/MediaHeaderReader.h"

template <typename Source>
void ReadWholeFile(const uint8_t* data, size_t size, uint16_t systemFormat)
{
    av_log_set_level(AV_LOG_QUIET);
    MediaHeader header;
    if (!media::ReadMediaHeader(data, size, header))
        return;
    header.systemFormat = systemFormat;
    const int fd = memfd_create("trevox_fuzz", 0);
    if (fd < 0)
        return;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (auto source = Source::Open(path, header)) {
            AVPacket* packet = av_packet_alloc();
            bool video = false;
            for (int i = 0; i < 100000 && source->ReadPacket(packet, video) == 0; ++i) {
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    close(fd);
}
