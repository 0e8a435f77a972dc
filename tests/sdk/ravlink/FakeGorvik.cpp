// A stand-in for the RTSP client plug-in, built as a shared object the tests load by path. The last
// part of the URL picks its behaviour:
//   ".../ok"     the SDP text during Open, then RTP-sized packets of kinds 1 and 2 every 2 ms
//   ".../end"    the SDP text and three packets, then message 1 with the reason of a BYE
//   ".../dropped" as "end", with the reason of a connection that closed
//   ".../unsaid" as "end", with no reason
//   ".../quiet"  the SDP text and nothing more
//   ".../auth"   Open fails "not authorised"
//   ".../slow"   Open takes three seconds, then succeeds
// The SDP text reports the parameter block's mode, tunnel port and time-out. Built without
// MODULE_Destroy when FAKE_GORVIK_INCOMPLETE is defined.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "RvlStream.h"

namespace {

std::atomic<int> g_inits{0};
std::atomic<int> g_uninits{0};
std::atomic<int> g_destroys{0};

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class FakeStream : public INetStream {
public:
    using INetStream::INetStream;
    ~FakeStream() override { FakeStream::Close(); }

    int32_t Open() override
    {
        const std::string url = m_pParam->szUrl;
        if (EndsWith(url, "/auth"))
            return GORVIK_ERR_NOT_AUTHORISED;
        if (EndsWith(url, "/slow"))
            std::this_thread::sleep_for(std::chrono::seconds(3));
        std::string sdp = "v=0\r\na=x-fake:mode=" + std::to_string(m_pParam->uMode) +
                          " tunnel=" + std::to_string(m_pParam->nTunnelPort) +
                          " timeout=" + std::to_string(m_pParam->nTimeout) + "\r\n";
        m_pParam->pfnData(m_pParam->nId, 0, sdp.data(), static_cast<int32_t>(sdp.size()),
                          m_pParam->pDataUser);
        m_pParam->nClosed = 0;
        if (EndsWith(url, "/ok"))
            m_sender = std::thread([this] { Send(-1, ""); });
        else if (EndsWith(url, "/end"))
            m_sender = std::thread([this] { Send(3, GORVIK_END_BYE); });
        else if (EndsWith(url, "/dropped"))
            m_sender = std::thread([this] { Send(3, GORVIK_END_CONNECTION_CLOSED); });
        else if (EndsWith(url, "/unsaid"))
            m_sender = std::thread([this] { Send(3, ""); });
        return GORVIK_OK;
    }

    int32_t Close() override
    {
        m_stop = true;
        if (m_sender.joinable())
            m_sender.join();
        m_pParam->nClosed = 1;
        return GORVIK_OK;
    }

private:
    // `count` packets, or until closed when it is negative; message 1 with `reason` after a finite
    // run.
    void Send(int count, const char* reason)
    {
        unsigned char packet[1200] = {0x80, 96};
        for (int i = 0; (count < 0 || i < count) && !m_stop; ++i) {
            packet[3] = static_cast<unsigned char>(i);
            m_pParam->pfnData(m_pParam->nId, 1 + i % 2, packet, sizeof(packet),
                              m_pParam->pDataUser);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (count >= 0 && m_pParam->pMsgUser != nullptr) {
            std::string text = reason;
            m_pParam->pfnMsg(m_pParam->nId, 1, text.data(), static_cast<int32_t>(text.size()),
                             m_pParam->pMsgUser);
        }
    }

    std::atomic<bool> m_stop{false};
    std::thread m_sender;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t MODULE_Init()
{
    ++g_inits;
    return GORVIK_OK;
}

__attribute__((visibility("default"))) int32_t MODULE_UnInit()
{
    ++g_uninits;
    return GORVIK_OK;
}

__attribute__((visibility("default"))) int32_t MODULE_Create(StreamParam* param,
                                                             INetStream** stream)
{
    if (param == nullptr || stream == nullptr)
        return GORVIK_ERR_BAD_PARAMETER;
    *stream = new FakeStream(param);
    return GORVIK_OK;
}

#ifndef FAKE_GORVIK_INCOMPLETE
__attribute__((visibility("default"))) int32_t MODULE_Destroy(INetStream* stream)
{
    ++g_destroys;
    delete stream;
    return GORVIK_OK;
}
#endif

// How often each export ran, for the tests.
__attribute__((visibility("default"))) void FakeGorvik_Counts(int* inits, int* uninits,
                                                              int* destroys)
{
    *inits = g_inits;
    *uninits = g_uninits;
    *destroys = g_destroys;
}

}  // extern "C"
