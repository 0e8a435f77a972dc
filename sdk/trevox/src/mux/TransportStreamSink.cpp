/*
 * Maps the codec codes to transport stream types, builds a writer for them and sends each packet
 * through it to the file. Write uses the writer made in Open, so Open must have succeeded first.
 * The buffer is emptied for each packet because the writer appends to it.
 */
#include "mux/TransportStreamSink.h"

#include "media/ps/StreamTypes.h"
#include "mux/HeaderOfStreams.h"

namespace trevox {

bool TransportStreamSink::Open(const std::string& path, const OutputStreams& streams)
{
    const uint8_t videoType =
        streams.video != nullptr
            ? media::StreamTypeOfVideoCodec(static_cast<uint16_t>(streams.videoCode))
            : 0;
    const uint8_t audioType =
        streams.audio != nullptr
            ? media::StreamTypeOfAudioCodec(static_cast<uint16_t>(streams.audioCode))
            : 0;
    // Type 0 tells the writer that a stream is absent, so a codec without a type fails here
    // instead of being dropped silently.
    if ((streams.video != nullptr && videoType == 0) ||
        (streams.audio != nullptr && audioType == 0)) {
        return false;
    }
    std::vector<uint8_t> aacConfig;
    const AVCodecParameters* audio = streams.audio;
    // An AudioSpecificConfig has at least 2 bytes.
    if (audio != nullptr && audio->codec_id == AV_CODEC_ID_AAC && audio->extradata_size >= 2) {
        aacConfig.assign(audio->extradata, audio->extradata + audio->extradata_size);
    }
    m_writer = std::make_unique<TransportStreamWriter>(videoType, audioType, aacConfig);
    return m_file.Open(path);
}

bool TransportStreamSink::Write(bool video, const AVPacket& packet)
{
    m_buffer.clear();
    m_writer->WriteFrame(video, packet.data, static_cast<size_t>(packet.size), Stamp90k(packet.pts),
                         Stamp90k(packet.dts), (packet.flags & AV_PKT_FLAG_KEY) != 0, m_buffer);
    return m_file.Write(m_buffer);
}

}  // namespace trevox
