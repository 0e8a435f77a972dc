// Test helper: the gst-rtsp-server peer as a recording device with Digest login on 127.0.0.1, the
// device layer's settings pointing at its stream, and task records for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QMetaType>
#include <QString>

#include "ConvertTaskRecords.h"

namespace testpeer {
class GstRtspPeerProcess;
}
namespace pamiro_test {
class SettingsFile;
}

namespace devicetest {

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "pa55word";
// How long a test waits for the device or a conversion on a loaded machine.
constexpr int kBoundMs = 60000;

// A task for channel 1's main stream of the device at 127.0.0.1:`port`, written to `output` as MP4
// with H.264 and AAC.
STREAM_ITEM_INFO DeviceTask(int port, const QString& output, const char* password = kPassword);

// How the peer may send RTP: over the RTSP connection or UDP as the client asks, or over UDP or
// multicast only, refusing the others with "461 Unsupported Transport".
enum class PeerTransport { Any, UdpOnly, MulticastOnly };
// The peer's sound: G.711 A-law, or AAC at 16 kHz mono announced as "MPEG4-GENERIC" in capitals,
// as many cameras announce it.
enum class PeerSound { ALaw, Aac };

class DevicePeer {
public:
    // `bitrateKbit` of the peer's video; `settings` extra lines of the device layer's settings.
    explicit DevicePeer(int bitrateKbit = 500, const std::string& settings = "",
                        PeerTransport transport = PeerTransport::Any,
                        PeerSound sound = PeerSound::ALaw);
    // A device that sends `mediaFile` (Matroska with H.264 and G.711 A-law) once, at its pace.
    static std::unique_ptr<DevicePeer> Sending(const std::string& mediaFile);
    ~DevicePeer();
    DevicePeer(const DevicePeer&) = delete;
    DevicePeer& operator=(const DevicePeer&) = delete;

    bool Started() const;
    int Port() const;
    // Ends the peer: the device goes away.
    void Stop();
    // A task for the peer's channel 1 main stream, written to `output` as MP4 with H.264 and AAC.
    STREAM_ITEM_INFO Task(const QString& output, const char* password = kPassword) const;

private:
    DevicePeer(std::vector<std::string> stream, const std::string& settings);

    std::unique_ptr<pamiro_test::SettingsFile> m_settings;
    std::unique_ptr<testpeer::GstRtspPeerProcess> m_peer;
    int m_port = 0;
};

}  // namespace devicetest

Q_DECLARE_METATYPE(devicetest::PeerTransport)
Q_DECLARE_METATYPE(devicetest::PeerSound)
