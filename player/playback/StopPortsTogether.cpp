#include "StopPortsTogether.h"

#include <thread>

#include "Kinetra.h"

void StopPortsTogether(const std::vector<int32_t>& ports)
{
    // One thread a port but the last, which the caller stops itself; all joined here.
    std::vector<std::thread> stops;
    for (size_t i = 0; i + 1 < ports.size(); ++i)
        stops.emplace_back([port = ports[i]] { Kntr4_Stop(port); });
    if (!ports.empty())
        Kntr4_Stop(ports.back());
    for (std::thread& stop : stops)
        stop.join();
}
