// The RTMP layers without sockets: AMF0 values, the chunk reader against the writer and against
// hand-made chunks, and a connection's replies to a player's commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "RtmpClientKit.h"
#include "rtmp/Amf0.h"
#include "rtmp/RtmpChunkReader.h"
#include "rtmp/RtmpChunkWriter.h"
#include "rtmp/RtmpConnection.h"

namespace ravhosttest {
namespace {

using namespace ravhost;

// Feeds the bytes in pieces of `step` and collects the messages until the reader fails. The reader
// is taken by value, so a caller's own reader is left as it was. `last` receives the result of the
// final Next call, which is NEED_MORE for intact input.
std::vector<RtmpMessage> ReadAll(const std::vector<uint8_t>& bytes, std::size_t step,
                                 RtmpChunkReader::Result* last = nullptr,
                                 RtmpChunkReader reader = RtmpChunkReader())
{
    std::vector<RtmpMessage> messages;
    RtmpChunkReader::Result result = RtmpChunkReader::NEED_MORE;
    for (std::size_t at = 0; at < bytes.size() && result != RtmpChunkReader::FAILED; at += step) {
        reader.Feed(bytes.data() + at, std::min(step, bytes.size() - at));
        RtmpMessage message;
        // One piece can complete several messages, so the reader is drained before the next Feed.
        while ((result = reader.Next(message)) == RtmpChunkReader::MESSAGE)
            messages.push_back(message);
    }
    if (last != nullptr)
        *last = result;
    return messages;
}

// The payload repeats only after 256 bytes, so neighbouring 128-byte chunks differ: a lost or
// swapped chunk changes the content and not just the length. Adding the chunk stream's number also
// shows a mix-up between streams.
RtmpMessage Message(uint32_t chunkStream, uint8_t type, uint32_t timestamp, std::size_t size)
{
    RtmpMessage message;
    message.chunkStream = chunkStream;
    message.type = type;
    message.streamId = 1;
    message.timestamp = timestamp;
    for (std::size_t i = 0; i < size; ++i)
        message.payload.push_back(static_cast<uint8_t>(i * 13 + chunkStream));
    return message;
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(RtmpChunks, WrittenMessagesReadBackWhateverTheSplit)
{
    // The sizes cover an empty payload, one chunk, several chunks, and one byte past a boundary
    // (129 and 257). Chunk streams 70 and 400 need basic headers of two and three bytes. 0xFFFFFF
    // is the first time stamp that needs the extended field, as that value in the short field
    // marks its presence.
    const std::vector<RtmpMessage> sent = {
        Message(3, RTMP_COMMAND_AMF0, 0, 0),
        Message(4, RTMP_AUDIO, 20, 100),
        Message(6, RTMP_VIDEO, 40, 300),
        Message(70, RTMP_VIDEO, 0x1000000, 129),
        Message(400, RTMP_DATA_AMF0, 0xFFFFFF, 257),
    };
    std::vector<uint8_t> bytes;
    for (const RtmpMessage& message : sent)
        WriteRtmpMessage(message, RtmpChunkReader::kDefaultChunkSize, bytes);
    // Everything at once, byte by byte, and in sevens, which puts the cuts at changing places
    // inside headers and payloads.
    for (std::size_t step : {bytes.size(), std::size_t{1}, std::size_t{7}}) {
        const std::vector<RtmpMessage> read = ReadAll(bytes, step);
        ASSERT_EQ(sent.size(), read.size()) << "step " << step;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].chunkStream, read[i].chunkStream);
            EXPECT_EQ(sent[i].type, read[i].type);
            EXPECT_EQ(sent[i].timestamp, read[i].timestamp);
            EXPECT_EQ(sent[i].payload, read[i].payload);
        }
    }
}

