// The URL under which a task's stream is served, as the new-task dialogs preview it and the task
// table shows it: scheme, the local IPv4 address, the protocol's port and the stream name.
#pragma once

#include <QString>

// The publish type (1 HLS, 2 RTSP, 8 RTMP) of a protocol list index (0 RTSP, 1 HLS, 2 RTMP); any
// other index gives RTSP.
int PublishTypeOfIndex(int index);

// "HLS", "RTSP", "RTMP", or empty for another publish type.
QString ProtocolName(int publishType);

// RTSP: "rtsp://" address ":" port "/vod/" (local file) or "/live/" (desktop, network stream)
// name; HLS: "http://" address ":" port "/" name ".m3u8"; RTMP: "rtmp://" address ":" port
// "/live/" name. Any other publish type gives the address followed by the name. The ports are the
// ones picked at start-up; the address is empty while none is known.
QString TaskUrl(int publishType, int sourceKind, const QString& streamName);
