/*
 * Runs the server side of one RTMP connection to a player. Feed takes the peer's bytes through the
 * handshake, then through the chunk reader, and hands each message to OnMessage, which passes
 * commands on to OnCommand; replies leave through m_send in the order they are made. A false
 * return travels back up to Feed's caller and means the connection is over, because End has set
 * the state to ENDED and further bytes are refused. The Encode functions only build bytes and send
 * nothing.
 */
#include "rtmp/RtmpConnection.h"

#include <chrono>
#include <random>
#include <utility>

#include "rtmp/RtmpChunkWriter.h"
#include "util/RVH_Log.h"

namespace ravhost {

using pelliton::RVH_Log;

namespace {
// C1, C2, S1 and S2 each have this size; C0 and S0 are the single version byte ahead of them.
constexpr std::size_t kHandshakeSize = 1536;
constexpr uint8_t kRtmpVersion = 3;
constexpr uint32_t kWindowSize = 5000000;
constexpr uint16_t kStreamBegin = 0;
constexpr uint16_t kStreamEof = 1;

std::vector<std::pair<std::string, Amf0Value>> StatusObject(const char* level, const char* code,
                                                            const std::string& description)
{
    return {{"level", Amf0String(level)},
            {"code", Amf0String(code)},
            {"description", Amf0String(description)}};
}

// Drops a query ("?token=...") and a container prefix ("flv:") from a play path or application.
std::string PlainName(std::string name)
{
    // The query goes first, so that a slash in front of it is at the end when the last loop looks:
    // "flv:cam1/?token=x" becomes "flv:cam1/", then "cam1/", then "cam1". The result can be empty.
    const std::size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (name.compare(0, 4, "flv:") == 0)
        name.erase(0, 4);
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}
}  // namespace

RtmpConnection::RtmpConnection(std::string peer, SendFn send, PlayFn play, const RtmpLimits& limits)
    : m_peer(std::move(peer)),
      m_send(std::move(send)),
      m_play(std::move(play)),
      m_reader(limits.messageBytes, limits.unfinishedBytes)
{
}

// Each call writes a full header on the first chunk, so the bytes do not depend on what was
// encoded earlier. The payload is moved from, and the chunks are kChunkSize long, which the peer
// has to have been told by then.
std::vector<uint8_t> RtmpConnection::Encode(uint32_t chunkStream, uint8_t type, uint32_t streamId,
                                            uint32_t timestamp, std::vector<uint8_t>&& payload)
{
    std::vector<uint8_t> out;
    WriteRtmpMessage(Message(chunkStream, type, streamId, timestamp, std::move(payload)),
                     kChunkSize, out);
    return out;
}

// The parts have to go out in order. Messages of other chunk streams may go between them, since
// each cut lies between chunks, but another message on the same chunk stream would break into this
// one.
std::vector<std::vector<uint8_t>> RtmpConnection::EncodeParts(uint32_t chunkStream, uint8_t type,
                                                              uint32_t streamId, uint32_t timestamp,
                                                              std::vector<uint8_t>&& payload,
                                                              std::size_t chunksPerPart)
{
    return WriteRtmpMessageParts(
        Message(chunkStream, type, streamId, timestamp, std::move(payload)), kChunkSize,
        chunksPerPart);
}

RtmpMessage RtmpConnection::Message(uint32_t chunkStream, uint8_t type, uint32_t streamId,
                                    uint32_t timestamp, std::vector<uint8_t>&& payload)
{
    RtmpMessage message;
    message.chunkStream = chunkStream;
    message.type = type;
    message.streamId = streamId;
    message.timestamp = timestamp;
    message.payload = std::move(payload);
    return message;
}

// Returns false so that a handler can end the connection and report it in one statement. A null
// reason closes without a log line.
bool RtmpConnection::End(const char* why)
{
    if (why != nullptr)
        RVH_Log(pelliton::RVH_LOG_WARNING, "rtmp %s: %s, closing", m_peer.c_str(), why);
    m_state = ENDED;
    // An ended connection takes nothing more: what it held unfinished is freed now, not when the
    // socket goes.
    m_reader = RtmpChunkReader();
    std::vector<uint8_t>().swap(m_handshake);
    return false;
}

bool RtmpConnection::Feed(const uint8_t* data, std::size_t size)
{
    if (m_state == ENDED)
        return false;
    if (m_state != CHUNKS) {
        m_handshake.insert(m_handshake.end(), data, data + size);
        if (!Handshake())
            return false;
        if (m_state != CHUNKS)
            return true;
        // Bytes after C2 are the first chunks.
        data = m_handshake.data();
        size = m_handshake.size();
    }
    m_reader.Feed(data, size);
    // After the handshake, data points into m_handshake, so the buffer is freed only once the
    // reader has copied the bytes.
    std::vector<uint8_t>().swap(m_handshake);
    RtmpMessage message;
    for (;;) {
        const RtmpChunkReader::Result result = m_reader.Next(message);
        if (result == RtmpChunkReader::NEED_MORE)
            return true;
        // The text is joined into a string of its own before the call, because End replaces
        // m_reader and the error with it.
        if (result == RtmpChunkReader::FAILED)
            return End(("broke the chunk rules: " + m_reader.Error()).c_str());
        ++m_messages;
        if (!OnMessage(message))
            return false;
    }
}

bool RtmpConnection::Handshake()
{
    if (m_state == WAIT_C0C1) {
        if (m_handshake.empty())
            return true;
        if (m_handshake[0] != kRtmpVersion)
            return End("asked for an RTMP version other than 3");
        // Nothing is answered until C0 and C1 are whole, 1537 bytes together; a wrong version is
        // refused from the first byte alone.
        if (m_handshake.size() < 1 + kHandshakeSize)
            return true;
        // S0, S1 (our time, zero version, random bytes) and S2 (the echo of C1).
        std::vector<uint8_t> reply(1 + 2 * kHandshakeSize);
        reply[0] = kRtmpVersion;
        std::minstd_rand random(
            static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        // S1 fills bytes 1 to 1536 of the reply. Its first eight, the time and the zero field,
        // keep the zeros the vector was made with, so the random bytes start at 9.
        for (std::size_t i = 9; i < 1 + kHandshakeSize; ++i)
            reply[i] = static_cast<uint8_t>(random());
        std::copy(m_handshake.begin() + 1, m_handshake.begin() + 1 + kHandshakeSize,
                  reply.begin() + 1 + kHandshakeSize);
        m_send(std::move(reply));
        m_handshake.erase(m_handshake.begin(), m_handshake.begin() + 1 + kHandshakeSize);
        m_state = WAIT_C2;
    }
    // Tested in the same call, not as an else branch: C2 may have come together with C1. Its
    // content is dropped without a comparison to S1.
    if (m_state == WAIT_C2 && m_handshake.size() >= kHandshakeSize) {
        m_handshake.erase(m_handshake.begin(), m_handshake.begin() + kHandshakeSize);
        m_state = CHUNKS;
        ++m_messages;
    }
    return true;
}

bool RtmpConnection::OnMessage(const RtmpMessage& message)
{
    const std::vector<uint8_t>& payload = message.payload;
    // Reads four bytes without a check, so each use has to test the payload's size first.
    auto be32 = [&payload]() {
        return (uint32_t{payload[0]} << 24) | (uint32_t{payload[1]} << 16) |
               (uint32_t{payload[2]} << 8) | payload[3];
    };
    switch (message.type) {
        case RTMP_SET_CHUNK_SIZE:
            // The top bit is not part of the size and is masked off. A zero or a size above
            // kMaxChunkSize then fails in SetChunkSize.
            if (payload.size() < 4 || !m_reader.SetChunkSize(be32() & 0x7FFFFFFFu))
                return End("sent a chunk size out of range");
            return true;
        case RTMP_ABORT:
            if (payload.size() >= 4)
                m_reader.Abort(be32());
            return true;
        case RTMP_COMMAND_AMF0:
            return OnCommand(payload.data(), payload.size());
        // An empty payload has no format byte to step over and is ignored, without ending the
        // connection.
        case RTMP_COMMAND_AMF3:
            // An AMF3 command message opens with one format byte, then AMF0 values.
            return payload.empty() || OnCommand(payload.data() + 1, payload.size() - 1);
        case RTMP_AUDIO:
        case RTMP_VIDEO:
            return End("sent media, but this server only plays");
        default:
            // Acknowledgements, window sizes, user control (buffer length, ping replies), data.
            return true;
    }
}

bool RtmpConnection::OnCommand(const uint8_t* data, std::size_t size)
{
    Amf0Reader reader(data, size);
    Amf0Value name;
    Amf0Value transaction;
    if (!reader.Read(name) || name.type != Amf0Value::STRING || !reader.Read(transaction))
        return End("sent a malformed command");
    std::vector<Amf0Value> arguments;
    Amf0Value argument;
    while (reader.Read(argument))
        arguments.push_back(std::move(argument));
    // The loop above stops at the end of the data and at a value it cannot read; only the first is
    // a well-formed command.
    if (!reader.AtEnd())
        return End("sent a malformed command");
    const std::string& command = name.string;
    if (command == "connect") {
        // A connect without a command object is still answered, with this default value passed in
        // its place.
        static const Amf0Value none;
        OnConnect(transaction.number, arguments.empty() ? none : arguments[0]);
        return true;
    }
    if (command == "createStream") {
        Amf0Writer writer;
        writer.String("_result");
        writer.Number(transaction.number);
        writer.Null();
        // Each createStream gets the same id, since a connection plays one stream. The transaction
        // number is echoed so the player can match the reply to its call.
        writer.Number(kStreamId);
        SendCommand(kCommandChunkStream, 0, writer);
        return true;
    }
    if (command == "play")
        return OnPlay(arguments);
    if (command == "publish" || command == "releaseStream" || command == "FCPublish") {
        // The refusal has to be sent before End, so the peer learns the reason ahead of the close.
        SendStatus("error", "NetStream.Publish.BadName", "This server does not take streams.");
        return End("tried to publish");
    }
    if (command == "deleteStream" || command == "closeStream")
        return End(nullptr);
    // getStreamLength, _checkbw, pause and the like need no answer from a live source.
    return true;
}

void RtmpConnection::OnConnect(double transaction, const Amf0Value& object)
{
    const Amf0Value* app = object.Find("app");
    // A missing app, or one that is not a string, leaves the name empty; OnPlay then has just the
    // play path to offer.
    m_app = app != nullptr && app->type == Amf0Value::STRING ? app->string : std::string();
    SendControl(RTMP_WINDOW_ACK_SIZE, kWindowSize, 4);
    {
        // The payload is five bytes, one more than SendControl's integer: 5000000 goes out as 0,
        // 76, 75 and 64, followed by the limit type.
        std::vector<uint8_t> bandwidth = {
            static_cast<uint8_t>(kWindowSize >> 24), static_cast<uint8_t>(kWindowSize >> 16),
            static_cast<uint8_t>(kWindowSize >> 8), static_cast<uint8_t>(kWindowSize), 2};
        m_send(Encode(2, RTMP_SET_PEER_BANDWIDTH, 0, 0, std::move(bandwidth)));
    }
    // Has to precede the connect result: the peer cuts at 128 bytes until told otherwise, and that
    // result is longer and written in kChunkSize chunks.
    SendControl(RTMP_SET_CHUNK_SIZE, kChunkSize, 4);
    Amf0Writer writer;
    writer.String("_result");
    writer.Number(transaction);
    writer.Object({{"fmsVer", Amf0String("FMS/3,0,1,123")}, {"capabilities", Amf0Number(31)}});
    auto status = StatusObject("status", "NetConnection.Connect.Success", "Connection succeeded.");
    // Object encoding 0 is AMF0, the form in which the commands here are written.
    status.emplace_back("objectEncoding", Amf0Number(0));
    writer.Object(status);
    SendCommand(kCommandChunkStream, 0, writer);
}

bool RtmpConnection::OnPlay(const std::vector<Amf0Value>& arguments)
{
    // play(null, name, ...): the first argument is the command object.
    const std::string path =
        arguments.size() >= 2 && arguments[1].type == Amf0Value::STRING ? arguments[1].string : "";
    std::vector<std::string> names;
    // The play path is offered before the application name, so m_play can also find a stream that
    // the player named only in its connect. Empty names are left out.
    for (const std::string& candidate : {PlainName(path), PlainName(m_app)}) {
        if (!candidate.empty())
            names.push_back(candidate);
    }
    // StreamBegin on the player's stream, then the play status.
    std::vector<uint8_t> begin = {0, kStreamBegin, 0, 0, 0, kStreamId};
    m_send(Encode(2, RTMP_USER_CONTROL, 0, 0, std::move(begin)));
    // A second play on the same connection is refused without asking m_play again. StreamBegin has
    // already gone out by now, even for a refused play.
    if (m_playing || !m_play(names)) {
        SendStatus("error", "NetStream.Play.StreamNotFound", "No such stream: " + path);
        const std::string why =
            "asked for a stream that is not served: \"" + path + "\" in \"" + m_app + "\"";
        return End(why.c_str());
    }
    SendStatus("status", "NetStream.Play.Reset", "Playing and resetting.");
    SendStatus("status", "NetStream.Play.Start", "Started playing.");
    // This data message's two flags let the player read the audio and the video samples.
    Amf0Writer access;
    access.String("|RtmpSampleAccess");
    access.Boolean(true);
    access.Boolean(true);
    m_send(Encode(kStatusChunkStream, RTMP_DATA_AMF0, kStreamId, 0,
                  std::vector<uint8_t>(access.Bytes())));
    m_playing = true;
    RVH_Log(pelliton::RVH_LOG_INFO, "rtmp %s: playing \"%s\"", m_peer.c_str(), names[0].c_str());
    return true;
}

std::vector<uint8_t> RtmpConnection::StatusMessage(const char* level, const char* code,
                                                   const std::string& description)
{
    Amf0Writer writer;
    writer.String("onStatus");
    // Transaction 0 marks a command that expects no reply; the null after it fills the place of
    // the command object.
    writer.Number(0);
    writer.Null();
    writer.Object(StatusObject(level, code, description));
    return Encode(kStatusChunkStream, RTMP_COMMAND_AMF0, kStreamId, 0,
                  std::vector<uint8_t>(writer.Bytes()));
}

// Returns both messages in one buffer and leaves the sending to the caller: first the notice, then
// the end of the stream.
std::vector<uint8_t> RtmpConnection::StreamEndMessages()
{
    std::vector<uint8_t> out =
        StatusMessage("status", "NetStream.Play.UnpublishNotify", "Stream ended.");
    // A user control payload is a two-byte event and a four-byte stream id, high byte first, so
    // kStreamId has to fit in one byte.
    std::vector<uint8_t> eof =
        Encode(2, RTMP_USER_CONTROL, 0, 0, {0, kStreamEof, 0, 0, 0, kStreamId});
    out.insert(out.end(), eof.begin(), eof.end());
    return out;
}

void RtmpConnection::SendControl(uint8_t type, uint32_t value, int bytes)
{
    std::vector<uint8_t> payload;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        payload.push_back(static_cast<uint8_t>(value >> shift));
    // Control messages travel on chunk stream 2 and message stream 0, as the protocol requires.
    m_send(Encode(2, type, 0, 0, std::move(payload)));
}

void RtmpConnection::SendCommand(uint32_t chunkStream, uint32_t streamId, Amf0Writer& writer)
{
    m_send(
        Encode(chunkStream, RTMP_COMMAND_AMF0, streamId, 0, std::vector<uint8_t>(writer.Bytes())));
}

void RtmpConnection::SendStatus(const char* level, const char* code, const std::string& description)
{
    m_send(StatusMessage(level, code, description));
}

}  // namespace ravhost
