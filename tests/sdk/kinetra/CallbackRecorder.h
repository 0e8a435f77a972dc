// Test helper: registers on a port and records what its callbacks report, with waits that end at a
// deadline instead of sleeping. Declare it (and anything else a callback reaches, such as a
// surface) before the ScopedPort: the port is then freed first, and its play thread never calls
// into a destroyed object.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "BurnedNumber.h"
#include "Kinetra.h"

namespace kinetra_test {

class CallbackRecorder {
public:
    // Registers the decode, display, file-end, file-index and run-time callbacks on `port`.
    void Attach(int32_t port)
    {
        Kntr4_SetDecCallBackExMend(port, &OnDecode, nullptr, 0, this);
        Kntr4_SetDisplayCallBackEx(port, &OnDisplay, this);
        Kntr4_SetFileEndCallback(port, &OnFileEnd, this);
        Kntr4_SetFileRefCallBack(port, &OnFileRef, this);
        Kntr4_SetRunTimeInfoCallBackEx(port, KNTR4_RUNTIME_PLAY, &OnRunTime, this);
        Kntr4_SetRunTimeInfoCallBackEx(port, KNTR4_RUNTIME_ENGINE, &OnRunTime, this);
    }

    // `condition` runs under the recorder's lock: it reads the counters only.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, condition);
    }

    // Waits until no callback has come for `quiet`: the port has used up what it was given.
    // False when callbacks still come at `timeout`.
    bool WaitForQuiet(std::chrono::milliseconds quiet,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const uint64_t seen = m_events;
            if (!m_changed.wait_for(lock, quiet, [&] { return m_events != seen; })) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
        }
    }

    std::atomic<int> pictures{0};
    std::atomic<int> audioBlocks{0};
    std::atomic<unsigned> audioChannelCounts{0};  // bit n: a sound block of n channels came
    std::atomic<int> displays{0};
    std::atomic<int> fileEnds{0};
    std::atomic<int> fileRefs{0};
    std::atomic<int> lastType{-1};
    std::atomic<int> lastWidth{0};
    std::atomic<int> lastHeight{0};
    std::atomic<uint32_t> lastFrameNum{0};
    std::atomic<uint32_t> lowestFrameNum{UINT32_MAX};  // set it back to UINT32_MAX to watch anew
    std::atomic<bool> displaySizeMatches{true};
    // With the numbered clips: set to compare the number the decode callback gives each picture
    // with the number burned into it; the first picture that differs is kept.
    std::atomic<bool> checkNumbers{false};
    std::atomic<int> misnumbered{0};
    std::atomic<uint32_t> misnumberedFrameNum{0};
    std::atomic<int> misnumberedBurned{-1};
    std::atomic<int> runTimeReports{0};
    std::atomic<int> firstRunTimeError{-1};

private:
    void Notify()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_events;
        }
        m_changed.notify_all();
    }

    static void OnDecode(int32_t, char* data, int32_t size, KNTR4_FRAME_INFO* info, void* user,
                         int32_t)
    {
        auto* self = static_cast<CallbackRecorder*>(user);
        if (info->nType == KNTR4_T_I420) {
            if (self->checkNumbers) {
                self->CheckNumber(*info, reinterpret_cast<const uint8_t*>(data));
            }
            self->lastWidth = info->nWidth;
            self->lastHeight = info->nHeight;
            self->lastFrameNum = info->dwFrameNum;
            uint32_t lowest = self->lowestFrameNum;
            while (info->dwFrameNum < lowest &&
                   !self->lowestFrameNum.compare_exchange_weak(lowest, info->dwFrameNum)) {
            }
            ++self->pictures;
        } else if (info->nType == KNTR4_T_AUDIO16 && size > 0) {
            ++self->audioBlocks;
            if (info->nWidth > 0 && info->nWidth < 32) {
                self->audioChannelCounts |= 1u << info->nWidth;
            }
        }
        self->lastType = info->nType;
        self->Notify();
    }
    void CheckNumber(const KNTR4_FRAME_INFO& info, const uint8_t* luma)
    {
        const int burned = BurnedNumber(luma, info.nWidth, info.nHeight);
        if (burned != static_cast<int>(info.dwFrameNum) && misnumbered++ == 0) {
            misnumberedFrameNum = info.dwFrameNum;
            misnumberedBurned = burned;
        }
    }
    static void OnDisplay(DisplayFrameInfo* info)
    {
        auto* self = static_cast<CallbackRecorder*>(info->nUser);
        if (info->nType != KNTR4_T_I420 || info->nBufSize != info->nWidth * info->nHeight * 3 / 2) {
            self->displaySizeMatches = false;
        }
        ++self->displays;
        self->Notify();
    }
    static void OnFileEnd(int32_t, void* user)
    {
        auto* self = static_cast<CallbackRecorder*>(user);
        ++self->fileEnds;
        self->Notify();
    }
    static void OnFileRef(int32_t, void* user)
    {
        auto* self = static_cast<CallbackRecorder*>(user);
        ++self->fileRefs;
        self->Notify();
    }
    static void OnRunTime(int32_t, KNTR4_RUNTIME_INFO* info, void* user)
    {
        auto* self = static_cast<CallbackRecorder*>(user);
        int none = -1;
        self->firstRunTimeError.compare_exchange_strong(none, info->nErrorCode);
        ++self->runTimeReports;
        self->Notify();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_events = 0;  // callbacks so far
};

// A port taken for one test and freed at its end.
class ScopedPort {
public:
    ScopedPort() { Kntr4_GetPort(&m_port); }
    ~ScopedPort()
    {
        if (m_port >= 0) {
            Kntr4_FreePort(m_port);
        }
    }
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;
    int32_t get() const { return m_port; }

private:
    int32_t m_port = -1;
};

}  // namespace kinetra_test
