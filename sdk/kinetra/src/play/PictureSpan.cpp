#include "play/PictureSpan.h"

#include <algorithm>
#include <cmath>

#include "play/StampJump.h"

namespace kinetra {
namespace {

// Stamped pictures whose spacing gives the rate of the last pictures: about a second at the usual
// rates, so that pictures shown out of their decoding order (B pictures) barely move it.
constexpr size_t kRecent = 32;

}  // namespace

PictureSpan::PictureSpan(double frameRate)
    : m_fallbackStepMs(frameRate > 0 ? 1000.0 / frameRate : 40.0)
{
}

void PictureSpan::AddUnstamped()
{
    ++m_pictures;
}

void PictureSpan::Add(int64_t stampMs)
{
    const uint32_t number = m_pictures++;
    if (m_runs > 0) {
        const double passedMs = (number - m_lastStamped) * StepMs();
        if (std::abs(static_cast<double>(stampMs - m_lastStampMs) - passedMs) > kStampJumpMs) {
            // The run ends with the pictures up to this one, at the rate of its last ones.
            m_closedMs += static_cast<double>(m_runLastMs - m_runFirstMs) + passedMs;
            m_recent.clear();
            ++m_runs;
            m_runFirstMs = stampMs;
            m_runLastMs = stampMs;
        }
    } else {
        // Pictures before the first stamp come first.
        m_closedMs = number * m_fallbackStepMs;
        m_runs = 1;
        m_runFirstMs = stampMs;
        m_runLastMs = stampMs;
    }
    m_runFirstMs = std::min(m_runFirstMs, stampMs);
    m_runLastMs = std::max(m_runLastMs, stampMs);
    m_lastStamped = number;
    m_lastStampMs = stampMs;
    m_recent.emplace_back(number, stampMs);
    if (m_recent.size() > kRecent) {
        m_recent.pop_front();
    }
}

double PictureSpan::StepMs() const
{
    if (m_recent.size() < 2) {
        return m_fallbackStepMs;
    }
    const auto [earliest, latest] =
        std::minmax_element(m_recent.begin(), m_recent.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
    const uint32_t pictures = m_recent.back().first - m_recent.front().first;
    const int64_t spanMs = latest->second - earliest->second;
    return pictures > 0 && spanMs > 0 ? static_cast<double>(spanMs) / pictures : m_fallbackStepMs;
}

int64_t PictureSpan::LengthMs() const
{
    if (m_runs == 0) {
        return std::llround(m_pictures * m_fallbackStepMs);
    }
    // The last stamped picture lasts a step, and so does each picture after it.
    return std::llround(m_closedMs + static_cast<double>(m_runLastMs - m_runFirstMs) +
                        (m_pictures - m_lastStamped) * StepMs());
}

}  // namespace kinetra
