// ISO base media files (ISO/IEC 14496-12): the file walk follows moov/trak/mdia/minf/stbl by the
// boxes' sizes; the buffer scan looks for the sample description wherever it lies.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Bytes.h"
#include "FileIo.h"
#include "Mp4SampleEntry.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

struct Box {
    char type[5] = {};
    uint64_t start = 0;       // offset of the size field
    uint64_t headerSize = 8;  // 8, or 16 with a 64-bit size
    uint64_t size = 0;        // whole box, header included
};

// Walks one file's boxes down to the sample tables and fills the result and, if given, the detail.
// Run finds the top-level moov, WalkChildren descends through it and hands the leaf boxes to the
// On... methods, and SetFrameRate runs last because it needs the duration and the frame count they
// collected. The first failure inside moov ends the walk with its code.
class Mp4FileWalk {
public:
    Mp4FileWalk(std::FILE* file, uint64_t fileSize, ProbeResult* result, MediaDetail* detail)
        : m_file(file), m_fileSize(fileSize), m_result(result), m_detail(detail)
    {
    }

    uint32_t Run();

private:
    uint32_t ReadBox(uint64_t position, uint64_t end, Box& box);
    uint32_t WalkChildren(const Box& parent);
    uint32_t ReadBody(const Box& box, uint8_t* out, std::size_t capacity, std::size_t& length);
    uint32_t OnMediaHeader(const Box& box);
    uint32_t OnSampleSizes(const Box& box);
    uint32_t OnSampleDescription(const Box& box);
    void SetFrameRate();

    std::FILE* m_file;
    uint64_t m_fileSize;
    ProbeResult* m_result;
    MediaDetail* m_detail;
};

// Reads the header of the box at `position`; the box must end by `end`.
uint32_t Mp4FileWalk::ReadBox(uint64_t position, uint64_t end, Box& box)
{
    uint8_t header[16];
    // This checks that the header lies before end; the callers check the box's whole extent
    // against their own limit before they go on.
    if (!Fits(end, position, 8) || SeekTo(m_file, position) != PROBE_OK ||
        ReadExact(m_file, header, 8) != PROBE_OK)
        return PROBE_ERR_FILE;
    box.start = position;
    box.headerSize = 8;
    box.size = Be32(header);
    std::memcpy(box.type, header + 4, 4);
    if (box.size == 1) {
        // A 64-bit size follows the type, and is used whole.
        if (!Fits(end, position, 16) || ReadExact(m_file, header + 8, 8) != PROBE_OK)
            return PROBE_ERR_FILE;
        box.headerSize = 16;
        box.size = Be64(header + 8);
    }
    // Sizes below the header's own, 0 among them, are refused. This also makes a walk move on by
    // at least 8 bytes per box and keeps ReadBody's subtraction from wrapping.
    if (box.size < box.headerSize)
        return PROBE_ERR_FILE;
    return PROBE_OK;
}

uint32_t Mp4FileWalk::Run()
{
    uint64_t position = 0;
    // The subtraction needs the size test before it. Boxes ahead of moov, such as a large mdat,
    // are stepped over by their size without reading their bodies.
    while (m_fileSize >= 8 && position < m_fileSize - 8) {
        Box box;
        if (const uint32_t answer = ReadBox(position, m_fileSize, box))
            return answer;
        if (IsFourcc(reinterpret_cast<const uint8_t*>(box.type), "moov")) {
            if (!Fits(m_fileSize, box.start, box.size))
                return PROBE_ERR_FILE;
            if (const uint32_t answer = WalkChildren(box))
                return answer;
            SetFrameRate();
            m_result->systemFormat = SYSTEM_MP4;
            return PROBE_OK;
        }
        if (box.size > m_fileSize - position)
            break;
        position += box.size;
    }
    return PROBE_ERR_FILE;
}

