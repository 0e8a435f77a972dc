// Keeps libavformat from reading the streams that a demuxing layer does not pass on (the
// transform, the stream client, the converter's input). The demuxer reads no packet of a discarded
// stream; one that it probes (private data, a camera's metadata once a second) would hold every
// other stream's packets until it has seen enough of its own, which a sparse stream takes many
// seconds to send. Called on the demuxer's thread.
#pragma once

#include <functional>

struct AVCodecParameters;
struct AVFormatContext;

namespace media {

using PassesStream = std::function<bool(const AVCodecParameters&)>;

// Discards each stream from index `first` on whose codec is named and that `passes` refuses; a
// stream still unnamed (program stream video, which the probe names) may yet be passed on, and is
// kept. Returns the number of streams looked at: the next call's `first`, for the streams a
// demuxer adds while it reads.
unsigned DiscardUnpassedStreams(AVFormatContext& context, unsigned first,
                                const PassesStream& passes);

// Pictures and sound: what a layer passes on that takes every kind of either.
bool IsPictureOrSound(const AVCodecParameters& stream);

}  // namespace media
