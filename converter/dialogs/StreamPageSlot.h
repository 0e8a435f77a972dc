// The device-stream page as the wizard sees it: a widget it shows as its first step in mode 2,
// the page's Next check and the stream task record the page fills.
#pragma once

#include <QWidget>
#include <functional>

#include "ConvertTaskRecords.h"

struct StreamPageSlot {
    QWidget* page = nullptr;  // built; the wizard takes it over
    std::function<bool()> check;
    std::function<void(STREAM_ITEM_INFO*)> fill;
};