TEST(RtmpChunks, PartsOfWholeChunksAreTheWrittenMessageAtTheirExactSize)
{
    // Empty, under, at and just past a chunk and a part, many parts with a short last one; a
    // one- and a three-byte basic header; extended time stamps repeated on every chunk.
    constexpr uint32_t kChunk = 128;
    const std::vector<RtmpMessage> messages = {
        Message(6, RTMP_VIDEO, 40, 0),
        Message(6, RTMP_VIDEO, 40, kChunk - 1),
        Message(6, RTMP_VIDEO, 40, kChunk),
        Message(6, RTMP_VIDEO, 40, 3 * kChunk + 1),
        Message(400, RTMP_VIDEO, 0x1000000, 3 * kChunk),
        Message(6, RTMP_VIDEO, 0xFFFFFF, 40 * kChunk + 7),
    };
    for (const RtmpMessage& message : messages) {
        std::vector<uint8_t> whole;
        WriteRtmpMessage(message, kChunk, whole);
        // Equal size and capacity mean that the buffer was allocated at its final length, with no
        // spare memory held for each message.
        EXPECT_EQ(whole.size(), whole.capacity());
        for (const std::size_t chunksPerPart : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            const std::vector<std::vector<uint8_t>> parts =
                WriteRtmpMessageParts(message, kChunk, chunksPerPart);
            // An empty message still takes one chunk, for its header. 3 * 128 + 1 bytes take 4
            // chunks, which make 4 parts of one chunk, 2 parts of three, or 1 part of 64.
            const std::size_t chunks =
                std::max<std::size_t>(1, (message.payload.size() + kChunk - 1) / kChunk);
            EXPECT_EQ((chunks + chunksPerPart - 1) / chunksPerPart, parts.size());
            std::vector<uint8_t> joined;
            for (const std::vector<uint8_t>& part : parts) {
                EXPECT_EQ(part.size(), part.capacity());
                joined.insert(joined.end(), part.begin(), part.end());
            }
            // Where the parts are cut must not change the bytes: sent one after the other they are
            // the same stream as the whole message.
            EXPECT_EQ(whole, joined)
                << message.payload.size() << " bytes in parts of " << chunksPerPart << " chunks";
        }
    }
}

TEST(RtmpChunks, CompressedHeadersTakeTheirFieldsFromTheChunkStream)
{
    // fmt 0 at 1000 ms, fmt 2 with a 40 ms delta, fmt 3 repeating it: 1000, 1040, 1080.
    const std::vector<uint8_t> bytes = {
        0x03, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x02, 20,  1,    0,   0,   0,
        'a',  'b',  0x83, 0x00, 0x00, 0x28, 'c',  'd', 0xC3, 'e', 'f',
    };
    // Feeding single bytes also checks that a header cut anywhere is resumed. The second and third
    // headers carry no length or type, so 2 bytes and type 20 have to come from the first.
    const std::vector<RtmpMessage> read = ReadAll(bytes, 1);
    ASSERT_EQ(3u, read.size());
    EXPECT_EQ(1000u, read[0].timestamp);
    EXPECT_EQ(1040u, read[1].timestamp);
    EXPECT_EQ(1080u, read[2].timestamp);
    EXPECT_EQ("ef", Text(read[2].payload));
    EXPECT_EQ(20, read[2].type);
}

TEST(RtmpChunks, BrokenRulesFailTheReader)
{
    std::vector<uint8_t> manyStreams;
    // 65 different chunk streams, each with one empty message. The first byte 0 announces a
    // two-byte basic header whose id is the second byte plus 64: csid 67 gives byte 3 and id 67,
    // while csid 3 wraps to byte 195 and gives id 259. The ids stay distinct either way, and their
    // number is what counts.
    for (int csid = 3; csid < 3 + 65; ++csid) {
        const std::vector<uint8_t> empty = {static_cast<uint8_t>(0),
                                            static_cast<uint8_t>(csid - 64),
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            20,
                                            0,
                                            0,
                                            0,
                                            0};
        manyStreams.insert(manyStreams.end(), empty.begin(), empty.end());
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"continuation without a header", {0x43, 0, 0, 0, 0, 0, 4, 20}},
        {"message over the bound", {0x03, 0, 0, 0, 0x20, 0, 0, 20, 0, 0, 0, 0}},
        {"new header inside a message",
         [] {
             // The first header announces 200 bytes and only one chunk of 128 follows, so the
             // second full header on the same chunk stream arrives with 72 bytes still due.
             std::vector<uint8_t> b = {0x03, 0, 0, 0, 0, 0, 200, 20, 0, 0, 0, 0};
             b.resize(b.size() + 128, 'x');
             const std::vector<uint8_t> again = {0x03, 0, 0, 0, 0, 0, 4, 20, 0, 0, 0, 0};
             b.insert(b.end(), again.begin(), again.end());
             return b;
         }()},
        {"too many chunk streams", manyStreams},
    };
    for (const Case& c : cases) {
        RtmpChunkReader::Result last;
        ReadAll(c.bytes, 1, &last);
        EXPECT_EQ(RtmpChunkReader::FAILED, last) << c.name;
    }
    RtmpChunkReader reader;
    // The limits from both sides: zero, which could never carry a payload, and one past the
    // maximum are refused, while the maximum itself is accepted.
    EXPECT_FALSE(reader.SetChunkSize(0));
    EXPECT_FALSE(RtmpChunkReader().SetChunkSize(RtmpChunkReader::kMaxChunkSize + 1));
    EXPECT_TRUE(RtmpChunkReader().SetChunkSize(RtmpChunkReader::kMaxChunkSize));
}

