/*
 * Reads a session description into SdpInfo, one entry for each audio or video media line up to
 * SDP_MAX_MEDIA. ParseSdp cuts the text into lines and OnLine passes on three kinds: media lines
 * create an entry, rtpmap lines set its codec and clock, and fmtp lines store decoder
 * configuration. Attributes find their entry by payload type, so the media line must come first.
 * The rtpmap line must precede fmtp for dynamic types, because the codec decides which parameters
 * are understood. Malformed parts are skipped without an error result.
 */
#include "media/sdp/SdpInfo.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/MediaHeader.h"
#include "media/sdp/SpsParser.h"
#include "media/sdp/TextDecoders.h"
#include "rtp/H264Nal.h"
#include "rtp/H265Nal.h"

namespace media {
namespace {

// These limits cut text short instead of refusing it: characters beyond them are skipped and
// parsing goes on behind them.
constexpr std::size_t MAX_LINE = 16383;
constexpr std::size_t MAX_WORD = 63;
constexpr std::size_t MAX_NAME = 255;
constexpr std::size_t MAX_ITEM = 1023;
constexpr uint32_t FIRST_DYNAMIC_PAYLOAD_TYPE = 96;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Media types, encoding names (their media subtypes) and format parameter names compare without
// case (RFC 6838 4.2 and 4.3, RFC 4855 3): cameras announce "MPEG4-GENERIC", "h264" or
// "SizeLength" as freely as the registered spelling.
bool SameToken(const std::string& text, const char* token)
{
    return strcasecmp(text.c_str(), token) == 0;
}

// A read position inside one line's value (NUL-terminated).
class LineCursor {
public:
    // Keeps a pointer into the string's buffer, so the string must outlive the cursor and stay
    // unchanged.
    explicit LineCursor(const std::string& line) : m_p(line.c_str()) {}

