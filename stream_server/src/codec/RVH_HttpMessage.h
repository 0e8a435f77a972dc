// An HTTP message as the decoder builds it and a handler answers it: version, headers in arrival
// order (names may repeat, looked up without regard to case) and content. The RTSP messages keep
// their headers and content the same way.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pelliton {

class RVH_HttpMessage {
public:
    enum Type { REQUEST = 0, RESPONSE = 1 };

    explicit RVH_HttpMessage(Type type) : m_type(type) {}
    virtual ~RVH_HttpMessage() = default;

    Type type() const { return m_type; }
    const std::string& version() const { return m_version; }
    // At most 15 characters are kept.
    void setVersion(const std::string& version) { m_version = version.substr(0, 15); }

    // A length of 0 or less means the text up to its terminating zero; the new content length.
    int appendContent(const char* data, int length);
    const std::string& content() const { return m_content; }
    // Hands the content over, leaving none.
    std::string takeContent();
    int contentLength() const { return static_cast<int>(m_content.size()); }

    void addHeader(const std::string& name, const std::string& value);
    // The value of the first header of that name, or none.
    const std::string* getHeaderValue(const std::string& name) const;
    // Removes the first header of that name; whether there was one.
    bool removeHeader(const std::string& name);
    // "Connection" or "Proxy-Connection" says "Keep-Alive".
    bool isKeepAlive() const;
    int headerCount() const { return static_cast<int>(m_headers.size()); }
    const std::string& headerName(int index) const { return m_headers[index].first; }
    const std::string& headerValue(int index) const { return m_headers[index].second; }
    // Back to the version, headers and content of a new message, keeping the room already taken
    // for headers.
    void clear();

private:
    Type m_type;
    std::string m_version = "HTTP/1.0";
    std::string m_content;
    std::vector<std::pair<std::string, std::string>> m_headers;
};

// Case-insensitive comparison of two texts (ASCII).
bool RVH_SameText(const std::string& a, const std::string& b);

}  // namespace pelliton
