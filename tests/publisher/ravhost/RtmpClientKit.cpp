/*
 * Prepares the bytes an RTMP player sends, without reading any reply. On the wire ClientHello
 * comes first, then 1536 bytes of C2 that the caller supplies, then the commands, which are AMF0
 * values cut into chunks by Chunks.
 */
#include "RtmpClientKit.h"

#include "rtmp/Amf0.h"
#include "rtmp/RtmpChunkWriter.h"

namespace ravhosttest {

using namespace ravhost;

namespace {
std::vector<uint8_t> Chunks(uint32_t streamId, const Amf0Writer& writer)
{
    RtmpMessage message;
    message.chunkStream = 3;
    message.type = RTMP_COMMAND_AMF0;
    message.streamId = streamId;
    message.payload = writer.Bytes();
    std::vector<uint8_t> out;
    WriteRtmpMessage(message, 128, out);
    return out;
}
}  // namespace

std::vector<uint8_t> ClientHello()
{
    std::vector<uint8_t> hello(1 + 1536);
    hello[0] = 3;
    // Bytes 1 to 8, the time and zero fields of C1, stay 0; the rest gets a pattern so that an
    // echo can be told from a blank reply.
    for (std::size_t i = 9; i < hello.size(); ++i)
        hello[i] = static_cast<uint8_t>(i * 7);
    return hello;
}

std::vector<uint8_t> Command(const std::string& name, double transaction,
                             const std::string& argument)
{
    Amf0Writer writer;
    writer.String(name);
    writer.Number(transaction);
    writer.Null();
    writer.String(argument);
    return Chunks(1, writer);
}

// connect and createStream go out on message stream 0, and play on stream 1 without waiting for
// the number createStream returns.
std::vector<uint8_t> PlayCommands(const std::string& app, const std::string& name)
{
    Amf0Writer connect;
    connect.String("connect");
    connect.Number(1);
    connect.Object({{"app", Amf0String(app)},
                    {"flashVer", Amf0String("LNX 9,0,124,2")},
                    {"tcUrl", Amf0String("rtmp://127.0.0.1/" + app)}});
    std::vector<uint8_t> out = Chunks(0, connect);
    Amf0Writer create;
    create.String("createStream");
    create.Number(2);
    create.Null();
    const std::vector<uint8_t> created = Chunks(0, create);
    out.insert(out.end(), created.begin(), created.end());
    const std::vector<uint8_t> play = Command("play", 3, name);
    out.insert(out.end(), play.begin(), play.end());
    return out;
}

}  // namespace ravhosttest
