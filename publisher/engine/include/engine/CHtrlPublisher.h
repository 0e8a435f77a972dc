// Publishes a task over HLS: the publish point "<name>.m3u8", segments of two seconds, a local
// file paced per key frame.
#pragma once

#include "engine/CPublisher.h"

class CHtrlPublisher : public CPublisher {
    Q_OBJECT

public:
    CHtrlPublisher();

    bool SetTaskParam(TaskParam param) override;

protected:
    bool StartsBeforeRegister() const override { return true; }
    void FillPublishParam(RvhPublishParam& param) override;
    void Pace(const MorvexDetailData& packet) override;
    bool KeepsAdts() const override { return true; }
};
