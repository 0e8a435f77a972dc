/*
 * Turns a connection's growing input into one message, piece by piece. decode passes the buffered
 * text to Parse, which moves m_step from the first line through headers and body to completion,
 * and then erases the bytes Parse used. A line, fixed body or chunk that has not fully arrived is
 * left unused, so the next call reads it again from its start. Malformed framing or a broken limit
 * goes through Reject, which also ends the message. Once complete, nothing more is parsed until
 * reset.
 */
#include "codec/RVH_HttpRequestDecoder.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/RVH_HttpResponse.h"

namespace pelliton {

namespace {
// The length of the line at text including its line feed, or 0 when it has not fully arrived.
int LineLength(const char* text, int length)
{
    const void* feed = std::memchr(text, '\n', static_cast<size_t>(length));
    return feed == nullptr ? 0 : static_cast<int>(static_cast<const char*>(feed) - text) + 1;
}

// The line without its line end.
std::string Trimmed(const char* text, int length)
{
    int end = 0;
    while (end < length && text[end] != '\r' && text[end] != '\n')
        ++end;
    return std::string(text, static_cast<size_t>(end));
}

// Strict decimal: digits only (trailing blanks allowed); -1 for anything else, -2 on overflow.
long ParseDecimal(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    if (end == 0)
        return -1;
    long value = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // Checked before each multiplication, so value never passes 10485769 and cannot overflow.
        // A result just above the body limit can still be returned; BeginBody compares it again.
        if (value > RVH_HttpRequestDecoder::kMaxBodyBytes)
            return -2;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// RFC 7230 4.1: chunk-size is hex digits, optionally followed by extensions after ";".
long ParseChunkSize(const char* text, int length)
{
    long value = 0;
    int digits = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c == ';' || c == '\r' || c == '\n' || c == ' ' || c == '\t')
            break;
        else
            return -1;
        // Leading zeros count as digits too, so a nine-digit size gives -2 even when its value is
        // small.
        if (++digits > 8)
            return -2;
        value = value * 16 + digit;
    }
    return digits == 0 ? -1 : value;
}
}  // namespace

RVH_HttpRequest* RVH_HttpRequestDecoder::request() const
{
    return m_message != nullptr && m_message->type() == RVH_HttpMessage::REQUEST
               ? static_cast<RVH_HttpRequest*>(m_message.get())
               : nullptr;
}

int RVH_HttpRequestDecoder::decode(RVH_Buffer& input)
{
    if (input.length() == 0)
        return m_step == COMPLETE ? 0 : 1;
    const char* text = input.c_str();
    if (text == nullptr)
        return 2;
    int consumed = Parse(text, input.length());
    // After a refusal the start of the next message is unknown, so the whole input is dropped.
    // m_reject stays set, so later input is dropped as well until reset.
    if (m_reject != 0)
        consumed = input.length();
    input.erase(consumed);
    return m_step == COMPLETE ? 0 : 1;
}

// Puts each field back to its initial value in the header; a new field that carries state between
// calls needs a line here too. The message is destroyed, so pointers obtained from message() or
// request() end with it. Bytes still in the caller's buffer are untouched and can start the next
// message.
void RVH_HttpRequestDecoder::reset()
{
    m_message.reset();
    m_step = FIRST_LINE;
    m_headerBytes = 0;
    m_chunked = false;
    m_inTrailer = false;
    m_bodyLength = 0;
    m_reject = 0;
}

void RVH_HttpRequestDecoder::Reject(int status)
{
    m_reject = status;
    m_step = COMPLETE;
}

