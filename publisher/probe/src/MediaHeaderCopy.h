// Copies a media header's codes and audio parameters into a probe result.
#pragma once

#include "media/MediaHeader.h"
#include "probe/ProbeRecords.h"

namespace mediaprobe {

void CopyMediaHeader(const MediaHeader& header, ProbeResult& result);

}  // namespace mediaprobe
