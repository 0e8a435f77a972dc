/*
 * Runs the opening and closing of decoders as std::async tasks. Prepare starts an open, Take
 * collects its result and Retire hands over a decoder to be closed.
 */
#include "decode/SpareDecoder.h"

#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kinetra {

void SpareDecoder::Prepare(const AVStream& stream, int threads)
{
    // The demuxer may update the stream's parameters while it reads: the open works on a copy.
    std::shared_ptr<AVCodecParameters> codec(
        avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    if (!codec || avcodec_parameters_copy(codec.get(), stream.codecpar) < 0) {
        return;
    }
    const AVRational timeBase = stream.time_base;
    m_opening = std::async(std::launch::async, [codec, timeBase, threads] {
        return VideoDecoder::Open(*codec, timeBase, false, threads);
    });
}

std::unique_ptr<VideoDecoder> SpareDecoder::Take()
{
    // get() waits for an open still running and leaves the future invalid, so a second Take gives
    // null.
    return m_opening.valid() ? m_opening.get() : nullptr;
}

void SpareDecoder::Retire(std::unique_ptr<VideoDecoder> decoder)
{
    std::shared_ptr<VideoDecoder> closing(std::move(decoder));
    // Assigning the new future waits for an earlier close.
    m_closing = std::async(std::launch::async, [closing]() mutable { closing.reset(); });
}

}  // namespace kinetra
