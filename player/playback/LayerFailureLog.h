// One log line for a failed call of the playback layer on a port.
#pragma once

#include <cstdint>

// Logs "<call> Fail GetLastError()=<code>" with the layer's last error on `port`.
void LogLayerFailure(int32_t port, const char* call);
// The same with an error code read earlier, on the thread that made the call.
void LogLayerError(uint32_t error, const char* call);
