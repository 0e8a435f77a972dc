#include "stream/RealPlay.h"

#include <algorithm>
#include <chrono>

#include "media/MediaHeaderReader.h"
#include "media/sdp/SdpInfo.h"
#include "rtspcore/RtpReceiver.h"
#include "rtspcore/RtspClientCore.h"
#include "rtspcore/SdpSession.h"
#include "rtspcore/TransportHeader.h"
#include "stream/PreviewOutput.h"
#include "stream/StreamPackager.h"

namespace pamiro {
namespace {

constexpr int kVideoReceiveBuffer = 1048576;
constexpr int kStatusBadRequest = 400;
constexpr int kStatusNotFound = 404;
constexpr int kStatusSessionNotFound = 454;
constexpr int kDefaultKeepAliveMs = 30000;
constexpr int kMinKeepAliveMs = 1000;

int64_t SteadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The device answered a SETUP, but not with the transport asked for: it refused it (461, or
// another error status from devices that do not name the transport) or granted another one. A
// refused login, a wrong address or session, and no answer at all say nothing of the transport.
bool RefusesTransport(int result, bool granted)
{
    if (result == 0) {
        return !granted;
    }
    return result >= kStatusBadRequest && !IsLoginRefusal(result) && result != kStatusNotFound &&
           result != kStatusSessionNotFound;
}

bool IsCarriedMedium(const rtspcore::SdpMedia& media)
{
    return media.medium == "audio" || media.medium == "video";
}

}  // namespace

RealPlay::RealPlay(RealPlayRequest request)
    : m_request(std::move(request)), m_runner(m_loop, m_request.timeoutMs)
{
}

RealPlay::~RealPlay()
{
    std::fill(m_request.password.begin(), m_request.password.end(), '\0');
}

uint32_t RealPlay::Start()
{
    if (!m_loop.IsValid()) {
        return PAMIRO_ERR_INTERNAL;
    }
    std::future<uint32_t> opened = m_opened.get_future();
    try {
        m_thread = std::thread(&RealPlay::Main, this, shared_from_this());
    } catch (const std::system_error&) {
        return PAMIRO_ERR_INTERNAL;
    }
    return opened.get();
}

void RealPlay::Cancel()
{
    m_stop = true;
    m_runner.Cancel();
    m_loop.Trigger([this] { m_loopDone = true; });
}

void RealPlay::Stop()
{
    Cancel();
    if (!m_thread.joinable()) {
        return;
    }
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();  // the thread holds its own reference and ends after this callback
        return;
    }
    m_thread.join();
}

bool RealPlay::PictureSize(uint32_t& width, uint32_t& height) const
{
    width = m_width.load();
    height = m_height.load();
    return width != 0 && height != 0;
}

void RealPlay::Main(std::shared_ptr<RealPlay> self)
{
    const uint32_t error = Open();
    // The credentials served the open; the client core keeps what later requests need.
    std::fill(m_request.password.begin(), m_request.password.end(), '\0');
    m_opened.set_value(error);
    if (error == PAMIRO_ERR_NONE) {
        Deliver(PAMIRO_DATA_HEADER, m_header, sizeof(m_header));
        m_playing = true;
        ScheduleKeepAlive();
        // Only a stop or a connection lost from now on ends the stream.
        m_connectionLost = false;
        m_loopDone = m_stop.load();
        m_loop.Run(m_loopDone);
    }
    Close();
    self.reset();
}

uint32_t RealPlay::Open()
{
    m_client = std::make_unique<rtspcore::RtspClientCore>(m_loop, m_request.url, kUserAgent, 0);
    m_client->SetCredentials(m_request.user, m_request.password);
    m_client->SetConnectTimeoutUs(static_cast<int64_t>(m_request.timeoutMs) * 1000);
    // A closed connection ends the stream; the owner learns it from the data that stops. A device
    // that closes the connection while the stream opens is asked again on a new one.
    m_client->SetConnectionLostHandler([this] {
        m_connectionLost = true;
        m_loopDone = true;
    });
    std::string sessionUrl;
    if (const uint32_t error = Describe(sessionUrl); error != PAMIRO_ERR_NONE) {
        return error;
    }
    // From here on the device holds a session, which the close tears down.
    m_sessionUrl = sessionUrl;
    const RequestAnswer play = m_runner.Run(
        [&](auto handler) { m_client->SendPlay(sessionUrl, -1, 0, 1.0f, std::move(handler)); });
    if (play.result != 0) {
        return ErrorOfRequest(play.result);
    }
    if (m_request.surface != nullptr) {
        m_preview = std::make_unique<PreviewOutput>();
        if (!m_preview->Open(m_header, sizeof(m_header), m_request.surface)) {
            return PAMIRO_ERR_PLAYBACK;
        }
    }
    return PAMIRO_ERR_NONE;
}

uint32_t RealPlay::Describe(std::string& sessionUrl)
{
    const RequestAnswer describe =
        m_runner.Run([&](auto handler) { m_client->SendDescribe(std::move(handler)); });
    if (describe.result != 0) {
        return ErrorOfRequest(describe.result);
    }
    rtspcore::SdpSession session;
    if (!session.Parse(describe.body,
                       describe.contentBase.empty() ? m_request.url : describe.contentBase)) {
        return PAMIRO_ERR_NO_STREAM;
    }
    media::SdpInfo info{};
    media::ParseSdp(describe.body.data(), describe.body.size(), &info);
    m_packager = std::make_unique<StreamPackager>(info);
    if (!m_packager->HasStreams()) {
        return PAMIRO_ERR_NO_STREAM;
    }
    media::WriteMediaHeader(m_packager->Header(), m_header);
    m_width = m_packager->Width();
    m_height = m_packager->Height();
    // The description's parser counts only audio and video media, in their order.
    std::size_t sdpIndex = 0;
    for (const rtspcore::SdpMedia& media : session.Media()) {
        if (!IsCarriedMedium(media)) {
            continue;
        }
        if (m_packager->Carries(sdpIndex)) {
            const uint32_t error = SetupMedia(sdpIndex, media.controlUrl, media.clockRate);
            if (error != PAMIRO_ERR_NONE) {
                return error;
            }
        }
        ++sdpIndex;
    }
    sessionUrl = session.SessionUrl();
    return PAMIRO_ERR_NONE;
}

uint32_t RealPlay::SetupMedia(std::size_t sdpIndex, const std::string& controlUrl, int clockRate)
{
    auto receiver = std::make_unique<rtspcore::RtpReceiver>(m_loop, *m_client, clockRate);
    if (!receiver->Prepare(m_interleaved, static_cast<int>(m_receivers.size()) * 2)) {
        return PAMIRO_ERR_INTERNAL;
    }
    receiver->GrowReceiveBuffer(kVideoReceiveBuffer);
    const RequestAnswer setup = m_runner.Run([&](auto handler) {
        m_client->SendSetup(controlUrl, receiver->TransportRequest(), std::move(handler));
    });
    rtspcore::TransportAnswer transport;
    const bool granted = setup.result == 0 &&
                         rtspcore::TransportHeader::ParseAnswer(setup.transport, transport) &&
                         transport.interleaved == m_interleaved;
    if (RefusesTransport(setup.result, granted)) {
        if (!m_interleaved || !m_receivers.empty()) {
            return PAMIRO_ERR_TRANSPORT;
        }
        // A device that cannot send over the connection sends every medium over UDP instead;
        // packets that come out of order there count as lost.
        m_interleaved = false;
        return SetupMedia(sdpIndex, controlUrl, clockRate);
    }
    if (setup.result != 0) {
        return ErrorOfRequest(setup.result);
    }
    receiver->SetSenderReportHandler(
        [this, sdpIndex](const rtspcore::RtcpReceiver::SenderClock& c) {
            m_packager->OnSenderReport(sdpIndex, c.ntp, c.rtpTime);
        });
    if (!receiver->Start(
            transport,
            [this, sdpIndex](const uint8_t* data, size_t size) { OnPacket(sdpIndex, data, size); },
            [this] { m_loopDone = true; })) {
        return PAMIRO_ERR_NO_STREAM;
    }
    m_receivers.push_back(std::move(receiver));
    return PAMIRO_ERR_NONE;
}

void RealPlay::OnPacket(std::size_t sdpIndex, const uint8_t* data, std::size_t size)
{
    if (!m_playing.load() || m_stop.load()) {
        return;
    }
    m_packager->Feed(sdpIndex, data, size, SteadyUs(), m_block);
    m_width = m_packager->Width();
    m_height = m_packager->Height();
    if (!m_block.empty()) {
        Deliver(PAMIRO_DATA_STREAM, m_block.data(), m_block.size());
        m_block.clear();
    }
}

void RealPlay::Deliver(uint32_t type, const uint8_t* data, std::size_t size)
{
    if (m_stop.load()) {
        return;
    }
    // The preview was opened from the header; it takes the stream blocks only.
    if (m_preview && type == PAMIRO_DATA_STREAM) {
        m_preview->Feed(data, size);
    }
    if (m_request.callback != nullptr) {
        m_request.callback(m_request.handle, type, data, static_cast<uint32_t>(size),
                           m_request.callbackUser);
    }
}

void RealPlay::ScheduleKeepAlive()
{
    const int timeoutS = m_client->SessionTimeout();
    // Twice within the device's session time-out, so one lost answer does not end the session.
    const int intervalMs =
        timeoutS > 0 ? std::max(kMinKeepAliveMs, timeoutS * 1000 / 2) : kDefaultKeepAliveMs;
    m_keepAliveTask = m_loop.ScheduleDelayedTask(static_cast<int64_t>(intervalMs) * 1000, [this] {
        m_keepAliveTask = 0;
        m_client->SendGetParameter(m_sessionUrl, [](int, const rtspcore::RtspMessage*) {});
        ScheduleKeepAlive();
    });
}

void RealPlay::Close()
{
    m_playing = false;
    m_loop.UnscheduleDelayedTask(m_keepAliveTask);
    for (auto& receiver : m_receivers) {
        receiver->Stop();
    }
    if (m_preview) {
        m_preview->Close();
    }
    if (m_client && !m_sessionUrl.empty() && !m_connectionLost) {
        m_client->SendTeardown(m_sessionUrl);
    }
    m_receivers.clear();
    m_client.reset();
}

}  // namespace pamiro
