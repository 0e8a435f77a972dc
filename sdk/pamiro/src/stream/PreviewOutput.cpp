/*
 * Drives one port of the playback layer; m_port is the only state, and -1 means closed, which
 * turns Feed and Close into no-ops.
 */
#include "stream/PreviewOutput.h"

#include "Kinetra.h"

namespace pamiro {
namespace {

constexpr uint32_t kStreamBufferBytes = 4 * 1024 * 1024;

}  // namespace

PreviewOutput::~PreviewOutput()
{
    Close();
}

bool PreviewOutput::Open(const uint8_t* header, std::size_t headerSize, void* surface)
{
    Close();
    int32_t port = -1;
    if (Kntr4_GetPort(&port) == 0 || port < 0) {
        return false;
    }
    // Stored before the steps that can still fail, so that Close finds the port and frees it when
    // one of them does.
    m_port = port;
    if (Kntr4_SetStreamOpenMode(port, KNTR4_STREAM_REALTIME) == 0 ||
        Kntr4_OpenStream(port, header, static_cast<uint32_t>(headerSize), kStreamBufferBytes) ==
            0 ||
        Kntr4_Play(port, surface) == 0) {
        Close();
        return false;
    }
    return true;
}

void PreviewOutput::Feed(const uint8_t* data, std::size_t size)
{
    if (m_port >= 0) {
        Kntr4_InputData(m_port, data, static_cast<uint32_t>(size));
    }
}

void PreviewOutput::Close()
{
    if (m_port < 0) {
        return;
    }
    Kntr4_Stop(m_port);
    Kntr4_CloseStream(m_port);
    Kntr4_FreePort(m_port);
    m_port = -1;
}

}  // namespace pamiro
