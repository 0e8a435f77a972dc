#include "NativeFrameSource.h"

#include <algorithm>

#include "Morvex.h"

namespace morvex {

namespace {
// What one picture block may claim at most, whatever picture size its group names, so that a
// damaged length cannot make the input wait and grow without end.
constexpr std::size_t kMaxVideoBlock = 8 * 1024 * 1024;
constexpr int64_t kTicksPerMs = 90;
}  // namespace

std::unique_ptr<NativeFrameSource> NativeFrameSource::Create(const MediaHeader& header,
                                                             FrameSink& sink)
{
    if (header.videoCodec != VIDEO_H264)
        return nullptr;
    return std::unique_ptr<NativeFrameSource>(new NativeFrameSource(sink));
}

int32_t NativeFrameSource::Push(const uint8_t* data, std::size_t size)
{
    if (m_closed)
        return MORVEX_E_STATE;
    m_bytes.insert(m_bytes.end(), data, data + size);
    for (;;) {
        media::GroupHeader group;
        uint16_t blockType = 0;
        const Parse parse = ReadGroup(group, blockType);
        if (parse == Parse::NeedMore)
            break;
        if (parse == Parse::NotAGroup) {
            // A group may begin at the next byte.
            ++m_read;
            continue;
        }
        if (group.type == media::kVideoGroup)
            EmitPicture(group, blockType == media::BLOCK_VIDEO_KEY);
    }
    // The bytes handed on go once they are half the buffer.
    if (m_read > m_bytes.size() / 2) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    return MORVEX_OK;
}

NativeFrameSource::Parse NativeFrameSource::ReadGroup(media::GroupHeader& group,
                                                      uint16_t& firstBlockType)
{
    const std::size_t available = m_bytes.size() - m_read;
    if (available < media::kGroupHeaderSize)
        return Parse::NeedMore;
    if (!media::UnpackGroupHeader(&m_bytes[m_read], group) || group.blockCount == 0)
        return Parse::NotAGroup;
    const bool video = group.type == media::kVideoGroup;
    const std::size_t sized = group.width != 0 && group.height != 0
                                  ? media::MaxVideoPayload(group.width, group.height)
                                  : kMaxVideoBlock;
    const std::size_t blockLimit =
        video ? std::min(sized, kMaxVideoBlock) : media::kMaxAudioPayload;
    std::size_t at = m_read + media::kGroupHeaderSize;
    m_picture.clear();
    for (uint32_t index = 0; index < group.blockCount; ++index) {
        if (m_bytes.size() - at < media::kBlockHeaderSize)
            return Parse::NeedMore;
        media::BlockHeader block;
        if (!media::UnpackBlockHeader(&m_bytes[at], block) || block.length > blockLimit)
            return Parse::NotAGroup;
        if (index == 0)
            firstBlockType = block.type;
        at += media::kBlockHeaderSize;
        if (m_bytes.size() - at < block.length)
            return Parse::NeedMore;
        if (video)
            m_picture.insert(m_picture.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             m_bytes.begin() + static_cast<std::ptrdiff_t>(at + block.length));
        at += block.length;
    }
    m_read = at;
    return Parse::Group;
}

void NativeFrameSource::EmitPicture(const media::GroupHeader& group, bool key)
{
    // A stream whose groups carry times is timed by them, from the first that is not 0; one whose
    // groups leave them 0, by its frame rate.
    const uint32_t rate = group.frameRate != 0 ? group.frameRate : 25;
    m_timed = m_timed || group.presentationMs != 0 || group.decodeMs != 0;
    const int64_t pts =
        m_timed ? int64_t{group.presentationMs} * kTicksPerMs : m_pictures * 90000 / rate;
    const int64_t dts = m_timed ? int64_t{group.decodeMs} * kTicksPerMs : pts;
    ++m_pictures;
    // Decoding times only go back where a new run begins: presentation times also do so for
    // pictures shown before one decoded ahead of them.
    if (m_lastInputDts != kNoTime && dts < m_lastInputDts) {
        m_offset = m_lastPts + m_step - pts;
        if (dts + m_offset <= m_lastDts)
            m_offset = m_lastDts + m_step - dts;
        m_awaitsKey = true;
    } else if (m_lastInputDts != kNoTime && dts > m_lastInputDts) {
        m_step = std::min<int64_t>(dts - m_lastInputDts, 90000);
    }
    m_lastInputDts = dts;
    if (m_awaitsKey && !key)
        return;
    m_awaitsKey = false;
    MediaFrame frame;
    frame.video = true;
    frame.key = key;
    frame.pts90k = pts + m_offset;
    frame.dts90k = dts + m_offset;
    frame.duration90k = int64_t{90000} / rate;
    frame.data = m_picture;
    m_lastPts = std::max(m_lastPts, frame.pts90k);
    m_lastDts = frame.dts90k;
    m_sink.Put(frame);
}

void NativeFrameSource::Finish()
{
    m_bytes.clear();
    m_read = 0;
}

void NativeFrameSource::Close()
{
    m_closed = true;
}

}  // namespace morvex
