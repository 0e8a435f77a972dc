#include "engine/CPublisher.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "media/aac/AacConfig.h"
#include "media/sdp/SdpInfo.h"
#include "probe/PublishCapability.h"
#include "probe/PublishTypes.h"

namespace {

// A stamp this far (ms) from the previous picture's starts the pacing again.
constexpr uint32_t kLongestGapMs = 2000;

bool IsVideoCode(uint32_t codec)
{
    switch (codec) {
        case VIDEO_LEGACY:
        case VIDEO_MPEG2:
        case VIDEO_MPEG4:
        case VIDEO_MJPEG:
        case VIDEO_H265:
        case VIDEO_STREAM_TYPE_80:
        case VIDEO_H264:
        case VIDEO_CODE_110:
        case VIDEO_WMV:
        case VIDEO_CODE_201:
        case VIDEO_CODE_300:
            return true;
        default:
            return false;
    }
}

bool IsAudioCode(uint32_t codec)
{
    switch (codec) {
        case AUDIO_PCM:
        case AUDIO_MPEG:
        case AUDIO_AAC:
        case AUDIO_AMR_NB:
        case AUDIO_CODE_4000:
        case AUDIO_STREAM_TYPE_9D:
        case AUDIO_STREAM_TYPE_9C:
        case AUDIO_G711_ULAW:
        case AUDIO_G711_ALAW:
        case AUDIO_G7221:
        case AUDIO_STREAM_TYPE_93:
        case AUDIO_STREAM_TYPE_96:
        case AUDIO_G726_16:
        case AUDIO_STREAM_TYPE_99:
            return true;
        default:
            return false;
    }
}

// The transform takes the media header fed again as data (a rewound file, a repeated
// description) and makes nothing of it: the input was taken.
int TakenInput(int transformResult)
{
    return transformResult == MORVEX_E_NO_OUTPUT ? kPublishOk : transformResult;
}

}  // namespace

CPublisher::CPublisher(int32_t publishType) : m_publishType(publishType), m_idleSince(IdleStamp())
{
}

int64_t CPublisher::IdleStamp()
{
    // Never 0, which stands for a callback that runs.
    return std::max<int64_t>(1, PacingClock::Clock::now().time_since_epoch().count());
}

CPublisher::~CPublisher()
{
    // Nothing may call back into a freed publisher.
    StopPublish();
}

bool CPublisher::BeginTaskParam(const TaskParam& param)
{
    sourceType = param.sourceType;
    m_soundPublished = (param.detectResult & 1) == 0;
    if (sourceType == mediaprobe::FILE_ITEM_LOCAL_FILE)
        m_pacedSource = true;
    return StartServer();
}

bool CPublisher::SetPublishName(const QByteArray& name)
{
    if (name.size() >= static_cast<int>(sizeof nameBuffer))
        return false;
    std::memset(nameBuffer, 0, sizeof nameBuffer);
    std::memcpy(nameBuffer, name.constData(), static_cast<std::size_t>(name.size()));
    publishInfo.name = nameBuffer;
    publishInfo.nameLength = static_cast<int32_t>(name.size());
    return true;
}

bool CPublisher::IsDataPacket(uint16_t packetType) const
{
    return packetType == MORVEX_PACKET_VIDEO || packetType == MORVEX_PACKET_AUDIO ||
           packetType == 4;
}

void CPublisher::Fail(int reason)
{
    // Reported once; the task's thread stops the publisher (not this callback, which runs inside
    // the transform that the stop ends).
    if (enabled.exchange(false))
        emit SigDetRet(reason);
}

int CPublisher::InputData(PublishInput input, int skipTransform)
{
    const std::lock_guard<std::mutex> guard(m_ioMutex);
    if (!enabled)
        return kPublishDisabled;
    int result = kPublishOk;
    if (input.dataType == kInputHeader && transformCreated && NamesOtherTracks(input)) {
        if (!ReleaseTransform() || !ReleaseSession())
            return kPublishNoSession;
        // The new point's players start at a key picture.
        ResetKeyFrame();
    }
    if (input.dataType == kInputHeader && !transformCreated) {
        result = CreateTransform(input.data, input.length);
        if (result != kPublishOk) {
            // A header that cannot start a transform leaves nothing to publish.
            enabled = false;
            ReleaseTransform();
            return result;
        }
        transformCreated = true;
    }
    if (input.data != nullptr && transform != nullptr && skipTransform == 0) {
        result = TakenInput(MORVEX_InputData(transform, 0, input.data, input.length));
        // A paced source is read ahead of its pace only as far as the transform holds: while the
        // pacing waits (a whole group of pictures for HLS), the reading waits with it, until the
        // task ends.
        while (result == MORVEX_E_OVERFLOW && m_pacedSource && !PacingCancelled() &&
               !DeliveryHeld())
            result = TakenInput(MORVEX_InputData(transform, 0, input.data, input.length));
        // Held, the transform makes no room: the reader keeps the input for later.
        if (result == MORVEX_E_OVERFLOW && DeliveryHeld())
            return kPublishHeld;
        if (result != kPublishOk)
            enabled = false;
    }
    return result;
}

