/*
 * Holds a message's version, headers and body. Headers keep the order in which they were added,
 * and lookups compare their names without regard to case.
 */
#include "codec/RVH_HttpMessage.h"

#include <strings.h>

#include <cstring>

namespace pelliton {

bool RVH_SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A length of zero or less means that `data` is zero-terminated text, measured here; null then
// adds nothing. Returns the length of the whole body.
int RVH_HttpMessage::appendContent(const char* data, int length)
{
    if (length <= 0)
        length = data == nullptr ? 0 : static_cast<int>(std::strlen(data));
    m_content.append(data, static_cast<size_t>(length));
    return contentLength();
}

std::string RVH_HttpMessage::takeContent()
{
    std::string content;
    content.swap(m_content);
    return content;
}

void RVH_HttpMessage::addHeader(const std::string& name, const std::string& value)
{
    m_headers.emplace_back(name, value);
}

// The first match wins when a name was added twice. The pointer is good only until the headers
// change.
const std::string* RVH_HttpMessage::getHeaderValue(const std::string& name) const
{
    for (const auto& header : m_headers) {
        if (RVH_SameText(header.first, name))
            return &header.second;
    }
    return nullptr;
}

bool RVH_HttpMessage::removeHeader(const std::string& name)
{
    for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
        if (RVH_SameText(it->first, name)) {
            // Returning at once matters, as the erase invalidates the iterator; a second header of
            // that name stays.
            m_headers.erase(it);
            return true;
        }
    }
    return false;
}

void RVH_HttpMessage::clear()
{
    m_version = "HTTP/1.0";
    m_content.clear();
    m_headers.clear();
}

bool RVH_HttpMessage::isKeepAlive() const
{
    for (const char* name : {"Proxy-Connection", "Connection"}) {
        const std::string* value = getHeaderValue(name);
        // With neither header present the answer is false, whatever the version.
        if (value != nullptr && RVH_SameText(*value, "Keep-Alive"))
            return true;
    }
    return false;
}

}  // namespace pelliton
