// Stops the play of several ports of the playback layer at once, for a play area that closes
// every window: a stop gives up a step or seek under way at its next picture, and ports stopped one
// after another each wait for theirs while the others still decode, so that sixteen windows would
// take sixteen such waits in a row. Returns once every port has stopped; GUI thread.
#pragma once

#include <cstdint>
#include <vector>

void StopPortsTogether(const std::vector<int32_t>& ports);
