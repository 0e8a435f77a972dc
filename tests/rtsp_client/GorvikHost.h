// A host of the plug-in as a stream layer would be: loads libGorvik.so from the program folder,
// fills a StreamParam and records what the callbacks hand over. Used by the plug-in's tests and
// its benchmark.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RvlStream.h"

namespace testpeer {

struct ReceivedData {
    int32_t type;
    std::vector<uint8_t> bytes;
    std::thread::id thread;
};

class GorvikHost;

// One stream: the host-owned block and what its callbacks got.
class HostStream {
public:
    ~HostStream();
    int32_t Open();
    int32_t Close();
    int32_t SetScale(float scale, int32_t kind = 0);

    StreamParam param{};
    INetStream* stream = nullptr;
    std::string UrlNow() const { return param.szUrl; }

    std::vector<ReceivedData> Data() const;
    int Messages() const { return m_messages.load(); }
    // The texts of the end messages, in order.
    std::vector<std::string> MessageTexts() const;
    // The texts of the messages that gave the reason of a failed open, in order.
    std::vector<std::string> OpenFailureTexts() const;
    // Waits until at least count media packets (types 1 and 2) arrived.
    bool WaitForMedia(size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForMessage(std::chrono::milliseconds timeout) const;
    // Counts callbacks that ran while no Open or open stream allowed them (after Close returned).
    int CallbacksAfterClose() const { return m_afterClose.load(); }
    // Keep only counts, not bytes (for long runs).
    void SetCountOnly(bool countOnly) { m_countOnly = countOnly; }
    size_t MediaCount() const { return m_mediaCount.load(); }

private:
    friend class GorvikHost;
    HostStream(GorvikHost& host, const std::string& url);
    static void OnData(int32_t id, int32_t type, void* data, int32_t length, void* user);
    static void OnMessage(int32_t id, int32_t type, char* text, int32_t length, void* user);

    GorvikHost& m_host;
    std::vector<char> m_url;
    std::string m_appName = "GorvikTest";
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ReceivedData> m_data;
    std::vector<std::string> m_messageTexts;
    std::vector<std::string> m_openFailureTexts;
    std::atomic<int> m_messages{0};
    std::atomic<bool> m_closed{true};
    std::atomic<int> m_afterClose{0};
    std::atomic<size_t> m_mediaCount{0};
    bool m_countOnly = false;
};

class GorvikHost {
public:
    // logFile: when not empty, the plug-in's log goes there (a configuration in a temporary
    // working folder).
    explicit GorvikHost(const std::string& logFile = "");
    ~GorvikHost();
    bool Loaded() const { return m_create != nullptr; }
    std::unique_ptr<HostStream> NewStream(const std::string& url, uint32_t mode, int32_t timeoutMs,
                                          int32_t tunnelPort = 0);
    std::string LogText() const;

    PFN_MODULE_Create m_create = nullptr;
    PFN_MODULE_Destroy m_destroy = nullptr;

private:
    void* m_library = nullptr;
    PFN_MODULE_Init m_init = nullptr;
    PFN_MODULE_UnInit m_uninit = nullptr;
    std::string m_logFile;
    std::string m_workDir;
    std::string m_oldDir;
};

}  // namespace testpeer