bool CPublisher::IsLive() const
{
    return sourceType != mediaprobe::FILE_ITEM_LOCAL_FILE && !m_pacedSource;
}

bool CPublisher::NamesOtherTracks(const PublishInput& input) const
{
    if (input.data == nullptr || input.length < static_cast<int>(MEDIA_HEADER_SIZE))
        return false;
    MediaHeader named;
    std::memcpy(&named, input.data, MEDIA_HEADER_SIZE);
    return named.videoCodec != m_transformHeader.videoCodec ||
           named.audioCodec != m_transformHeader.audioCodec;
}

int CPublisher::CreateTransform(const void* data, int length)
{
    if (data == nullptr || length < static_cast<int>(MEDIA_HEADER_SIZE))
        return kPublishNoHeader;
    std::memcpy(&m_transformHeader, data, MEDIA_HEADER_SIZE);
    MediaHeader copy = m_transformHeader;
    MorvexCreateParam param{};
    param.header = &copy;
    param.headerLength = MEDIA_HEADER_SIZE;
    param.targetType = MORVEX_TARGET_RTP;
    param.packetSize = kTransformPacketSize;
    param.aacWithAdts = KeepsAdts() ? 1 : 0;
    param.reserved[MORVEX_PARAM_LIVE] = IsLive() ? 1 : 0;
    int result = MORVEX_Create(&transform, &param);
    if (result != MORVEX_OK) {
        transform = nullptr;
        return result;
    }
    if (StartsBeforeRegister()) {
        result = MORVEX_Start(transform, 0, 0);
        if (result == MORVEX_OK)
            result = MORVEX_RegisterDetailDataCallBack(transform, &CPublisher::OnDetailData, this);
    } else {
        result = MORVEX_RegisterDetailDataCallBack(transform, &CPublisher::OnDetailData, this);
        if (result == MORVEX_OK)
            result = MORVEX_Start(transform, 0, 0);
    }
    return result;
}

int CPublisher::OnDetailData(MorvexDetailData* packet, void* user)
{
    auto* self = static_cast<CPublisher*>(user);
    if (self == nullptr)
        return 0;
    self->m_idleSince = 0;
    if (packet != nullptr && self->enabled)
        self->HandlePacket(*packet);
    self->m_idleSince = IdleStamp();
    return 0;
}

void CPublisher::HandlePacket(const MorvexDetailData& packet)
{
    if (packet.packetType == MORVEX_PACKET_HEADER) {
        if (packet.data == nullptr || packet.length < MEDIA_HEADER_SIZE)
            return;
        std::memcpy(&header, packet.data, MEDIA_HEADER_SIZE);
        if (!m_soundPublished)
            LeaveSoundOut(header);
        OnHeaderPacket(header);
        publishInfo.publishType = m_publishType;
        publishInfo.formatType = 0;
        publishInfo.headerLength = MEDIA_HEADER_SIZE;
        publishInfo.header = &header;
        ++headerCount;
        return;
    }
    if (packet.packetType == MORVEX_PACKET_PARAMS) {
        if (!OnParamPacket(packet.data, packet.length) ||
            !TakeSoundConfig(packet.data, packet.length))
            Fail(kDetDescriptionRefused);
        return;
    }
    if (!IsDataPacket(packet.packetType) ||
        (packet.packetType == MORVEX_PACKET_AUDIO && !m_soundPublished))
        return;
    if (packet.frameType == MORVEX_FRAME_KEY)
        keyFrameSeen = true;
    if (headerCount < 1) {
        Fail(kDetNoStreamHeader);
        return;
    }
    if (!sessionCreated) {
        if (CreatePublishSession() != kPublishOk) {
            Fail(kDetPublishPointRefused);
            return;
        }
        sessionCreated = true;
    }
    if (m_pacedSource) {
        if (HoldSound(packet))
            return;
        Pace(packet);
    }
    Send(packet.data, packet.length);
}

