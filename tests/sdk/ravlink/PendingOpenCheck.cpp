#include "PendingOpenCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Ravlink.h"
#include "StreamRecorder.h"

namespace testhttp {

void ExpectCloseEndsPendingOpen(const std::string& url, const std::function<bool()>& requestArrived)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    StreamRecorder recorder;
    const int32_t id = RVL_Create(url.c_str(), 0);
    RVL_SetTimeout(id, 5000);
    Clock::time_point closedAt;
    std::thread closer([&] {
        const auto deadline = Clock::now() + 4s;
        while (!requestArrived() && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        closedAt = Clock::now();
        RVL_Close(id);
    });
    EXPECT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_ERR_CONNECT);
    const Clock::time_point ended = Clock::now();
    closer.join();
    EXPECT_TRUE(requestArrived()) << "the open never reached the server";
    EXPECT_LT(ended - closedAt, 2s) << "the close ended the open";
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    EXPECT_TRUE(recorder.kinds.empty());
}

}  // namespace testhttp
