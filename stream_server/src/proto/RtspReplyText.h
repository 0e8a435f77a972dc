// The text of the reply to one RTSP request: status line, CSeq, Date, Server, the exchange's
// header lines and body. Pure; any thread.
#pragma once

#include <string>

#include "proto/RtspExchange.h"

namespace pelliton {

std::string RtspReplyText(const RtspExchange& exchange);

}  // namespace pelliton