// Recursion follows just the chain moov, trak, mdia, minf, stbl, so it goes at most five calls
// deep whatever the file holds; other children are stepped over by their size.
uint32_t Mp4FileWalk::WalkChildren(const Box& parent)
{
    const uint64_t end = parent.start + parent.size;
    const auto* parentType = reinterpret_cast<const uint8_t*>(parent.type);
    uint64_t position = parent.start + parent.headerSize;
    while (position < end) {
        Box child;
        if (const uint32_t answer = ReadBox(position, end, child))
            return answer;
        if (!Fits(end, child.start, child.size))
            return PROBE_ERR_FILE;
        const auto* type = reinterpret_cast<const uint8_t*>(child.type);
        uint32_t answer = PROBE_OK;
        if ((IsFourcc(parentType, "moov") && IsFourcc(type, "trak")) ||
            (IsFourcc(parentType, "trak") && IsFourcc(type, "mdia")) ||
            (IsFourcc(parentType, "mdia") && IsFourcc(type, "minf")) ||
            (IsFourcc(parentType, "minf") && IsFourcc(type, "stbl")))
            answer = WalkChildren(child);
        else if (IsFourcc(parentType, "mdia") && IsFourcc(type, "mdhd"))
            answer = OnMediaHeader(child);
        else if (IsFourcc(parentType, "stbl") && IsFourcc(type, "stsd"))
            answer = OnSampleDescription(child);
        else if (IsFourcc(parentType, "stbl") && IsFourcc(type, "stsz"))
            answer = OnSampleSizes(child);
        if (answer != PROBE_OK)
            return answer;
        position += child.size;
    }
    return PROBE_OK;
}

// Reads up to `capacity` bytes of the box's body.
uint32_t Mp4FileWalk::ReadBody(const Box& box, uint8_t* out, std::size_t capacity,
                               std::size_t& length)
{
    const uint64_t bodySize = box.size - box.headerSize;
    // A body shorter than capacity is not an error here; the caller judges by length whether it
    // has enough.
    length = bodySize < capacity ? static_cast<std::size_t>(bodySize) : capacity;
    if (SeekTo(m_file, box.start + box.headerSize) != PROBE_OK)
        return PROBE_ERR_FILE;
    return ReadExact(m_file, out, length);
}

uint32_t Mp4FileWalk::OnMediaHeader(const Box& box)
{
    uint8_t body[32];
    std::size_t length = 0;
    if (const uint32_t answer = ReadBody(box, body, sizeof body, length))
        return answer;
    uint32_t timescale = 0;
    uint64_t duration = 0;
    if (!ReadMediaHeaderDuration(body, length, timescale, duration))
        return PROBE_ERR_FILE;
    if (m_detail == nullptr)
        return PROBE_OK;
    // A zero timescale gives 0 instead of a division by zero. A duration of 450000 at 90000 units
    // per second gives 5000 ms; values above the 32-bit range are clamped, since converting an
    // out-of-range double is undefined.
    const double milliseconds =
        timescale == 0 ? 0.0 : std::round(static_cast<double>(duration) * 1000.0 / timescale);
    const auto clamped = static_cast<uint32_t>(
        std::min(milliseconds, static_cast<double>(std::numeric_limits<uint32_t>::max())));
    // mdhd does not tell the track's kind, so the duration goes into each slot whose count is
    // still 0. A slot whose count is set keeps what it has, so a later track does not overwrite
    // it.
    if (m_detail->videoCount == 0)
        m_detail->video[0].durationMs = clamped;
    if (m_detail->audioCount == 0)
        m_detail->audio[0].duration = clamped;
    return PROBE_OK;
}

uint32_t Mp4FileWalk::OnSampleSizes(const Box& box)
{
    uint8_t body[12];
    std::size_t length = 0;
    if (const uint32_t answer = ReadBody(box, body, sizeof body, length))
        return answer;
    if (length < sizeof body)
        return PROBE_ERR_FILE;
    // The sample count follows the version word and the common sample size. It is stored only if
    // videoCount is already non-zero, so a video track's stsd has to come before its stsz; a
    // non-zero count already stored is kept.
    if (m_detail != nullptr && m_detail->videoCount != 0 && m_detail->video[0].frameCount == 0)
        m_detail->video[0].frameCount = Be32(body + 8);
    return PROBE_OK;
}

