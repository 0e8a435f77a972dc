/*
 * Registers the streams with the program stream writer, puts a media header at the front of the
 * file and then appends each packet as the writer packs it. Open has to come first, since it
 * yields the stream indexes that Write hands on, and Close adds the writer's end bytes. One buffer
 * serves Write and Close and is emptied before each use.
 */
#include "mux/ProgramStreamSink.h"

#include "media/MediaHeaderReader.h"
#include "mux/HeaderOfStreams.h"

namespace trevox {

bool ProgramStreamSink::Open(const std::string& path, const OutputStreams& streams)
{
    if (streams.video != nullptr) {
        m_video = m_writer.AddVideoStream(static_cast<uint16_t>(streams.videoCode));
    }
    if (streams.audio != nullptr) {
        const AVCodecParameters* audio = streams.audio;
        std::vector<uint8_t> config;
        if (audio->codec_id == AV_CODEC_ID_AAC && audio->extradata_size > 0) {
            config.assign(audio->extradata, audio->extradata + audio->extradata_size);
        }
        m_audio = m_writer.AddAudioStream(static_cast<uint16_t>(streams.audioCode), config);
    }
    // The writer's refusal of a stream is caught before the file is opened.
    if ((streams.video != nullptr && m_video < 0) || (streams.audio != nullptr && m_audio < 0)) {
        return false;
    }
    uint8_t header[MEDIA_HEADER_SIZE];
    media::WriteMediaHeader(HeaderOfStreams(SYSTEM_MPEG2_PS, streams), header);
    return m_file.Open(path) && m_file.Write(header, sizeof(header));
}

bool ProgramStreamSink::Write(bool video, const AVPacket& packet)
{
    media::EncodedPacket encoded;
    encoded.data = packet.data;
    encoded.size = static_cast<size_t>(packet.size);
    encoded.pts = Stamp90k(packet.pts);
    encoded.dts = Stamp90k(packet.dts);
    encoded.keyFrame = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    m_buffer.clear();
    return m_writer.WritePacket(video ? m_video : m_audio, encoded, m_buffer) &&
           m_file.Write(m_buffer);
}

bool ProgramStreamSink::Close()
{
    m_buffer.clear();
    m_writer.WriteEnd(m_buffer);
    const bool written = m_file.Write(m_buffer);
    // The file is closed even when the end bytes failed; either failure gives false.
    return m_file.Close() && written;
}

}  // namespace trevox