// Returns how many bytes were used. With "GET / HTTP/1.1\r\nHos" it uses the 16 bytes of the first
// line and leaves "Hos" for the next call.
int RVH_HttpRequestDecoder::Parse(const char* text, int length)
{
    int used = 0;
    if (m_step == COMPLETE)
        return 0;
    if (m_message == nullptr) {
        used = ParseFirstLine(text, length);
        if (m_message == nullptr || m_step == COMPLETE)
            return used;
        m_step = HEADERS;
    }
    while (m_step == HEADERS && used < length) {
        const int n = ParseHeaderLine(text + used, length - used);
        if (n == 0)
            break;
        used += n;
    }
    // Runs even when no input is left, because a message without a body is completed here with
    // zero bytes used.
    if (m_step == BODY)
        used += m_chunked ? ParseChunks(text + used, length - used)
                          : ParseFixedBody(text + used, length - used);
    if (m_step == COMPLETE && m_reject == 0)
        FormStep();
    return used;
}

int RVH_HttpRequestDecoder::ParseFirstLine(const char* text, int length)
{
    const int n = LineLength(text, length);
    // Covers both an overlong line that has arrived whole and one still without its line feed,
    // which would otherwise let the buffer grow without end.
    if ((n == 0 && length > kMaxHeaderBytes) || n > kMaxHeaderBytes) {
        // An empty request stands in for the unreadable one, so message() and request() are not
        // null after this refusal.
        m_message = std::make_unique<RVH_HttpRequest>();
        Reject(414);
        return 0;
    }
    if (n == 0)
        return 0;
    m_headerBytes = n;
    const std::string line = Trimmed(text, n);
    const size_t firstSpace = line.find(' ');
    const std::string first = line.substr(0, firstSpace);
    const bool hasRest = firstSpace != std::string::npos;
    const std::string rest = hasRest ? line.substr(firstSpace + 1) : std::string();
    const size_t secondSpace = rest.find(' ');
    const std::string second = rest.substr(0, secondSpace);
    const std::string third =
        secondSpace == std::string::npos ? std::string() : rest.substr(secondSpace + 1);
    // Only the first two spaces split the line, so "HTTP/1.1 404 Not Found" keeps "Not Found" in
    // one piece. Whatever does not begin with "HTTP" becomes a request, including an "RTSP/1.0"
    // status line, which the RTSP decoder filters out by its method.
    if (strncasecmp(first.c_str(), "HTTP", 4) != 0) {
        auto request = std::make_unique<RVH_HttpRequest>();
        request->setMethod(first);
        if (hasRest)
            request->setUri(second);
        request->setVersion(third);
        m_message = std::move(request);
    } else {
        auto response = std::make_unique<RVH_HttpResponse>();
        response->setVersion(first);
        response->setStatusCode(std::atoi(second.c_str()));
        response->setReasonPhrase(third);
        m_message = std::move(response);
    }
    return n;
}

int RVH_HttpRequestDecoder::TakeHeaderLine(const char* text, int length)
{
    const int n = LineLength(text, length);
    // An unfinished line is measured against the cap but not added to m_headerBytes, since it will
    // be measured again in full when the rest arrives.
    if (m_headerBytes + (n == 0 ? length : n) > kMaxHeaderBytes) {
        Reject(431);
        return 0;
    }
    m_headerBytes += n;
    return n;
}

int RVH_HttpRequestDecoder::ParseHeaderLine(const char* text, int length)
{
    const int n = TakeHeaderLine(text, length);
    if (n == 0)
        return 0;
    if (text[0] == '\r' || text[0] == '\n') {
        BeginBody();
        return n;
    }
    const std::string line = Trimmed(text, n);
    const size_t colon = line.find(':');
    // A line without a colon is skipped but still counts as used. Only spaces before the value are
    // removed; blanks after it stay, and ParseDecimal allows for them.
    if (colon != std::string::npos) {
        const size_t value = line.find_first_not_of(' ', colon + 1);
        m_message->addHeader(line.substr(0, colon),
                             value == std::string::npos ? std::string() : line.substr(value));
    }
    return n;
}

