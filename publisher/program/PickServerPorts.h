// Picks the stream server's three TCP ports (RTSP, HTTP for HLS, RTMP) at start-up: random free
// ports from 8000 to 10999, pairwise different, stored in PortConfig. GUI thread, before any
// window.
#pragma once

#include <functional>

// Draws at most this many candidates for one port before giving up.
constexpr int kMaxPortDraws = 30000;

// `isFree` tests a candidate, `draw` gives the next one; empty functions take the real port test
// and a random draw. False when no PortConfig exists or a port cannot be found within the bound.
bool PickServerPorts(const std::function<bool(int)>& isFree = {},
                     const std::function<int()>& draw = {});
