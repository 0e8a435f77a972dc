// Input whose media header names no system format (0): the first bytes tell a program stream
// from a transport stream, and the input then goes to the demuxer of that container. Input that
// is neither within the first kSniffLimit bytes is refused. Runs on the caller's thread.
#pragma once

#include <memory>
#include <vector>

#include "MediaFrame.h"
#include "media/MediaHeader.h"

namespace morvex {

// SYSTEM_MPEG2_PS, SYSTEM_MPEG2_TS, or SYSTEM_UNKNOWN while the bytes do not tell yet.
uint16_t SniffContainer(const uint8_t* data, std::size_t size);

class ContainerSniffer : public FrameSource {
public:
    static constexpr std::size_t kSniffLimit = 256 * 1024;

    // `live`: a camera's stream, whose frames are bounded by their arrival.
    ContainerSniffer(const MediaHeader& header, FrameSink& sink, bool live)
        : m_header(header), m_sink(sink), m_live(live)
    {
    }

    int32_t Push(const uint8_t* data, std::size_t size) override;
    // Bytes that do not tell their container yet wait for more input.
    void Finish() override;
    void Close() override;

private:
    MediaHeader m_header;
    FrameSink& m_sink;
    const bool m_live;
    std::vector<uint8_t> m_head;             // the bytes seen while the container is not known
    std::unique_ptr<FrameSource> m_demuxer;  // once it is
    bool m_refused = false;
    bool m_closed = false;
};

}  // namespace morvex
