// What the server library's host tests of UDP players share: a player's SETUP and PLAY of the
// stream's video over UDP, and a camera that pushes a stream's pictures at their times.
#pragma once

#include <cstdint>
#include <string>

#include "RtpTestStream.h"
#include "RtspTestClient.h"

namespace pellitonhost {

// Sets up and plays a UDP track of the video at `url` (ending "/") to `port` and the one after
// it; the status of the SETUP when it failed, else of the PLAY.
int PlayOverUdp(RtspTestClient& client, const std::string& url, int port);

// Pushes the stream to the publish `slot` as a 25 fps camera does: each picture in one go at its
// time, however long the one before took to push; whether the host took every packet.
bool PushAtCameraPace(int32_t slot, const RtpTestStream& stream);

}  // namespace pellitonhost