TEST(RtmpChunks, UnfinishedBytesAreBoundedAcrossChunkStreams)
{
    // Three 200-byte messages on three chunk streams, each cut after its first 128-byte chunk.
    std::vector<uint8_t> firstChunks;
    std::vector<uint8_t> lastChunks;
    for (uint8_t chunkStream = 3; chunkStream < 6; ++chunkStream) {
        std::vector<uint8_t> bytes;
        WriteRtmpMessage(Message(chunkStream, RTMP_DATA_AMF0, 0, 200), 128, bytes);
        // A full header with a one-byte basic header is 12 bytes long, so the cut falls right
        // behind the first 128 payload bytes. The other 72 go to lastChunks with their
        // continuation header.
        firstChunks.insert(firstChunks.end(), bytes.begin(), bytes.begin() + 12 + 128);
        lastChunks.insert(lastChunks.end(), bytes.begin() + 12 + 128, bytes.end());
    }
    // All first chunks go before any last chunk, so the three messages are open at the same time;
    // in sequence only one would ever be unfinished.
    std::vector<uint8_t> all = firstChunks;
    all.insert(all.end(), lastChunks.begin(), lastChunks.end());
    RtmpChunkReader::Result last;
    // 384 partial bytes and the chunk still to come fit in 500: every message comes whole and
    // nothing stays held.
    RtmpChunkReader roomy(1000, 500);
    EXPECT_EQ(3u, ReadAll(all, 1, &last, roomy).size());
    // ReadAll worked on a copy, so roomy starts fresh here. It takes the same bytes in one piece,
    // and this time its own count can be looked at afterwards.
    roomy.Feed(all.data(), all.size());
    RtmpMessage message;
    while (roomy.Next(message) == RtmpChunkReader::MESSAGE) {
    }
    EXPECT_EQ(0u, roomy.Unfinished());
    // In 300 the third partial message is refused.
    EXPECT_EQ(0u, ReadAll(all, 1, &last, RtmpChunkReader(1000, 300)).size());
    EXPECT_EQ(RtmpChunkReader::FAILED, last);
}

TEST(Amf0, CommandValuesRoundTrip)
{
    Amf0Writer writer;
    writer.String("connect");
    writer.Number(1.5);
    writer.Object({{"app", Amf0String("cam1")}, {"audio", Amf0Boolean(true)}});
    writer.Null();
    writer.EcmaArray({{"width", Amf0Number(640)}});
    // The values must be read in the order they were written. The same Amf0Value serves each Read,
    // so every check has to come before the next one.
    Amf0Reader reader(writer.Bytes().data(), writer.Bytes().size());
    Amf0Value value;
    ASSERT_TRUE(reader.Read(value));
    EXPECT_EQ("connect", value.string);
    ASSERT_TRUE(reader.Read(value));
    EXPECT_EQ(1.5, value.number);
    ASSERT_TRUE(reader.Read(value));
    ASSERT_NE(nullptr, value.Find("app"));
    EXPECT_EQ("cam1", value.Find("app")->string);
    EXPECT_TRUE(value.Find("audio")->boolean);
    ASSERT_TRUE(reader.Read(value));
    EXPECT_EQ(Amf0Value::NUL, value.type);
    ASSERT_TRUE(reader.Read(value));
    EXPECT_EQ(640, value.Find("width")->number);
    // Nothing may be left over: a value read too short would leave bytes behind even if its
    // content looked right.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(Amf0, MalformedValuesAreRefused)
{
    // 100 objects opened one inside the other: each round is an object marker and a one-letter key
    // whose value is the next object.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 100; ++i) {
        const uint8_t open[] = {0x03, 0x00, 0x01, 'k'};
        deep.insert(deep.end(), open, open + sizeof open);
    }
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut number", {0x00, 1, 2, 3}},
        {"string longer than the input", {0x02, 0x00, 0x10, 'a'}},
        {"unknown marker", {0x11}},
        {"strict array count beyond the input", {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}},
        {"object without its end", {0x03, 0x00, 0x01, 'a', 0x05}},
        {"nesting without end", deep},
    };
    for (const auto& c : cases) {
        Amf0Reader reader(c.bytes.data(), c.bytes.size());
        Amf0Value value;
        EXPECT_FALSE(reader.Read(value)) << c.name;
    }
}

