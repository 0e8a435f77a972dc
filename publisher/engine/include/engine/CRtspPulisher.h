// Publishes a task over RTSP: the publish point "<name>", reached at /vod/<name> for a local file
// and /live/<name> otherwise, described by the parameter sets that the transform reports.
#pragma once

#include <vector>

#include "engine/CPublisher.h"

class CRtspPulisher : public CPublisher {
    Q_OBJECT

public:
    CRtspPulisher();

    bool SetTaskParam(TaskParam param) override;

    // The URL a player uses, or empty when it exceeds the URL limit.
    static QByteArray MakeUrl(int sourceType, const QString& urlName);

protected:
    void OnHeaderPacket(MediaHeader& header) override;
    bool OnParamPacket(const uint8_t* data, uint32_t length) override;
    void FillPublishParam(RvhPublishParam& param) override;

private:
    // The codecs and fixed values of the description, from the header the transform reported.
    void FillCodecs();

    RtspMediaDesc mediaDesc{};
    bool paramsSeen = false;
    // The current parameter sets; the server copies them when the session is described.
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
};
