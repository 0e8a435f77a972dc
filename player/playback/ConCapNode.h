// One queued picture of continuous capture: the frame's record with its own copy of the pixels, the
// wanted file, the picture type (0 BMP, 1 JPEG) and the window that took it. The copy is the node's
// alone, so nothing the producer does later changes a queued picture.
#pragma once

#include <QByteArray>
#include <QString>

#include "Kinetra.h"

struct ConCapNode {
    DisplayFrameInfo stFrame{};  // pBuf points into `frame`
    QByteArray frame;
    QString strPath;
    int nPicType = 0;
    int nWndIndex = 0;

    ConCapNode() = default;
    ConCapNode(const ConCapNode&) = delete;
    ConCapNode& operator=(const ConCapNode&) = delete;
};
