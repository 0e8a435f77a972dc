// The recorders' native block stream ("TOV", docs/formats.md) as input, parsed as its bytes come
// on the caller's thread. Each video group is one picture, timed by the group's times, or by the
// frame rate when a recorder left them 0. Sound groups are passed over: no protocol publishes
// sound from this container. Bytes that are no group are skipped up to the next group.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MediaFrame.h"
#include "media/MediaHeader.h"
#include "media/native/NativeBlockFormat.h"

namespace morvex {

class NativeFrameSource : public FrameSource {
public:
    // Null when the header's video codec is not H.264, the one this container carries that the
    // outputs take.
    static std::unique_ptr<NativeFrameSource> Create(const MediaHeader& header, FrameSink& sink);

    int32_t Push(const uint8_t* data, std::size_t size) override;
    // A group is handed on whole as soon as its last byte is in: only a group cut short waits,
    // and it is dropped, as later input begins a new stream.
    void Finish() override;
    void Close() override;

private:
    explicit NativeFrameSource(FrameSink& sink) : m_sink(sink) {}
    // What the bytes from the read position hold.
    enum class Parse { Group, NeedMore, NotAGroup };
    // Reads the group at the read position into its header and joined payload.
    Parse ReadGroup(media::GroupHeader& group, uint16_t& firstBlockType);
    void EmitPicture(const media::GroupHeader& group, bool key);

    FrameSink& m_sink;
    std::vector<uint8_t> m_bytes;
    std::size_t m_read = 0;
    std::vector<uint8_t> m_picture;
    bool m_closed = false;
    // Timing: a decoding time that goes back (the file played again from its start) begins a new
    // run, shown one picture after the last; its pictures wait for its first key picture.
    static constexpr int64_t kNoTime = INT64_MIN;
    bool m_timed = false;
    int64_t m_pictures = 0;
    int64_t m_lastInputDts = kNoTime;
    int64_t m_lastPts = 0;
    int64_t m_lastDts = 0;
    int64_t m_step = 3600;  // 90 kHz ticks between pictures until two stamps show the pace
    int64_t m_offset = 0;
    bool m_awaitsKey = false;
};

}  // namespace morvex