void RVH_HttpRequestDecoder::BeginBody()
{
    m_step = BODY;
    const std::string* encoding = m_message->getHeaderValue("Transfer-Encoding");
    // RFC 7230 3.3.3: chunked framing wins over a Content-Length.
    m_chunked = encoding != nullptr && RVH_SameText(*encoding, "chunked");
    if (m_chunked)
        return;
    const std::string* length = m_message->getHeaderValue("Content-Length");
    // No Content-Length means an empty body, for responses as well. An empty or non-numeric value
    // gives -1 and so 400, while -2 falls through to 413.
    m_bodyLength = length == nullptr ? 0 : ParseDecimal(*length);
    if (m_bodyLength == -1)
        Reject(400);
    else if (m_bodyLength < 0 || m_bodyLength > kMaxBodyBytes)
        Reject(413);
}

int RVH_HttpRequestDecoder::ParseFixedBody(const char* text, int length)
{
    const long missing = m_bodyLength - m_message->contentLength();
    int used = 0;
    // The body is taken in one go once all of it is buffered. The test for missing > 0 matters
    // because appendContent reads a length of 0 as text up to a terminating zero.
    if (missing > 0 && length >= missing) {
        m_message->appendContent(text, static_cast<int>(missing));
        used = static_cast<int>(missing);
    }
    if (m_message->contentLength() == m_bodyLength)
        m_step = COMPLETE;
    return used;
}

int RVH_HttpRequestDecoder::ParseTrailerLine(const char* text, int length)
{
    const int n = TakeHeaderLine(text, length);
    // The empty line after the last chunk and its trailers ends the body.
    if (n > 0 && (text[0] == '\r' || text[0] == '\n'))
        m_step = COMPLETE;
    return n;
}

// Takes whole chunks only: size line, data and the line end after it. For "5\r\nhello\r\n" line is
// 3, size 5, end 8 and tail 2, so 10 bytes are used.
int RVH_HttpRequestDecoder::ParseChunks(const char* text, int length)
{
    int used = 0;
    while (m_step != COMPLETE) {
        const char* at = text + used;
        const int left = length - used;
        if (m_inTrailer) {
            const int n = ParseTrailerLine(at, left);
            if (n == 0)
                break;
            used += n;
            continue;
        }
        const int line = LineLength(at, left);
        if (line == 0) {
            // No line feed yet: wait for more, unless the text is already longer than a size line
            // may be.
            if (left > kMaxChunkSizeLine)
                Reject(400);
            break;
        }
        const long size = ParseChunkSize(at, line);
        if (size == -1 || line > kMaxChunkSizeLine) {
            Reject(400);
            break;
        }
        if (size == 0) {
            used += line;
            // The last chunk has no data; what follows is read as trailer lines, which count
            // against the header cap and are not added to the headers. The flag is a member
            // because the trailer may arrive in a later call.
            m_inTrailer = true;
            continue;
        }
        // A negative size here is the -2 of too many digits. The sum limits the body as a whole,
        // not just this chunk.
        if (size < 0 || m_message->contentLength() + size > kMaxBodyBytes) {
            Reject(413);
            break;
        }
        // The data and the line end after it.
        const long end = line + size;
        if (left < end + 1)
            break;
        // The line end's length: 1 for "\n", 2 for "\r\n", -1 for anything else. It stays 0 when
        // "\r" is the last byte received, and the chunk then waits for the next byte.
        int tail = 0;
        if (at[end] == '\n')
            tail = 1;
        else if (at[end] == '\r' && left >= end + 2)
            tail = at[end + 1] == '\n' ? 2 : -1;
        else if (at[end] != '\r')
            tail = -1;
        if (tail < 0) {
            Reject(400);
            break;
        }
        if (tail == 0)
            break;
        m_message->appendContent(at + line, static_cast<int>(size));
        used += static_cast<int>(end) + tail;
    }
    return used;
}

void RVH_HttpRequestDecoder::FormStep()
{
    RVH_HttpRequest* form = request();
    if (form == nullptr || form->contentLength() <= 0)
        return;
    const std::string* type = form->getHeaderValue("Content-Type");
    // The form's parameters follow those of the query string in the same list, and the content
    // itself is kept.
    if (type != nullptr && RVH_SameText(*type, "application/x-www-form-urlencoded"))
        form->addParameters(form->content());
}

}  // namespace pelliton