uint32_t Mp4FileWalk::OnSampleDescription(const Box& box)
{
    // Version and flags, the entry count, then the first entry from its size field.
    uint8_t body[8 + kSampleEntryFields];
    std::size_t length = 0;
    if (const uint32_t answer = ReadBody(box, body, sizeof body, length))
        return answer;
    if (length < 16)
        return PROBE_ERR_FILE;
    if (Be32(body + 4) != 1)
        return PROBE_ERR_SAMPLE_DESCRIPTION;
    const uint8_t* entry = body + 8;
    // Bytes past length are uninitialised, so a recognised format must have filled the whole
    // array.
    if (IsKnownSampleFormat(entry) && length < sizeof body)
        return PROBE_ERR_FILE;
    ApplySampleEntry(entry, m_result, m_detail);
    return PROBE_OK;
}

// Works in whole milliseconds per frame: 10000 ms over 300 frames is 33 ms, which gives 1000 / 33
// = 30. Without a usable duration or count, or with frames longer than 1000 ms, the rate falls
// back to 25.
void Mp4FileWalk::SetFrameRate()
{
    if (m_detail == nullptr || m_detail->videoCount == 0)
        return;
    VideoDetail& video = m_detail->video[0];
    const uint32_t frameMs = video.frameCount == 0 ? 0 : video.durationMs / video.frameCount;
    const uint32_t rate = frameMs == 0 ? 0 : 1000 / frameMs;
    video.frameRate = rate == 0 ? 25 : rate;
}

}  // namespace

uint32_t DetectMp4File(std::FILE* file, ProbeResult* result, MediaDetail* detail)
{
    if (file == nullptr || result == nullptr)
        return PROBE_ERR_ARGUMENT;
    const int64_t size = FileSize(file);
    // Also catches the -1 that FileSize returns on failure, before the cast to unsigned.
    if (size <= 8)
        return PROBE_ERR_FILE;
    return Mp4FileWalk(file, static_cast<uint64_t>(size), result, detail).Run();
}

// Needs no moov box and follows no box sizes: ftyp and mdat must both occur somewhere in the data,
// and from then on the answer is PROBE_OK even if no codec is found.
uint32_t DetectMp4Buffer(const uint8_t* data, std::size_t length, ProbeResult* result)
{
    if (data == nullptr || result == nullptr || length < 8)
        return PROBE_NOT_RECOGNISED;
    if (FindBytes(data, length, 0, "ftyp", 4) == kNotFound ||
        FindBytes(data, length, 0, "mdat", 4) == kNotFound)
        return PROBE_NOT_RECOGNISED;
    // Each sample description in turn, the later overwriting the earlier codes. The search for a
    // track's "mdhd" starts where the search for its "stsd" started, so it finds the same track's.
    std::size_t searchFrom = 0;
    for (;;) {
        const std::size_t stsd = FindBytes(data, length, searchFrom, "stsd", 4);
        if (stsd == kNotFound)
            break;
        // Type, version and flags, entry count, then the entry from its size field.
        const std::size_t entry = stsd + 12;
        // The 48 bytes run from the type: 12 before the entry and 36 of the entry itself. A
        // description cut off by the end of the buffer is skipped.
        if (Fits(length, stsd, 48)) {
            // A fresh record per entry shows whether this one is video or audio; codes left from
            // an earlier track would blur that.
            ProbeResult found{};
            ApplySampleEntry(data + entry, &found, nullptr);
            if (found.videoCodec != 0) {
                result->videoCodec = found.videoCodec;
                const std::size_t mdhd = FindBytes(data, length, searchFrom, "mdhd", 4);
                uint32_t timescale = 0;
                uint64_t duration = 0;
                if (mdhd != kNotFound && ReadMediaHeaderDuration(data + mdhd + 4, length - mdhd - 4,
                                                                 timescale, duration)) {
                    // Whole seconds, capped at 65535 to fit videoExtra: 900000 at 90000 units per
                    // second gives 10.
                    const uint64_t seconds = timescale == 0 ? 0 : duration / timescale;
                    result->videoExtra = static_cast<uint16_t>(
                        std::min<uint64_t>(seconds, std::numeric_limits<uint16_t>::max()));
                }
            } else if (found.audioCodec != 0) {
                result->audioCodec = found.audioCodec;
                result->audioChannels = found.audioChannels;
                result->audioBitsPerSample = found.audioBitsPerSample;
                result->audioSampleRate = found.audioSampleRate;
            }
        }
        searchFrom = stsd + 4;
    }
    result->systemFormat = SYSTEM_MP4;
    return PROBE_OK;
}

}  // namespace mediaprobe