void CPublisher::LeaveSoundOut(MediaHeader& described)
{
    described.audioCodec = AUDIO_NONE;
    described.audioChannels = 0;
    described.audioBitsPerSample = 0;
    described.audioSampleRate = 0;
    described.audioBitRate = 0;
}

void CPublisher::Send(const uint8_t* data, uint32_t length)
{
    // The task's end or the publisher's stop ends the players at the picture they are at: what
    // the transform still hands on while it stops would reach them unpaced, seconds of media in
    // a moment.
    if (keyFrameSeen && !PacingCancelled() &&
        RVH_InputData(session, 0, data, static_cast<int32_t>(length)) != RVH_OK)
        Fail(kDetDataRefused);
}

void CPublisher::Pace(const MorvexDetailData& packet)
{
    if (packet.packetType != MORVEX_PACKET_VIDEO)
        return;
    HoldBetweenPictures(packet);
    const auto now = PacingClock::Clock::now();
    const auto due =
        now + pacing.Wait(packet.timeStamp, packet.presentationDelay, now, kLongestGapMs);
    SendHeldSound(due);
    PaceSleep(due - PacingClock::Clock::now());
}

bool CPublisher::HoldSound(const MorvexDetailData& packet)
{
    if (packet.packetType != MORVEX_PACKET_AUDIO || !keyFrameSeen || PacingCancelled())
        return false;
    const uint32_t shown = packet.timeStamp + packet.presentationDelay;
    const auto due = pacing.Due(shown, kLongestGapMs);
    const auto now = PacingClock::Clock::now();
    if (m_heldSound.empty() && (!due || *due <= now))
        return false;
    // Behind the sound that already waits, so that the sound keeps its order.
    m_heldSound.push_back({shown, {packet.data, packet.data + packet.length}});
    SendHeldSound(now);
    return true;
}

void CPublisher::SendHeldSound(PacingClock::Clock::time_point until)
{
    while (!m_heldSound.empty() && !PacingCancelled()) {
        const HeldSound& sound = m_heldSound.front();
        const auto due = pacing.Due(sound.stamp, kLongestGapMs);
        if (due && *due > until)
            return;
        if (due)
            PaceSleep(*due - PacingClock::Clock::now());
        Send(sound.bytes.data(), static_cast<uint32_t>(sound.bytes.size()));
        m_heldSound.pop_front();
    }
    // A stopping task sends nothing more.
    m_heldSound.clear();
}

void CPublisher::HoldBetweenPictures(const MorvexDetailData& packet)
{
    if (packet.packetType != MORVEX_PACKET_VIDEO || packet.timeStamp == m_heldPictureStamp)
        return;
    // A new picture: a paused task's delivery stops here, between pictures, and its pace starts
    // again once it goes on.
    if (DeliveryHeld()) {
        WaitWhileHeld();
        pacing.Restart();
    }
    m_heldPictureStamp = packet.timeStamp;
}

int CPublisher::CreatePublishSession()
{
    if (sessionCreated || session != nullptr)
        return kPublishNoSession;
    session = RVH_CreatePublish(&publishInfo);
    if (session == nullptr)
        return kPublishNoSession;
    return Redescribe() ? RVH_StartPublish(session) : kPublishNoSession;
}

bool CPublisher::ReadU32(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t* value)
{
    if (data == nullptr || offset > length || length - offset < 4)
        return false;
    *value = static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
             (static_cast<uint32_t>(data[offset + 2]) << 16) |
             (static_cast<uint32_t>(data[offset + 3]) << 24);
    return true;
}

void CPublisher::SoundConfig(uint8_t (&config)[2]) const
{
    std::memcpy(config, m_soundConfig, sizeof m_soundConfig);
}

bool CPublisher::TakeSoundConfig(const uint8_t* data, uint32_t length)
{
    // After the payload types: u32 length and SPS, u32 length and PPS, u32 length and the config.
    uint32_t at = 8;
    uint32_t size = 0;
    for (int part = 0; part < 2; ++part) {
        if (!ReadU32(data, length, at, &size) || size > length - at - 4)
            return true;  // a malformed packet is dropped
        at += 4 + size;
    }
    if (!ReadU32(data, length, at, &size) || size != sizeof m_soundConfig ||
        size > length - at - 4 || std::memcmp(m_soundConfig, data + at + 4, size) == 0)
        return true;
    std::memcpy(m_soundConfig, data + at + 4, size);
    return Redescribe();
}

bool CPublisher::Redescribe()
{
    if (session == nullptr)
        return true;
    RvhPublishParam param{};
    param.type = m_publishType;
    FillPublishParam(param);
    return RVH_SetPublishParam(session, &param) == RVH_OK;
}

