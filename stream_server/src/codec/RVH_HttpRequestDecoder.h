// Cuts one HTTP/1.x message out of a connection's input, on the loop thread: first line, header
// lines, then a fixed-length or chunked body. One decoder per connection: the adapter resets it
// after each answer. Input that breaks a limit completes the message as refused.
#pragma once

#include <memory>

#include "codec/RVH_HttpMessage.h"
#include "codec/RVH_HttpRequest.h"
#include "net/RVH_MsgDecoder.h"

namespace pelliton {

class RVH_HttpRequestDecoder : public RVH_MsgDecoder {
public:
    // The request line and the header lines together (and a chunked body's trailer).
    static constexpr int kMaxHeaderBytes = 16 * 1024;
    static constexpr int kMaxBodyBytes = 1024 * 1024;
    static constexpr int kMaxChunkSizeLine = 1024;

    enum Step { FIRST_LINE = 0, HEADERS = 1, BODY = 2, COMPLETE = 3 };

    // 0 when a message is complete (or refused), 1 when more data is needed.
    int decode(RVH_Buffer& input) override;
    // Ready for the connection's next message, as a new decoder would be.
    void reset();

    Step step() const { return m_step; }
    bool midMessage() const override { return m_step != FIRST_LINE && m_step != COMPLETE; }
    // None until the first line has arrived.
    RVH_HttpMessage* message() const { return m_message.get(); }
    // The message when it is a request, else none.
    RVH_HttpRequest* request() const;
    // 0, or the status that refuses the input: 400 malformed framing, 413 body too long,
    // 414 request line too long, 431 headers too long. The rest of the input is dropped.
    int rejectStatus() const { return m_reject; }

private:
    int Parse(const char* text, int length);
    int ParseFirstLine(const char* text, int length);
    // The length of a whole header or trailer line, counted against the cap; 0 when it has not
    // fully arrived or breaks the cap.
    int TakeHeaderLine(const char* text, int length);
    int ParseHeaderLine(const char* text, int length);
    void BeginBody();
    int ParseFixedBody(const char* text, int length);
    int ParseChunks(const char* text, int length);
    int ParseTrailerLine(const char* text, int length);
    void FormStep();
    void Reject(int status);

    std::unique_ptr<RVH_HttpMessage> m_message;
    Step m_step = FIRST_LINE;
    int m_headerBytes = 0;
    bool m_chunked = false;
    bool m_inTrailer = false;
    long m_bodyLength = 0;
    int m_reject = 0;
};

}  // namespace pelliton
