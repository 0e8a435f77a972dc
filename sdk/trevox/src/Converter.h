// One conversion handle: the target, key and file switch set on it, the live source's header and
// queue, and the worker thread that runs one ConversionJob at a time. Its calls come from one
// controlling thread at a time; the live feeder may call InputSourceData concurrently.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RunControl.h"
#include "Trevox.h"
#include "TrevoxEnd.h"
#include "input/LiveByteQueue.h"
#include "media/MediaHeader.h"

namespace trevox {

class Converter {
public:
    Converter() = default;
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    uint32_t GetFileInfo(const char* path, MEDIA_INFO* info);
    uint32_t GetSourceMediaInfo(MEDIA_INFO* info);
    uint32_t SetSourceSessionInfo(int32_t type, const SOURCE_SESSION_INFO* session);
    uint32_t SetTargetMediaInfo(const MEDIA_INFO* info);
    uint32_t SetDecryptKey(int32_t type, const char* key, int32_t length);
    uint32_t SetFileSwitch(int32_t type, int32_t sizeMB);
    uint32_t Start(const char* source, const char* target);
    uint32_t InputSourceData(int32_t kind, const uint8_t* data, int32_t length);
    uint32_t GetProgress(float* progress);
    // The media libraries' words for why the last conversion failed; empty when it did not.
    std::string FailureCause();
    // The length of the media the last conversion wrote, in milliseconds, once it has ended.
    uint32_t GetWrittenLength(int64_t* ms);
    uint32_t Pause(bool pause);
    // Ends the work (finalising the output) and joins the worker; nothing when idle. A file
    // conversion stops at once; live input is converted to the last block fed.
    uint32_t Stop();
    // Who hears of each conversion that ends by itself (TrevoxEnd.h); null: nobody.
    uint32_t SetEndCallBack(TVX_EndCallBack ended, TVX_HANDLE handle, void* user);

private:
    enum class State { Idle, Running, Done, Failed, Stopped };

    void Finished(uint32_t error, int64_t writtenMs);

    std::mutex m_mutex;  // the settings and the state below
    MEDIA_INFO m_target{};
    bool m_haveTarget = false;
    std::vector<uint8_t> m_key;
    int64_t m_switchBytes = 0;
    bool m_haveHeader = false;
    MediaHeader m_liveHeader;
    std::shared_ptr<LiveByteQueue> m_queue;
    State m_state = State::Idle;
    uint32_t m_error = 0;
    std::string m_cause;  // of m_error
    int64_t m_writtenMs = 0;

    // Held while the end is told, so that no telling outlives a change of its listener.
    std::mutex m_endMutex;
    TVX_EndCallBack m_ended = nullptr;
    TVX_HANDLE m_endHandle = nullptr;
    void* m_endUser = nullptr;

    RunControl m_control;
    std::atomic<bool> m_stopAsked{false};  // the running conversion ends by TVX_Stop
    std::atomic<float> m_progress{0.0f};
    std::thread m_worker;
};

}  // namespace trevox
