/*
 * Draws candidates until one is free and differs from the ports already picked, once each for
 * RTSP, HTTP and RTMP. Both the test and the draw can be replaced by the caller, which makes the
 * choice repeatable.
 */
#include "PickServerPorts.h"

#include <algorithm>
#include <initializer_list>

#include <QRandomGenerator>

#include "probe/PortConfig.h"
#include "probe/TaskHelpers.h"

namespace {

constexpr int kFirstPort = 8000;
constexpr int kPortCount = 3000;

// The first candidate that differs from the earlier picks and passes the test; 0 when none does
// within the bound.
int PickOne(const std::function<bool(int)>& isFree, const std::function<int()>& draw,
            std::initializer_list<int> taken)
{
    for (int n = 0; n < kMaxPortDraws; ++n) {
        const int candidate = draw();
        // A repeated candidate uses up a draw too, so the loop ends even if the draw keeps giving
        // the same port.
        if (std::find(taken.begin(), taken.end(), candidate) != taken.end())
            continue;
        if (isFree(candidate))
            return candidate;
    }
    return 0;
}

}  // namespace

bool PickServerPorts(const std::function<bool(int)>& isFree, const std::function<int()>& draw)
{
    mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    if (ports == nullptr)
        return false;
    const std::function<bool(int)> test = isFree ? isFree : mediaprobe::IsTcpPortFree;
    const std::function<int()> next = draw ? draw : [] {
        // bounded(3000) gives 0 to 2999, hence 8000 to 10999.
        return kFirstPort + static_cast<int>(QRandomGenerator::global()->bounded(kPortCount));
    };
    const int rtsp = PickOne(test, next, {});
    if (rtsp == 0)
        return false;
    // Stored at once, so it stays set even if a later pick fails.
    ports->SetRtspPort(rtsp);
    const int http = PickOne(test, next, {rtsp});
    if (http == 0)
        return false;
    ports->SetHttpPort(http);
    const int rtmp = PickOne(test, next, {rtsp, http});
    if (rtmp == 0)
        return false;
    ports->SetRtmpPort(rtmp);
    return true;
}
