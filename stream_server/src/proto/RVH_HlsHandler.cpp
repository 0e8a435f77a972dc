/*
 * Answers HTTP requests for live playlists and their segments. The path names the publish, whose
 * slot leads to the HLS session; a bare name gets a freshly rendered playlist, and a longer path
 * gets the segment of that name. Outcomes are reported through the response's status, while handle
 * itself returns 0 on each path.
 */
#include "proto/RVH_HlsHandler.h"

#include <string>
#include <utility>

#include "codec/RVH_HttpRange.h"
#include "proto/HlsSession.h"

namespace pelliton {

int RVH_HlsHandler::handle(RVH_HttpRequest& request, RVH_HttpResponse& response)
{
    // Everything here is read-only: other methods must not be mistaken for a read.
    if (request.method() != "GET" && request.method() != "HEAD") {
        response.setStatus(405);
        response.addHeader("Allow", "GET, HEAD");
        return 0;
    }
    const std::string path = request.path().empty() ? "" : request.path().substr(1);
    const std::size_t playlistEnd = path.find(".m3u8");
    if (playlistEnd == std::string::npos) {
        response.setStatus(404);
        return 0;
    }
    // The search starts at the extension, so slashes earlier in the publish name stay part of it.
    // "cam.m3u8/segcam0.ts" gives the name "cam.m3u8", and the whole path is the segment's name as
    // the session stored it.
    const std::size_t slash = path.find('/', playlistEnd);
    const std::string name = path.substr(0, slash);
    const PelError slot = m_table.LookupPublishName(name.c_str());
    // A negative result is an error code, not a slot number.
    PublishSlot* publishSlot = slot >= 0 ? m_table.Slot(slot) : nullptr;
    if (publishSlot == nullptr) {
        response.setStatus(404);
        return 0;
    }
    // Held until the response is filled, so the session cannot be replaced by another holder of
    // this lock meanwhile. The segment's shared bytes outlast it.
    std::lock_guard<std::mutex> guard(publishSlot->sessionLock);
    // Null both for an empty slot and for a session of another kind.
    auto* session = dynamic_cast<HlsSession*>(publishSlot->session.get());
    if (session == nullptr) {
        response.setStatus(404);
    } else if (slash == std::string::npos) {
        ServePlaylist(session->RenderPlaylist(), request, response);
    } else {
        // Every request of the segment sends from the one copy the session holds.
        if (RVH_SharedBytes segment = session->FindSegment(path)) {
            // RFC 8216 4.3.2: players pick the segment parser by this type.
            response.addHeader("Content-Type", "video/mp2t");
            response.setSharedBody(std::move(segment));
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
    const std::string* value = request.getHeaderValue("Range");
    // The range is measured against this one rendering, so the offsets and the total in the
    // headers agree with the bytes sent.
    const RVH_HttpRange range = RVH_ParseRange(value ? value->c_str() : nullptr, text.size());
    const std::string length = std::to_string(text.size());
    switch (range.kind) {
        case RVH_HttpRange::WHOLE:
            response.appendContent(text.data(), static_cast<int>(text.size()));
            break;
        case RVH_HttpRange::PART:
            response.setStatus(206);
            response.addHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.last) + "/" + length);
            // Both ends are inclusive: first 0 and last 99 send 100 bytes, and for a text of 200
            // the header reads "bytes 0-99/200".
            response.appendContent(text.data() + range.first,
                                   static_cast<int>(range.last - range.first + 1));
            break;
        case RVH_HttpRange::UNSATISFIABLE:
            response.setStatus(416);
            // No body is added; the star form tells the client the current length so that it can
            // ask again.
            response.addHeader("Content-Range", "bytes */" + length);
            break;
    }
}

}  // namespace pelliton
