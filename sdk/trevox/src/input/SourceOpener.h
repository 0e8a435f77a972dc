// Opens what a conversion reads: a file of any container FFmpeg knows, our recording (the media
// header, then its stream), a "TOV" block stream, or a live stream whose media header came first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "input/ByteReader.h"
#include "input/PacketSource.h"
#include "media/MediaHeader.h"

namespace trevox {

struct OpenedSource {
    std::unique_ptr<PacketSource> source;
    bool hasHeader = false;  // our recording or stream: the slices may be encrypted
    MediaHeader header;
};

// 0, or a TVX_ERR_ code (TVX_ERR_OPEN_SOURCE, TVX_ERR_UNSUPPORTED_SOURCE).
uint32_t OpenFileSource(const std::string& path, OpenedSource& out);
// A live stream of the system format that `header` names (program or transport stream).
uint32_t OpenLiveSource(std::unique_ptr<ByteReader> reader, const MediaHeader& header,
                        OpenedSource& out);
// Reads the media header at the start of a file; false when there is none.
bool ReadFileHeader(const std::string& path, MediaHeader& header);

}  // namespace trevox
