// What the three publishers share: the transform, the publish session, the header that the
// transform reports, the packet callback and the stop. Each protocol adds its publish name, its
// session parameters and its own treatment of some packets.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Morvex.h"
#include "Ravhost.h"
#include "engine/CProtocol.h"
#include "media/MediaHeader.h"

class CPublisher : public CProtocol {
    Q_OBJECT

public:
    ~CPublisher() override;

    bool StopPublish() override;
    int InputData(PublishInput input, int skipTransform) override;
    int PrepareHeader(PublishInput input, int publishType, PublishInput* out,
                      bool* headerMade) override;

    bool IsEnabled() const { return enabled; }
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
    virtual void OnSdpChecked(int /*checkResult*/) {}
    virtual void FillPublishParam(RvhPublishParam& param) = 0;

    // Disables the publisher for good and reports it once; its task stops it.
    void Fail();

    const MediaHeader& HeaderBuffer() const { return header; }

    std::atomic<bool> enabled{true};
    int sourceType = 0;

private:
    static int OnDetailData(MorvexDetailData* packet, void* user);
    void HandlePacket(const MorvexDetailData& packet);
    // The pacing of a local file, before the packet goes out: every picture at its time, on every
    // protocol, however far apart its key pictures are.
    void Pace(const MorvexDetailData& packet);
    // Before the first packet of each new picture, waits while the task is paused (an HLS task
    // then cuts no segment).
    void HoldBetweenPictures(const MorvexDetailData& packet);
    int CreateTransform(const void* data, int length);
    int CreatePublishSession();
    // Turns the source's header (in sdpHeader) into the header input and checks it against the
    // protocol; the check's result.
    int CheckHeader(int publishType, PublishInput* out, bool* headerMade);
    bool ReleaseTransform();
    bool ReleaseSession();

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
    MediaHeader sdpHeader;
    uint32_t m_heldPictureStamp = 0;
};
