/*
 * Turns the publish choices of a task into what the user sees: a list index into a publish type, a
 * type into its protocol name, and type, source kind and stream name into the address to play. The
 * functions keep no state; each URL is built afresh from the current local address and the port
 * configuration.
 */
#include "TaskUrl.h"

#include <string>

#include "probe/LocalIpv4.h"
#include "probe/PortConfig.h"
#include "probe/PublishTypes.h"

int PublishTypeOfIndex(int index)
{
    // Index 0 has no case of its own: it reaches RTSP through the default, as an index out of
    // range does.
    switch (index) {
        case 1:
            return mediaprobe::RVH_PUBLISH_HLS;
        case 2:
            return mediaprobe::RVH_PUBLISH_RTMP;
        default:
            return mediaprobe::RVH_PUBLISH_RTSP;
    }
}

QString ProtocolName(int publishType)
{
    switch (publishType) {
        case mediaprobe::RVH_PUBLISH_HLS:
            return QStringLiteral("HLS");
        case mediaprobe::RVH_PUBLISH_RTSP:
            return QStringLiteral("RTSP");
        case mediaprobe::RVH_PUBLISH_RTMP:
            return QStringLiteral("RTMP");
        default:
            return QString();
    }
}

QString TaskUrl(int publishType, int sourceKind, const QString& streamName)
{
    std::string address;
    mediaprobe::GetLocalIpv4(address);
    const QString host = QString::fromStdString(address);
    const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    // Without a port configuration no scheme or port can be given, so the result is just the
    // address and the name, as for an unknown type.
    if (ports == nullptr)
        return host + streamName;
    switch (publishType) {
        case mediaprobe::RVH_PUBLISH_HLS:
            return QStringLiteral("http://%1:%2/%3.m3u8")
                .arg(host)
                .arg(ports->GetHttpPort())
                .arg(streamName);
        case mediaprobe::RVH_PUBLISH_RTSP: {
            const QString path = sourceKind == mediaprobe::FILE_ITEM_LOCAL_FILE ? "vod/"
                                 : sourceKind == mediaprobe::FILE_ITEM_NET_STREAM ||
                                         sourceKind == mediaprobe::FILE_ITEM_DESKTOP
                                     ? "live/"
                                     : "";
            return QStringLiteral("rtsp://%1:%2/%3%4")
                .arg(host)
                .arg(ports->GetRtspPort())
                .arg(path, streamName);
        }
        case mediaprobe::RVH_PUBLISH_RTMP:
            // Players that need an application in the URL (GStreamer's RTMP sources) get one;
            // the server still serves the bare name too.
            return QStringLiteral("rtmp://%1:%2/live/%3")
                .arg(host)
                .arg(ports->GetRtmpPort())
                .arg(streamName);
        default:
            return host + streamName;
    }
}
