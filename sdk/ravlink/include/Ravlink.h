// The stream-client layer: pulls one network stream per session and hands it to the host through
// callbacks. RTSP URLs give the SDP text (kind 0) and then whole RTP packets (kinds 1 and 2) with
// each track's RTCP sender reports (kind 4); HTTP and HLS URLs give a 40-byte media header naming
// a transport stream (kind 11) and then transport-stream bytes (kind 3). Every call is safe from
// any thread; callbacks arrive on the layer's own threads and never after RVL_Close or RVL_Destroy
// has returned.
#pragma once

#include <cstdint>

#include "RvlStream.h"

// Result codes; 0 is success. As signed 32-bit values every failure is negative.
enum RvlError : int32_t {
    RVL_OK = 0,
    RVL_ERR_INVALID_SESSION = static_cast<int32_t>(0x80000001u),  // unknown or negative id
    RVL_ERR_PROTOCOL_NOT_SUPPORTED = static_cast<int32_t>(0x80000002u),
    RVL_ERR_INVALID_PARAMETER = static_cast<int32_t>(0x80000003u),
    RVL_ERR_TIMEOUT = static_cast<int32_t>(0x80000004u),
    RVL_ERR_CONNECT = static_cast<int32_t>(0x80000005u),  // any other failure to open
    RVL_ERR_AUTHENTICATION = static_cast<int32_t>(0x80000006u),
    RVL_ERR_WRONG_STATE = static_cast<int32_t>(0x80000007u),  // opened twice
    RVL_ERR_REFUSED = static_cast<int32_t>(0x80000008u),      // nothing listens on the port
    RVL_ERR_NOT_FOUND = static_cast<int32_t>(0x80000009u),    // no such host or stream
    // an https server whose certificate is not trusted or names another host
    RVL_ERR_CERTIFICATE = static_cast<int32_t>(0x8000000Au),
    // the server answered, but with bytes that are no stream it knows
    RVL_ERR_NOT_A_STREAM = static_cast<int32_t>(0x8000000Bu),
    RVL_ERR_PLUGIN_LOAD = static_cast<int32_t>(0x80000010u),
};

extern "C" {

// A session for `url` (UTF-8, copied) that is not connected yet: its id >= 0, or -1 for a null or
// empty URL. `reserved` is unused.
int32_t RVL_Create(const char* url, int32_t reserved);

// The bound of the whole RVL_Open in milliseconds (> 0); 10000 until set.
int32_t RVL_SetTimeout(int32_t id, int32_t timeoutMs);

// RTSP transport: 0 TCP, 1 UDP, 2 tunnelled over HTTP on `port` (80 when 0). Other URLs ignore it.
int32_t RVL_SetTransmitMode(int32_t id, int32_t mode, int32_t port);

// Messages 1 (the stream ended), 2 (the session was lost) and 3 (data that comes ahead of its time,
// before the first data); may be set before or after RVL_Open. Message 2 whose text is
// RVL_LOST_SILENT: the source sent nothing for the silence limit (5 s), its connection still open.
#define RVL_LOST_SILENT "no data received"

int32_t RVL_SetMsgCallBack(int32_t id, RvlMsgCallback callback, void* user);

// Connects and starts the stream; blocks until it is open or has failed. 0 or an RvlError.
int32_t RVL_Open(int32_t id, RvlDataCallback callback, void* user);

// Stops the stream. When it returns no callback of the session is running or will run.
int32_t RVL_Close(int32_t id);

// Closes when needed and releases the session; accepts a session that never opened.
int32_t RVL_Destroy(int32_t id);

}  // extern "C"
