// Where a display region's picture comes from and the size it is converted to. The region shows
// a rectangle of the turned picture (all of it when none is chosen) at the size its surface
// shows it; converting only the decoded pixels under that rectangle straight to that size, and
// turning the small result, costs far less than converting the whole picture and scaling it
// down afterwards.
#pragma once

#include <cstdint>

#include <QRect>
#include <QSize>
#include <QTransform>

#include "port/PortSettings.h"

namespace kinetra {

struct RegionGeometry {
    QRect part;       // the pixels shown, in the turned picture
    QRect source;     // the same pixels in the decoded picture
    QSize converted;  // the size `source` is converted to, before the turn

    // `cut` is the region's chosen rectangle (null or not enabled: the whole picture); a
    // `display` size that is empty keeps the part's own size.
    static RegionGeometry Of(QSize picture, int32_t angle, const RegionSetting* cut, QSize display);
    // The turn of a region's picture by its angle.
    static QTransform Turn(int32_t angle);

    bool Scaled() const { return converted != source.size(); }
    bool operator==(const RegionGeometry& other) const
    {
        return part == other.part && source == other.source && converted == other.converted;
    }
};

}  // namespace kinetra
