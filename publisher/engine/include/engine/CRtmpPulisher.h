// Publishes a task over RTMP: the publish point "<name>"; G.711 audio is announced at 8000 Hz.
#pragma once

#include "engine/CPublisher.h"

class CRtmpPulisher : public CPublisher {
    Q_OBJECT

public:
    CRtmpPulisher();

    bool SetTaskParam(TaskParam param) override;

protected:
    bool IsDataPacket(uint16_t packetType) const override;
    void OnHeaderPacket(MediaHeader& header) override;
    void FillPublishParam(RvhPublishParam& param) override
    {
        SoundConfig(param.body.rtmp.audioConfig);
    }
};
