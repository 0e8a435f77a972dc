// What the three publishers share: the transform, the publish session, the header that the
// transform reports, the packet callback and the stop. Each protocol adds its publish name, its
// session parameters and its own treatment of some packets.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "Morvex.h"
#include "Ravhost.h"
#include "engine/CProtocol.h"
#include "media/MediaHeader.h"

namespace media {
struct SdpMediaInfo;
}

class CPublisher : public CProtocol {
    Q_OBJECT

public:
    ~CPublisher() override;

    bool StopPublish() override;
    int InputData(PublishInput input, int skipTransform) override;
    int PrepareHeader(PublishInput input, int publishType, PublishInput* out,
                      bool* headerMade) override;

    bool IsEnabled() const { return enabled; }
    // The source comes ahead of its own time (a playlist pulled from the network): its pictures
    // go out at their time stamps, as a local file's do. Any thread, before its
    // media.
    void PaceByStamps() { m_pacedSource = true; }
    // Whether the transform has handed nothing on and waited for input for a while: what it was
    // given before has gone out, but for the frames it holds until the input ends.
    bool InputUsedUp() const;
    // The source has ended: the frames the transform still holds go out at their pace, then the
    // transform is released. The publish point stays until StopPublish; the task's end cuts the
    // wait short.
    bool PlayOut();
    const RvhPublishInfo& PublishInfo() const { return publishInfo; }

protected:
    explicit CPublisher(int32_t publishType);

    // The common part of SetTaskParam: keeps the source type and starts the server.
    bool BeginTaskParam(const TaskParam& param);
    // Puts `name` (zero-terminated) into the name buffer; false when it does not fit.
    bool SetPublishName(const QByteArray& name);

    // The transform's calls in the protocol's order.
    virtual bool StartsBeforeRegister() const { return false; }
    virtual bool IsDataPacket(uint16_t packetType) const;
    virtual void OnHeaderPacket(MediaHeader& /*header*/) {}
    virtual bool OnParamPacket(const uint8_t* /*data*/, uint32_t /*length*/) { return true; }
    virtual void FillPublishParam(RvhPublishParam& param) = 0;
    // Whether the server makes a transport stream of the packets again, which wants AAC frames
    // with their ADTS headers; players of RTP take them raw.
    virtual bool KeepsAdts() const { return false; }

    // Reads a little-endian u32 of a parameter packet at `offset` when it lies inside `length`.
    static bool ReadU32(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t* value);
    // The AAC configuration the transform learnt from the stream's first sound frame; zero
    // while unknown.
    void SoundConfig(uint8_t (&config)[2]) const;

    // Disables the publisher for good and reports it once, with its reason (a kDet code); its
    // task stops it.
    void Fail(int reason);

    const MediaHeader& HeaderBuffer() const { return header; }
    // Whether the source's sound goes out: the check of its codecs against the protocol kept it.
    // Sound that was left out is in neither the header the point is made with nor its packets.
    bool SoundPublished() const { return m_soundPublished; }

    std::atomic<bool> enabled{true};
    int sourceType = 0;
    std::atomic<bool> m_pacedSource{false};

private:
    static int OnDetailData(MorvexDetailData* packet, void* user);
    // Now on the steady clock, as m_idleSince keeps it.
    static int64_t IdleStamp();
    void HandlePacket(const MorvexDetailData& packet);
    // A header that describes no sound: the point of a source whose sound was left out.
    static void LeaveSoundOut(MediaHeader& described);
    // Hands a packet to the publish session, unless the task is ending.
    void Send(const uint8_t* data, uint32_t length);
    // The pacing of a local file, before the packet goes out: every picture at its time, on every
    // protocol, however far apart its key pictures are; the sound that falls due while a picture
    // waits goes out at its own time meanwhile.
    void Pace(const MorvexDetailData& packet);
    // Keeps a local file's sound that comes ahead of its time (a file may store it well before
    // the pictures of that time) until the pictures' clock reaches it: players over RTP that
    // time each kind by when its packets arrive correct that by the sender reports only now and
    // then, and some never move sound they have started to play, so sound sent early plays
    // early. True when the packet waits.
    bool HoldSound(const MorvexDetailData& packet);
    // Sends, each at its time, the waiting sound that is due by `until`; drops it all once the
    // task ends.
    void SendHeldSound(PacingClock::Clock::time_point until);
    // Before the first packet of each new picture, waits while the task is paused (an HLS task
    // then cuts no segment).
    void HoldBetweenPictures(const MorvexDetailData& packet);
    // Whether a header input names other tracks than the transform was made for: a pulled
    // source whose later program map added its sound. The transform and the publish point start
    // again with them (the point's players end; those who come again get both), since each
    // protocol's point describes its tracks once.
    bool NamesOtherTracks(const PublishInput& input) const;
    // A camera or the desktop: its media come at their own pace, and its clock is believed only
    // as far as their arrival bears it out. A file, or a source read ahead of its time, is paced
    // by its stamps.
    bool IsLive() const;
    int CreateTransform(const void* data, int length);
    int CreatePublishSession();
    // Turns the source's header (in sdpHeader) into the header input and checks it against the
    // protocol; the check's result.
    int CheckHeader(int publishType, PublishInput* out, bool* headerMade);
    bool ReleaseTransform();
    bool ReleaseSession();
    // Keeps the sound configuration of a parameter packet; a session already described is
    // described again with it, since players may describe the stream after its first sound.
    bool TakeSoundConfig(const uint8_t* data, uint32_t length);
    // An AAC medium of a pulled stream's description: its rate, and its channels and
    // configuration when the description gives one.
    void TakeAacDescription(const media::SdpMediaInfo& medium, uint8_t* channels,
                            uint32_t* sampleRate);
    bool Redescribe();

    const int32_t m_publishType;
    // Input and stop never overlap: a stop waits for the input in progress.
    std::mutex m_ioMutex;
    void* transform = nullptr;
    bool transformCreated = false;
    RVH_PUBLISH session = nullptr;
    bool sessionCreated = false;
    int headerCount = 0;
    RvhPublishInfo publishInfo{};
    MediaHeader header;
    char nameBuffer[128] = {};
    int checkResult = 0;
    std::atomic<bool> m_soundPublished{true};
    MediaHeader sdpHeader;
    MediaHeader m_transformHeader;  // what the transform was made for
    uint32_t m_heldPictureStamp = 0;
    // When the transform's last callback returned (or the publisher was made); 0 while one runs.
    std::atomic<int64_t> m_idleSince{0};
    // The sound waiting for its time, oldest first: at most the longest gap of the pacing.
    struct HeldSound {
        uint32_t stamp;  // when it is shown
        std::vector<uint8_t> bytes;
    };
    std::deque<HeldSound> m_heldSound;
    uint8_t m_soundConfig[2] = {};
};
