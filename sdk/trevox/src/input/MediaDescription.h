// Fills the layer's MEDIA_INFO from an opened source, or from our RTP file, whose packets are
// counted without being unpacked. A source whose clock may jump is read to its end. Any thread.
#pragma once

#include <string>

#include "Trevox.h"
#include "input/SourceOpener.h"

namespace trevox {

void DescribeSource(const OpenedSource& opened, MEDIA_INFO& info);
// Our RTP file: the codecs of its header, its pictures (packets ending a picture carry the marker
// bit) and its length by the video clock. False when the framing is broken.
bool DescribeRtpFile(const std::string& path, const MediaHeader& header, MEDIA_INFO& info);

}  // namespace trevox
