// A decoded HTTP request: method, target, path and the parameters of the query string and of a
// form body, stored as received (no decoding).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "codec/RVH_HttpMessage.h"

namespace pelliton {

class RVH_HttpRequest : public RVH_HttpMessage {
public:
    RVH_HttpRequest() : RVH_HttpMessage(REQUEST) {}

    const std::string& method() const { return m_method; }
    // At most 15 characters are kept.
    void setMethod(const std::string& method) { m_method = method.substr(0, 15); }
    bool hasUri() const { return m_hasUri; }
    const std::string& uri() const { return m_uri; }
    const std::string& path() const { return m_path; }
    // Sets the target and its path, and adds the query string's parameters.
    void setUri(const std::string& uri);
    // Adds "a=1&b" items: the text before the first "=" is the name, the rest the value.
    void addParameters(const std::string& text);
    int parameterCount() const { return static_cast<int>(m_parameters.size()); }
    const std::string& parameterName(int index) const { return m_parameters[index].first; }
    const std::string& parameterValue(int index) const { return m_parameters[index].second; }
    const std::string& clientIp() const { return m_clientIp; }
    void setClientIp(const std::string& ip) { m_clientIp = ip.substr(0, 15); }

private:
    std::string m_method;
    std::string m_clientIp;
    bool m_hasUri = false;
    std::string m_uri;
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_parameters;
};

}  // namespace pelliton