bool CPublisher::ReleaseTransform()
{
    if (transform != nullptr) {
        if (MORVEX_Stop(transform) != MORVEX_OK || MORVEX_Release(transform) != MORVEX_OK)
            return false;
        transform = nullptr;
    }
    transformCreated = false;
    return true;
}

bool CPublisher::ReleaseSession()
{
    if (session != nullptr) {
        if (RVH_StopPublish(session) != RVH_OK || RVH_DestroyPublish(session) != RVH_OK)
            return false;
        session = nullptr;
    }
    sessionCreated = false;
    return true;
}

bool CPublisher::InputUsedUp() const
{
    // Between two paced pictures the transform reads and demuxes in a moment; idle this long, it
    // waits for input that does not come.
    constexpr auto kStarvedFor = std::chrono::milliseconds(500);
    const int64_t idleSince = m_idleSince;
    return idleSince != 0 &&
           PacingClock::Clock::now() -
                   PacingClock::Clock::time_point(PacingClock::Clock::duration(idleSince)) >=
               kStarvedFor;
}

bool CPublisher::PlayOut()
{
    const std::lock_guard<std::mutex> guard(m_ioMutex);
    return ReleaseTransform();
}

bool CPublisher::StopPublish()
{
    // Nothing goes out once pacing is cancelled, so a pacing wait inside the input, which would
    // hold the stop back for up to seconds, ends without hurrying the players.
    CancelPacing();
    const std::lock_guard<std::mutex> guard(m_ioMutex);
    // The transform goes first: no packet reaches the session after its callbacks have ended.
    return ReleaseTransform() && ReleaseSession();
}

int CPublisher::PrepareHeader(PublishInput input, int publishType, PublishInput* out,
                              bool* headerMade)
{
    if (input.dataType == kInputHeader && input.data != nullptr &&
        input.length >= static_cast<int>(MEDIA_HEADER_SIZE)) {
        // A stream that names its own format (an HTTP source's transport stream) is checked by
        // the header it sends.
        std::memcpy(&sdpHeader, input.data, MEDIA_HEADER_SIZE);
        return CheckHeader(publishType, out, headerMade);
    }
    if (input.dataType != kInputData) {
        *out = input;
        *headerMade = false;
        return checkResult;
    }
    media::SdpInfo sdp{};
    if (input.data != nullptr && input.length > 0)
        media::ParseSdp(static_cast<const char*>(input.data),
                        static_cast<std::size_t>(input.length), &sdp);
    uint16_t system = 0;
    uint16_t video = 0;
    uint16_t audio = 0;
    uint8_t channels = 0;
    uint32_t sampleRate = 0;
    for (uint32_t i = 0; i < sdp.mediaCount && i < media::SDP_MAX_MEDIA; ++i) {
        const media::SdpMediaInfo& medium = sdp.media[i];
        if (IsVideoCode(medium.codec)) {
            system = SYSTEM_RTP;
            video = static_cast<uint16_t>(medium.codec);
        } else if (IsAudioCode(medium.codec)) {
            audio = static_cast<uint16_t>(medium.codec);
            if (audio == AUDIO_AAC)
                TakeAacDescription(medium, &channels, &sampleRate);
        }
    }
    sdpHeader = MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, system, video, audio,
                            channels, 0, sampleRate, 0);
    return CheckHeader(publishType, out, headerMade);
}

void CPublisher::TakeAacDescription(const media::SdpMediaInfo& medium, uint8_t* channels,
                                    uint32_t* sampleRate)
{
    // RFC 3640 3.1: the RTP clock of AAC is its sampling rate. Raw frames over RTP carry no ADTS
    // header to learn the configuration from: the description's "config" is all there is, and
    // the stream is published with it.
    *sampleRate = medium.clockRate;
    if (medium.configLength < sizeof m_soundConfig)
        return;
    std::memcpy(m_soundConfig, medium.config, sizeof m_soundConfig);
    *channels = static_cast<uint8_t>(media::AacConfigChannels(medium.config, medium.configLength));
}

int CPublisher::CheckHeader(int publishType, PublishInput* out, bool* headerMade)
{
    out->dataType = kInputHeader;
    out->length = MEDIA_HEADER_SIZE;
    out->data = &sdpHeader;
    *headerMade = true;
    checkResult = mediaprobe::CheckPublishCompat(sdpHeader.systemFormat, sdpHeader.videoCodec,
                                                 sdpHeader.audioCodec, publishType);
    m_soundPublished = checkResult == mediaprobe::PUBLISH_CHECK_WITH_AUDIO;
    return checkResult;
}
