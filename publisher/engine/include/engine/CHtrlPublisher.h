// Publishes a task over HLS: the publish point "<name>.m3u8", segments of two seconds.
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
    bool KeepsAdts() const override { return true; }
};
