// What the host-side tests of the Pelliton module share: they drive only the C interface and
// talk to the server on 127.0.0.1 as outside clients and peers (ffprobe, ffmpeg) would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FreePort.h"
#include "Pelliton.h"
#include "RunCommand.h"
#include "media/MediaHeader.h"

namespace pellitonhost {

using testnet::RunCommand;

struct HttpReply {
    int status = 0;
    std::string head;
    std::string body;
};

// A port nobody listens on right now.
using testenv::FreeTcpPort;
// One request with "Connection: close"; extra header lines end with "\r\n".
HttpReply HttpAsk(int port, const std::string& method, const std::string& path,
                  const std::string& extraHeaders = "");
inline HttpReply HttpGet(int port, const std::string& path, const std::string& extraHeaders = "")
{
    return HttpAsk(port, "GET", path, extraHeaders);
}
std::vector<uint8_t> ReadFile(const std::string& path);

inline MediaHeader ProgramStreamHeader()
{
    return MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS, VIDEO_H264, 0,
                       0, 0, 0, 0);
}

// A publish record for `name` over `header`.
inline PelPublishInfo PublishInfo(const MediaHeader& header, const std::string& name)
{
    return PelPublishInfo{0, 40, &header, static_cast<int32_t>(name.size() + 1), name.c_str()};
}

// A started HLS publish of `header`'s streams (program streams of pictures alone unless told)
// under `name`, cut into segments of `segmentSeconds`, with its media header pushed; -1 when the
// module refused a step.
int32_t StartedHlsPublish(const std::string& name, uint32_t segmentSeconds = 1,
                          const MediaHeader& header = ProgramStreamHeader());

// Pushes a file into a started slot in 16 KiB chunks.
void FeedFile(int32_t slot, const std::string& path);
// The same for bytes in memory.
void FeedBytes(int32_t slot, const std::vector<uint8_t>& bytes);

}  // namespace pellitonhost