    bool AtEnd() const { return *m_p == '\0'; }
    void SkipBlanks()
    {
        while (IsBlank(*m_p))
            ++m_p;
    }
    bool Skip(char c)
    {
        if (*m_p != c)
            return false;
        ++m_p;
        return true;
    }
    // Characters up to one of `stops` (or the end); at most `keep` are kept, the rest skipped.
    std::string Until(const char* stops, std::size_t keep)
    {
        std::string text;
        while (*m_p != '\0' && std::strchr(stops, *m_p) == nullptr) {
            if (text.size() < keep)
                text.push_back(*m_p);
            ++m_p;
        }
        return text;
    }
    std::string Word()
    {
        SkipBlanks();
        return Until(" \t\r\n", MAX_WORD);
    }

private:
    const char* m_p;
};

// atoi without its undefined overflow.
uint32_t DecimalValue(const std::string& text)
{
    // strtoll saturates on overflow, so a huge number ends up out of range and gives 0, as do
    // negative numbers and text without digits. 4294967295 is the largest value that comes
    // through.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value < 0 || value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
}

// When entries share a payload type, the first one is found.
SdpMediaInfo* FindEntry(SdpInfo* info, uint32_t payloadType)
{
    for (uint32_t i = 0; i < info->mediaCount; ++i) {
        if (info->media[i].payloadType == payloadType)
            return &info->media[i];
    }
    return nullptr;
}

// Takes the value of a line such as "video 0 RTP/AVP 96". Other media kinds, and entries beyond
// the table's size, are ignored.
void OnMediaLine(LineCursor line, SdpInfo* info)
{
    const std::string media = line.Word();
    const bool audio = SameToken(media, "audio");
    if ((!audio && !SameToken(media, "video")) || info->mediaCount >= SDP_MAX_MEDIA)
        return;
    SdpMediaInfo& entry = info->media[info->mediaCount++];
    entry.mediaKind = audio ? 0 : 1;
    line.Word();  // port
    line.Word();  // protocol
    // Further payload types on the same line are not read.
    entry.payloadType = DecimalValue(line.Word());
    // RFC 3551 table 4 and 5: static payload types name codec and clock at once.
    struct StaticType {
        uint32_t payloadType, codec, clockRate;
    };
    static const StaticType staticTypes[] = {{0, AUDIO_G711_ULAW, 8000},
                                             {8, AUDIO_G711_ALAW, 8000},
                                             {14, AUDIO_MPEG, 90000},
                                             {26, VIDEO_MJPEG, 90000}};
    for (const StaticType& known : staticTypes) {
        if (known.payloadType == entry.payloadType) {
            entry.codec = known.codec;
            entry.clockRate = known.clockRate;
        }
    }
}

// For "96 H264/90000" this finds the entry with payload type 96, sets its codec from the name and
// its clock rate to 90000.
void OnRtpMap(LineCursor line, SdpInfo* info)
{
    SdpMediaInfo* entry = FindEntry(info, DecimalValue(line.Word()));
    if (entry == nullptr)
        return;
    line.SkipBlanks();
    line.Skip('/');
    const std::string name = line.Until("/ ", MAX_NAME);
    // Static types keep the codec that the media line gave them. An unknown name leaves the codec
    // as it was.
    if (entry->payloadType >= FIRST_DYNAMIC_PAYLOAD_TYPE) {
        struct DynamicName {
            const char* name;
            uint32_t codec;
        };
        static const DynamicName names[] = {{"H264", VIDEO_H264},   {"MP4V-ES", VIDEO_MPEG4},
                                            {"H265", VIDEO_H265},   {"MPEG4-GENERIC", AUDIO_AAC},
                                            {"G7221", AUDIO_G7221}, {"G726-16", AUDIO_G726_16}};
        for (const DynamicName& known : names) {
            if (SameToken(name, known.name))
                entry->codec = known.codec;
        }
    }
    line.Skip('/');
    // Stops at a second slash, so the channel count in "16000/1" does not get into the number.
    entry->clockRate = DecimalValue(line.Until("/", MAX_WORD));
}

// Appends one decoded parameter set after a start code; false when it does not fit.
bool AppendParameterSet(SdpMediaInfo* entry, const uint8_t* nal, std::size_t size)
{
    // The 4 is the start code. The check comes before any write, so a set that does not fit leaves
    // the earlier ones intact.
    if (entry->configLength + 4 + size > SDP_CONFIG_SIZE)
        return false;
    static const uint8_t startCode[4] = {0, 0, 0, 1};
    std::memcpy(entry->config + entry->configLength, startCode, 4);
    std::memcpy(entry->config + entry->configLength + 4, nal, size);
    entry->configLength += static_cast<uint32_t>(4 + size);
    return true;
}

// Stores the parameter sets of a comma-separated Base64 list; false when one does not fit.
bool StoreParameterSets(SdpMediaInfo* entry, const std::string& list)
{
    LineCursor items(list);
    while (!items.AtEnd()) {
        const std::string item = items.Until(",", MAX_ITEM);
        items.Skip(',');
        uint8_t nal[SDP_CONFIG_SIZE];
        const std::size_t size = DecodeBase64(nal, item.c_str(), sizeof nal);
        // Empty or undecodable items are passed over; this also guarantees a first byte for the
        // NAL type below.
        if (size == 0)
            continue;
        if (!AppendParameterSet(entry, nal, size))
            return false;
        // The recorded sizes include the start code, so they measure the set as it lies in config.
        const uint32_t stored = static_cast<uint32_t>(size + 4);
        if (entry->codec == VIDEO_H264) {
            const unsigned type = H264NalType(nal);
            if (type == H264_NAL_SPS) {
                // The SPS item itself: a PPS listed first must not be read as the SPS.
                SpsSize sps;
                if (ParseSps(nal, size, &sps)) {
                    entry->width = sps.width;
                    entry->height = sps.height;
                }
                entry->spsSize = stored;
            } else if (type == H264_NAL_PPS) {
                entry->ppsSize = stored;
            }
        } else {
            // Only H.265 gets here, as OnFormatParameter calls this function for no codec but
            // these two. Its sets come in separate parameters and are appended in the order the
            // line lists them.
            const unsigned type = H265NalType(nal);
            if (type == H265_NAL_VPS)
                entry->vpsSize = stored;
            else if (type == H265_NAL_SPS)
                entry->spsSize = stored;
            else if (type == H265_NAL_PPS)
                entry->ppsSize = stored;
        }
    }
    return true;
}

// Stores hexadecimal configuration; false when it is larger than the record holds.
bool StoreHexConfig(SdpMediaInfo* entry, const std::string& value)
{
    // The first pass has no destination and just measures, so nothing is written before the limit
    // check.
    const std::size_t size = DecodeHex(nullptr, value.c_str());
    if (size > SDP_CONFIG_SIZE)
        return false;
    DecodeHex(entry->config, value.c_str());
    // The configuration replaces what the entry held, whereas parameter sets are appended.
    entry->configLength = static_cast<uint32_t>(size);
    return true;
}

// One format parameter; false ends the processing of the line.
bool OnFormatParameter(SdpMediaInfo* entry, const std::string& name, const std::string& value)
{
    // Parameters that do not matter for the codec return true, so the rest of the line is still
    // read. False comes from a store that found no room.
    switch (entry->codec) {
        case VIDEO_MPEG4:
            return !SameToken(name, "config") || StoreHexConfig(entry, value);
        case VIDEO_H264:
            return !SameToken(name, "sprop-parameter-sets") || StoreParameterSets(entry, value);
        case VIDEO_H265:
            if (SameToken(name, "sprop-vps") || SameToken(name, "sprop-sps") ||
                SameToken(name, "sprop-pps"))
                return StoreParameterSets(entry, value);
            return true;
        case AUDIO_AAC:
            if (SameToken(name, "config"))
                return StoreHexConfig(entry, value);
            // These three widths reach the AAC unpacker through CreateRtpUnpacker.
            if (SameToken(name, "sizelength"))
                entry->aacSizeLength = DecimalValue(value);
            else if (SameToken(name, "indexlength"))
                entry->aacIndexLength = DecimalValue(value);
            else if (SameToken(name, "indexdeltalength"))
                entry->aacIndexDeltaLength = DecimalValue(value);
            return true;
        default:
            return true;
    }
}

void OnFormatParameters(LineCursor line, SdpInfo* info)
{
    SdpMediaInfo* entry = FindEntry(info, DecimalValue(line.Word()));
    if (entry == nullptr)
        return;
    // Each round consumes at least the first character that is not blank, so the loop ends on any
    // input.
    for (;;) {
        line.SkipBlanks();
        if (line.AtEnd())
            return;
        line.Skip('/');
        line.SkipBlanks();
        const std::string name = line.Until("=", MAX_NAME);
        line.Skip('=');
        line.Skip('/');
        line.SkipBlanks();
        // The name ended at the first '=', so '=' padding at the end of Base64 text stays in the
        // value.
        const std::string value = line.Until(";", MAX_LINE);
        line.Skip(';');
        if (!OnFormatParameter(entry, name, value))
            return;
    }
}

void OnLine(char type, const std::string& value, SdpInfo* info)
{
    if (type == 'm') {
        OnMediaLine(LineCursor(value), info);
    } else if (type == 'a') {
        // The temporary string lives until the call returns, which is long enough for the cursor
        // into it. A value shorter than the prefix simply compares unequal.
        if (value.compare(0, 7, "rtpmap:") == 0)
            OnRtpMap(LineCursor(value.substr(7)), info);
        else if (value.compare(0, 5, "fmtp:") == 0)
            OnFormatParameters(LineCursor(value.substr(5)), info);
    }
}

}  // namespace

// Entries are added to what `info` already holds; nothing is cleared here, so the caller has to
// pass an initialised record. The text needs no terminating NUL, as `length` bounds every read.
void ParseSdp(const char* text, std::size_t length, SdpInfo* info)
{
    if (text == nullptr || info == nullptr)
        return;
    std::size_t pos = 0;
    while (pos < length) {
        // Takes empty lines and leading blanks together, so the next character is the line's type
        // letter.
        while (pos < length && (IsBlank(text[pos]) || text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        if (pos >= length)
            break;
        const char type = text[pos++];
        if (pos < length && text[pos] == '=')
            ++pos;
        const std::size_t start = pos;
        while (pos < length && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        // The value stops at a NUL as well: every later step reads it as C text.
        std::string value(text + start, std::min(pos - start, MAX_LINE));
        // Example: a value of ten characters with a NUL at index 4 shrinks to four.
        value.resize(std::strlen(value.c_str()));
        OnLine(type, value, info);
        // Moves from the carriage return, if there is one, to the line feed; the step after it may
        // pass `length`, which ends the loop.
        while (pos < length && text[pos] != '\n')
            ++pos;
        ++pos;
    }
}

}  // namespace media
