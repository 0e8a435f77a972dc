#include "PendingOpenCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Ravlink.h"
#include "StreamRecorder.h"

namespace testhttp {

void ExpectCloseEndsPendingOpen(const std::string& url)
{
    using namespace std::chrono_literals;
    StreamRecorder recorder;
    const int32_t id = RVL_Create(url.c_str(), 0);
    RVL_SetTimeout(id, 5000);
    std::thread closer([id] {
        std::this_thread::sleep_for(200ms);
        RVL_Close(id);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_ERR_CONNECT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    closer.join();
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    EXPECT_TRUE(recorder.kinds.empty());
}

}  // namespace testhttp
