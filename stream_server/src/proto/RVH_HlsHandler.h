// Answers HLS requests of one HTTP connection: "/<name>.m3u8" with the live playlist of the
// publish of that name (or the byte range asked of it), "/<name>.m3u8/<segment>.ts" with a closed
// segment of the same publish. Only GET and HEAD are served. Runs on the server's work threads;
// reads a session only under its slot's session lock.
#pragma once

#include "proto/RVH_HttpHandler.h"
#include "proto/RVH_HttpHandlerFactory.h"
#include "publish/PublishSlotTable.h"

namespace pelliton {

class RVH_HlsHandler : public RVH_HttpHandler {
public:
    explicit RVH_HlsHandler(PublishSlotTable& table) : m_table(table) {}
    int handle(RVH_HttpRequest& request, RVH_HttpResponse& response) override;

private:
    static void ServePlaylist(const std::string& text, RVH_HttpRequest& request,
                              RVH_HttpResponse& response);

    PublishSlotTable& m_table;
};

class RVH_HlsHandlerFactory : public RVH_HttpHandlerFactory {
public:
    explicit RVH_HlsHandlerFactory(PublishSlotTable& table) : m_table(table) {}
    RVH_HttpHandler* createHandler() override { return new RVH_HlsHandler(m_table); }

private:
    PublishSlotTable& m_table;
};

}  // namespace pelliton
