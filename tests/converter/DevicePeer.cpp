/*
 * Runs a gst-rtsp-server peer as a child of the test and builds the task records that address it.
 * Both ways of making a DevicePeer end in the private constructor, which activates the settings,
 * then starts the peer with the login and keeps its port. Started() and Task() work from that
 * stored port.
 */
#include "DevicePeer.h"

#include <cstring>

#include "GstRtspPeerProcess.h"
#include "SettingsFile.h"

namespace devicetest {

namespace {

// The peer's arguments for a live test pattern at `bitrateKbit` with `sound`, sent over
// `transport`.
std::vector<std::string> LiveStream(int bitrateKbit, PeerTransport transport, PeerSound sound)
{
    std::vector<std::string> args{"--seconds", "600",       "--live",
                                  "1",         "--bitrate", std::to_string(bitrateKbit)};
    // Any adds no option, so the peer keeps its own default transports.
    if (transport != PeerTransport::Any) {
        args.insert(args.end(),
                    {"--protocols", transport == PeerTransport::UdpOnly ? "udp" : "multicast"});
    }
    if (sound == PeerSound::Aac)
        args.insert(args.end(), {"--audio", "aac"});
    return args;
}

}  // namespace

DevicePeer::DevicePeer(int bitrateKbit, const std::string& settings, PeerTransport transport,
                       PeerSound sound)
    : DevicePeer(LiveStream(bitrateKbit, transport, sound), settings)
{
}

std::unique_ptr<DevicePeer> DevicePeer::Sending(const std::string& mediaFile)
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<DevicePeer>(new DevicePeer({"--file", mediaFile}, ""));
}

DevicePeer::DevicePeer(std::vector<std::string> stream, const std::string& settings)
    : m_settings(std::make_unique<pamiro_test::SettingsFile>(
          "url_path = /stream\nanswer_timeout_ms = 15000\n" + settings))
{
    // Returning here leaves m_port at 0, so Started() answers false and no peer runs.
    if (!m_settings->Activate()) {
        return;
    }
    stream.insert(stream.end(), {"--user", kUser, "--password", kPassword});
    m_peer = std::make_unique<testpeer::GstRtspPeerProcess>(stream);
    m_port = m_peer->Port();
}

// Defaulted here because the header only forward-declares the classes its unique_ptr members
// delete. The peer, declared last, goes before the settings.
DevicePeer::~DevicePeer() = default;

bool DevicePeer::Started() const
{
    return m_port > 0;
}

int DevicePeer::Port() const
{
    return m_port;
}

void DevicePeer::Stop()
{
    // m_port stays as it was, so Started() and Task() answer as before the stop.
    m_peer.reset();
}

STREAM_ITEM_INFO DevicePeer::Task(const QString& output, const char* password) const
{
    return DeviceTask(m_port, output, password);
}

STREAM_ITEM_INFO DeviceTask(int port, const QString& output, const char* password)
{
    STREAM_ITEM_INFO task;
    // Fields not set below stay zero, and an empty output leaves an empty path.
    std::memset(&task, 0, sizeof(task));
    CopyRecordText(task.szIpAddress, sizeof(task.szIpAddress), "127.0.0.1");
    CopyRecordText(task.szUserName, sizeof(task.szUserName), kUser);
    CopyRecordText(task.szPassword, sizeof(task.szPassword), password);
    CopyRecordText(task.szDstPath, sizeof(task.szDstPath), output.toUtf8());
    task.nPort = port;
    task.nChannel = 1;
    task.nStreamType = 0;
    // The file-switching test lowers this to 1 to make a recording go on in a next file.
    task.nPackageSize = 100;
    task.stDstPara.nFormat = FORMAT_MP4;
    task.stDstPara.nVideoType = VIDEO_INDEX_H264;
    task.stDstPara.nAudioType = AUDIO_INDEX_AAC;
    task.stDstPara.nSampleRate = 8000;
    task.stDstPara.nAudioBitRate = 32000;
    return task;
}

}  // namespace devicetest
