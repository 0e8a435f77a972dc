/*
 * Splits a request target into path and query, and splits query or form text into name and value
 * pairs. Both sources append to one list, so repeated names are kept in order of arrival.
 */
#include "codec/RVH_HttpRequest.h"

namespace pelliton {

void RVH_HttpRequest::setUri(const std::string& uri)
{
    m_hasUri = true;
    m_uri = uri;
    const size_t query = uri.find('?');
    // Without a "?" the position is npos, and substr then takes the whole target as the path.
    m_path = uri.substr(0, query);
    if (query != std::string::npos)
        addParameters(uri.substr(query + 1));
}

void RVH_HttpRequest::addParameters(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            const size_t equals = item.find('=');
            if (equals == std::string::npos)
                m_parameters.emplace_back(item, "");
            else
                m_parameters.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        }
        // Steps past the "&"; after the last item this is size + 1, which ends the loop.
        start = end + 1;
    }
}

}  // namespace pelliton
