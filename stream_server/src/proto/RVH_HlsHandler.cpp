#include "proto/RVH_HlsHandler.h"

#include <cstdio>

#include "proto/HlsSession.h"

namespace pelliton {

int RVH_HlsHandler::handle(RVH_HttpRequest& request, RVH_HttpResponse& response)
{
    const std::string path = request.path().empty() ? "" : request.path().substr(1);
    const std::size_t playlistEnd = path.find(".m3u8");
    if (playlistEnd == std::string::npos) {
        response.setStatus(404);
        return 0;
    }
    const std::size_t slash = path.find('/', playlistEnd);
    const std::string name = path.substr(0, slash);
    const PelError slot = m_table.LookupPublishName(name.c_str());
    PublishSlot* publishSlot = slot >= 0 ? m_table.Slot(slot) : nullptr;
    if (publishSlot == nullptr) {
        response.setStatus(404);
        return 0;
    }
    std::lock_guard<std::mutex> guard(publishSlot->sessionLock);
    auto* session = dynamic_cast<HlsSession*>(publishSlot->session.get());
    if (session == nullptr) {
        response.setStatus(404);
    } else if (slash == std::string::npos) {
        ServePlaylist(session->RenderPlaylist(), request, response);
    } else {
        std::string segment;
        if (session->CopySegment(path, segment)) {
            response.addHeader("Content-Type", "application/octet-stream");
            response.appendContent(segment.data(), static_cast<int>(segment.size()));
        } else {
            response.setStatus(404);
        }
    }
    return 0;
}

void RVH_HlsHandler::ServePlaylist(const std::string& text, RVH_HttpRequest& request,
                                   RVH_HttpResponse& response)
{
    response.addHeader("Content-Type", "Application/vnd.apple.mpegurl");
    const int length = static_cast<int>(text.size());
    int start = 0;
    int end = length - 1;
    const std::string* range = request.getHeaderValue("Range");
    if (range != nullptr) {
        int first = 0;
        int last = 0;
        const int read = sscanf(range->c_str(), "bytes=%d-%d", &first, &last);
        if (read >= 1) {
            // RFC 7233 2.1: a last position before the first makes the range invalid.
            const bool bad =
                first < 0 || first >= length || (read == 2 && (last < first || last >= length));
            if (bad) {
                response.setStatus(416);
                return;
            }
            start = first;
            end = read == 2 ? last : length - 1;
        }
    }
    if (end >= start)
        response.appendContent(text.data() + start, end - start + 1);
}

}  // namespace pelliton
