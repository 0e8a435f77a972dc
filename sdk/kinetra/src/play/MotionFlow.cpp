/*
 * Blends each picture with the one before it, starting the filter anew wherever the number or size
 * breaks the run, so that no blend spans a jump.
 */
#include "play/MotionFlow.h"

namespace kinetra {

void MotionFlow::Reset()
{
    m_last.reset();
    m_filter.Reset();
}

PicturePtr MotionFlow::Between(const PicturePtr& next)
{
    // Held here because m_last moves on to `next` before the halfway picture takes its values.
    const PicturePtr last = m_last;
    const bool consecutive = last && next->number == last->number + 1 &&
                             next->width == last->width && next->height == last->height;
    if (!consecutive) {
        Reset();
    }
    m_last = next;
    // The filter sees every picture in order; what it gives for the first one is the picture.
    const PicturePtr blended = m_filter.Apply(next, "tmix=frames=2");
    if (!consecutive || !blended || blended == next) {
        return nullptr;
    }
    auto between = std::make_shared<Picture>();
    between->width = blended->width;
    between->height = blended->height;
    between->pts = last->pts;
    // Stamps 40 and 80 give 60, so a recorder time of 1000 becomes 1020 below.
    between->stampMs = (last->stampMs + next->stampMs) / 2;
    between->number = last->number;
    between->recorderMs =
        last->recorderMs < 0 ? -1 : last->recorderMs + (between->stampMs - last->stampMs);
    between->planes = blended->planes;
    return between;
}

}  // namespace kinetra
