/*
 * Chooses the PacketSource for an input by the system format in its media header, if it has one.
 * Block streams and RTP files go to their own readers, and everything else goes to libavformat
 * through AvPacketSource. A live source skips the file checks, since the caller already holds its
 * header, and both ways in fill the same OpenedSource.
 */
#include "input/SourceOpener.h"

#include <cstdio>

#include "Trevox.h"
#include "input/AvPacketSource.h"
#include "input/FileByteReader.h"
#include "input/NativePacketSource.h"
#include "input/RtpFilePacketSource.h"
#include "media/MediaHeaderReader.h"

namespace trevox {
namespace {

// Carries over what the header knows about the stream. An empty formatName means the header names
// neither a program nor a transport stream.
AvPacketSource::Options OptionsOf(const MediaHeader& header)
{
    AvPacketSource::Options options;
    options.formatName = header.systemFormat == SYSTEM_MPEG2_PS   ? "mpeg"
                         : header.systemFormat == SYSTEM_MPEG2_TS ? "mpegts"
                                                                  : "";
    options.audioSampleRate = static_cast<int>(header.audioSampleRate);
    options.audioChannels = header.audioChannels;
    return options;
}

}  // namespace

bool ReadFileHeader(const std::string& path, MediaHeader& header)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t bytes[MEDIA_HEADER_SIZE];
    const size_t read = std::fread(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
    // A file shorter than the header is passed on with the count really read, so that
    // ReadMediaHeader can judge it.
    return media::ReadMediaHeader(bytes, read, header);
}

uint32_t OpenFileSource(const std::string& path, OpenedSource& out)
{
    // A file that cannot be opened also counts as one without a header; it goes on to
    // FileByteReader, where a failure becomes TVX_ERR_OPEN_SOURCE.
    out.hasHeader = ReadFileHeader(path, out.header);
    if (out.hasHeader && out.header.systemFormat == SYSTEM_NATIVE) {
        out.source = NativePacketSource::Open(path, out.header);
        return out.source ? 0 : TVX_ERR_UNSUPPORTED_SOURCE;
    }
    if (out.hasHeader && out.header.systemFormat == SYSTEM_RTP) {
        out.source = RtpFilePacketSource::Open(path, out.header);
        return out.source ? 0 : TVX_ERR_UNSUPPORTED_SOURCE;
    }
    auto reader = FileByteReader::Open(path, out.hasHeader ? MEDIA_HEADER_SIZE : 0);
    if (!reader) {
        return TVX_ERR_OPEN_SOURCE;
    }
    const AvPacketSource::Options options =
        out.hasHeader ? OptionsOf(out.header) : AvPacketSource::Options{};
    out.source = AvPacketSource::Open(std::move(reader), options);
    // The first reader was moved into the failed attempt, so this one needs a new reader, again
    // starting behind the header.
    if (!out.source && out.hasHeader) {
        // The bytes after the header are not what it names: let the data speak for itself.
        out.source = AvPacketSource::Open(FileByteReader::Open(path, MEDIA_HEADER_SIZE), {});
    }
    return out.source ? 0 : TVX_ERR_UNSUPPORTED_SOURCE;
}

uint32_t OpenLiveSource(std::unique_ptr<ByteReader> reader, const MediaHeader& header,
                        OpenedSource& out)
{
    out.hasHeader = true;
    out.header = header;
    AvPacketSource::Options options = OptionsOf(header);
    // Unlike a file, a live stream is not tried without a named format: it is refused before the
    // reader is handed over.
    if (options.formatName.empty()) {
        return TVX_ERR_UNSUPPORTED_SOURCE;
    }
    options.live = true;
    out.source = AvPacketSource::Open(std::move(reader), options);
    return out.source ? 0 : TVX_ERR_UNSUPPORTED_SOURCE;
}

}  // namespace trevox