TEST(Amf0, DecodedValuesAreBounded)
{
    // Each input byte here is a value of its own, which costs far more decoded than read.
    const std::vector<uint8_t> nulls(1024 * 1024, 0x05);
    std::vector<uint8_t> array = {0x0A, 0x00, 0x01, 0x86, 0xA0};  // 100 000 items
    // One null byte for each announced item, so the array is well formed and only its size can be
    // the reason to refuse it.
    array.resize(array.size() + 100000, 0x05);
    std::vector<uint8_t> object = {0x03};
    for (int i = 0; i < 100000; ++i) {
        const uint8_t property[] = {0x00, 0x01, 'k', 0x05};
        object.insert(object.end(), property, property + sizeof property);
    }
    // The cases refer to the vectors above instead of copying them, so those must stay alive until
    // the loop is done.
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"a megabyte of nulls", nulls}, {"a strict array", array}, {"an object", object}};
    for (const auto& c : cases) {
        Amf0Reader reader(c.bytes.data(), c.bytes.size());
        Amf0Value value;
        std::size_t decoded = 0;
        // Counts each value and its direct properties. The nulls arrive as many separate reads, so
        // the bound has to hold over the reader's whole life and not just for one call.
        while (reader.Read(value))
            decoded += 1 + value.properties.size();
        EXPECT_LE(decoded, Amf0Reader::kMaxValues) << c.name;
        // Shows that reading stopped at a refusal and not because the input had run out.
        EXPECT_FALSE(reader.AtEnd()) << c.name;
    }
}

namespace {

// A connection under test: what it sends and which names it asked to play.
struct Harness {
    std::string sent;
    std::vector<std::string> asked;
    // The answer given to the connection when it asks for a stream; false plays the part of a
    // server without it.
    bool serve = true;
    RtmpConnection connection{
        "test", [this](std::vector<uint8_t>&& bytes) { sent.append(bytes.begin(), bytes.end()); },
        [this](const std::vector<std::string>& names) {
            asked = names;
            return serve;
        }};

    bool Feed(const std::vector<uint8_t>& bytes)
    {
        return connection.Feed(bytes.data(), bytes.size());
    }
};

}  // namespace

TEST(RtmpConnectionSteps, HandshakeEchoesTheClientAndPlayFindsTheStream)
{
    Harness h;
    const std::vector<uint8_t> hello = ClientHello();
    ASSERT_TRUE(h.Feed(hello));
    // The answer is S0, S1 and S2 in one go, 3073 bytes, although C2 has not been sent yet.
    ASSERT_EQ(1u + 2 * 1536, h.sent.size());
    EXPECT_EQ(3, h.sent[0]);
    // S2 begins behind S0 and S1, at offset 1537, and must equal C1, which is the hello without
    // its version byte.
    EXPECT_EQ(0, std::memcmp(h.sent.data() + 1 + 1536, hello.data() + 1, 1536));
    // Cleared so that the searches below look at the replies to the commands only.
    h.sent.clear();
    // C2 and the commands in one piece.
    std::vector<uint8_t> rest(1536, 0);
    const std::vector<uint8_t> commands = PlayCommands("live", "cam1?token=1");
    rest.insert(rest.end(), commands.begin(), commands.end());
    // A single Feed has to finish the handshake and go on with the commands in the same buffer,
    // without waiting for more input.
    ASSERT_TRUE(h.Feed(rest));
    EXPECT_NE(std::string::npos, h.sent.find("NetConnection.Connect.Success"));
    EXPECT_NE(std::string::npos, h.sent.find("NetStream.Play.Start"));
    // The stream name is asked for without its query part, and the application name follows as the
    // second candidate.
    EXPECT_EQ((std::vector<std::string>{"cam1", "live"}), h.asked);
    EXPECT_TRUE(h.connection.Playing());
}

// Each case completes the handshake first, so the refusal comes from what follows C2 and not from
// the handshake.
TEST(RtmpConnectionSteps, RefusalsEndTheConnection)
{
    const struct {
        const char* name;
        bool serve;
        std::vector<uint8_t> after;  // what follows C2
        const char* reply;           // expected in what the server sent, or ""
    } cases[] = {
        {"unknown stream", false, PlayCommands("app", "nosuch"), "NetStream.Play.StreamNotFound"},
        {"publish", true, Command("publish", 4, "cam1"), "NetStream.Publish.BadName"},
        {"media from a player", true, {0x04, 0, 0, 0, 0, 0, 1, 8, 1, 0, 0, 0, 0xAF}, ""},
        {"AMF garbage", true, {0x03, 0, 0, 0, 0, 0, 2, 20, 0, 0, 0, 0, 0x11, 0x11}, ""},
    };
    for (const auto& c : cases) {
        Harness h;
        h.serve = c.serve;
        ASSERT_TRUE(h.Feed(ClientHello()));
        std::vector<uint8_t> rest(1536, 0);
        rest.insert(rest.end(), c.after.begin(), c.after.end());
        // False tells the owner to close, yet the reply must already have gone through the send
        // callback, as the next check looks for it.
        EXPECT_FALSE(h.Feed(rest)) << c.name;
        EXPECT_NE(std::string::npos, h.sent.find(c.reply)) << c.name;
        EXPECT_FALSE(h.connection.Playing()) << c.name;
    }
    Harness wrongVersion;
    // A single byte is enough: the version is judged as soon as it arrives, before the 1536 bytes
    // of C1. ClientHello sends 3.
    EXPECT_FALSE(wrongVersion.Feed({6}));
}

}  // namespace ravhosttest
