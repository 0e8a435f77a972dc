/*
 * Turns the head and body of one framed message into an object around a GstRTSPMessage and answers
 * questions about it. Parse decides from the first line whether it is a response or a server's
 * request, then copies the header lines; the body is kept beside the GStreamer message. The
 * accessors read from that message, which the object owns and frees.
 */
#include "rtspcore/RtspMessage.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace rtspcore {

namespace {

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::unique_ptr<RtspMessage> RtspMessage::Parse(const std::string& head, const std::string& body)
{
    std::istringstream lines(head);
    std::string start;
    if (!std::getline(lines, start)) {
        return nullptr;
    }
    start = Trim(start);
    // Owned from here on, so each early return cleans up; the destructor copes with m_msg still
    // being null.
    std::unique_ptr<RtspMessage> message(new RtspMessage());
    if (start.compare(0, 5, "RTSP/") == 0) {
        // "RTSP/1.0 200 OK"
        const auto sp = start.find(' ');
        if (sp == std::string::npos) {
            return nullptr;
        }
        char* stop = nullptr;
        const long code = std::strtol(start.c_str() + sp + 1, &stop, 10);
        // Rejects a status without digits or outside 100 to 999. "RTSP/1.0 404 Not Found" gives
        // code 404 and the reason "Not Found".
        if (stop == start.c_str() + sp + 1 || code < 100 || code > 999) {
            return nullptr;
        }
        const std::string reason = Trim(std::string(stop));
        if (gst_rtsp_message_new_response(&message->m_msg, static_cast<GstRTSPStatusCode>(code),
                                          reason.c_str(), nullptr) != GST_RTSP_OK) {
            return nullptr;
        }
    } else {
        // A request from the server: "METHOD uri RTSP/1.0".
        std::istringstream parts(start);
        std::string method, uri, version;
        parts >> method >> uri >> version;
        // With fewer than three words version is empty, so a garbled first line is refused here.
        if (version.compare(0, 5, "RTSP/") != 0) {
            return nullptr;
        }
        // An unknown method becomes GST_RTSP_INVALID, which is not rejected here.
        const GstRTSPMethod m = gst_rtsp_find_method(method.c_str());
        if (gst_rtsp_message_new_request(&message->m_msg, m, uri.c_str()) != GST_RTSP_OK) {
            return nullptr;
        }
    }
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first colon, so a value that has colons of its own, such as a URL, stays
        // whole.
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            continue;  // tolerate junk lines of sloppy servers rather than drop the answer
        }
        const std::string name = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        // Repeated headers are added one by one; Header reaches the later ones through its index.
        gst_rtsp_message_add_header_by_name(message->m_msg, name.c_str(), value.c_str());
    }
    message->m_body = body;
    return message;
}

RtspMessage::~RtspMessage()
{
    if (m_msg != nullptr) {
        gst_rtsp_message_free(m_msg);
    }
}

bool RtspMessage::IsResponse() const
{
    return gst_rtsp_message_get_type(m_msg) == GST_RTSP_MESSAGE_RESPONSE;
}

// 0 marks a request, which has no status.
int RtspMessage::StatusCode() const
{
    return IsResponse() ? static_cast<int>(m_msg->type_data.response.code) : 0;
}

// Returns a copy, which may outlive the message. Absent and empty headers both give an empty
// string; HasHeader tells them apart.
std::string RtspMessage::Header(const char* name, int index) const
{
    gchar* value = nullptr;
    if (gst_rtsp_message_get_header_by_name(m_msg, name, &value, index) != GST_RTSP_OK ||
        value == nullptr) {
        return {};
    }
    return value;
}

bool RtspMessage::HasHeader(const char* name) const
{
    gchar* value = nullptr;
    return gst_rtsp_message_get_header_by_name(m_msg, name, &value, 0) == GST_RTSP_OK;
}

// -1 when the header is absent; text without leading digits gives 0. Neither equals a number that
// RtspClientCore assigns, as it counts from 1.
int RtspMessage::CSeq() const
{
    const std::string value = Header("CSeq");
    if (value.empty()) {
        return -1;
    }
    return std::atoi(value.c_str());
}

}  // namespace rtspcore
