// The server side of one RTMP connection, without the socket: the plain handshake, the chunk
// stream, and the commands of a player (connect, createStream, play, deleteStream). A player
// names its stream by the play path or, when that is empty or unknown, by the application of its
// URL (rtmp://host:port/<stream>). Publishing is refused. Bytes to send go to the send function;
// one owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtmp/Amf0.h"
#include "rtmp/RtmpChunkReader.h"
#include "rtmp/RtmpLimits.h"
#include "rtmp/RtmpMessage.h"

namespace ravhost {

class RtmpConnection {
public:
    // The chunk size of everything the server sends.
    static constexpr uint32_t kChunkSize = 4096;
    // The message stream that createStream hands out.
    static constexpr uint32_t kStreamId = 1;
    static constexpr uint32_t kCommandChunkStream = 3;
    static constexpr uint32_t kStatusChunkStream = 5;

    using SendFn = std::function<void(std::vector<uint8_t>&&)>;
    // Attaches the connection as a player of the first stream name that is served; false when
    // none is.
    using PlayFn = std::function<bool(const std::vector<std::string>& names)>;

    RtmpConnection(std::string peer, SendFn send, PlayFn play,
                   const RtmpLimits& limits = RtmpLimits());

    // Takes bytes from the peer. False when the connection must end (after what was sent): a
    // broken handshake or chunk rule, a refused stream or publish, or the player's end; the reason
    // is logged.
    bool Feed(const uint8_t* data, std::size_t size);
    bool Playing() const { return m_playing; }
    // Bytes held that are not a whole message yet (the handshake included).
    std::size_t Unfinished() const { return m_handshake.size() + m_reader.Unfinished(); }
    // Whole messages taken so far (the handshake counts as one).
    uint64_t Messages() const { return m_messages; }
    const std::string& Peer() const { return m_peer; }

    // The status message that tells a player its stream ended.
    static std::vector<uint8_t> StreamEndMessages();
    // An onStatus command on the player's stream.
    static std::vector<uint8_t> StatusMessage(const char* level, const char* code,
                                              const std::string& description);
    // Builds one message's chunks with the server's chunk size.
    static std::vector<uint8_t> Encode(uint32_t chunkStream, uint8_t type, uint32_t streamId,
                                       uint32_t timestamp, std::vector<uint8_t>&& payload);
    // The same chunks in parts of at most `chunksPerPart` chunks each (WriteRtmpMessageParts).
    static std::vector<std::vector<uint8_t>> EncodeParts(uint32_t chunkStream, uint8_t type,
                                                         uint32_t streamId, uint32_t timestamp,
                                                         std::vector<uint8_t>&& payload,
                                                         std::size_t chunksPerPart);

private:
    enum State { WAIT_C0C1, WAIT_C2, CHUNKS, ENDED };

    static RtmpMessage Message(uint32_t chunkStream, uint8_t type, uint32_t streamId,
                               uint32_t timestamp, std::vector<uint8_t>&& payload);

    bool Handshake();
    bool OnMessage(const RtmpMessage& message);
    bool OnCommand(const uint8_t* data, std::size_t size);
    void OnConnect(double transaction, const Amf0Value& object);
    bool OnPlay(const std::vector<Amf0Value>& arguments);
    void SendControl(uint8_t type, uint32_t value, int bytes);
    void SendCommand(uint32_t chunkStream, uint32_t streamId, Amf0Writer& writer);
    void SendStatus(const char* level, const char* code, const std::string& description);
    bool End(const char* why);

    std::string m_peer;
    SendFn m_send;
    PlayFn m_play;
    State m_state = WAIT_C0C1;
    std::vector<uint8_t> m_handshake;
    RtmpChunkReader m_reader;
    std::string m_app;
    bool m_playing = false;
    uint64_t m_messages = 0;
};

}  // namespace ravhost
