// The plug-in's log lines: "<[line] - Class::Method> <text>" through Kesmo, tag "RTSPC" (or "RVL"
// where the host's stream layer reads them). Levels: 2 progress, 3 dropped data, 4 cut data,
// 5 failure. Callers mask credentials before a URL reaches a line.
#pragma once

#include "Kesmo.h"

#define GORVIK_LOG_TAG(level, tag, func, fmt, ...) \
    Kesmo_Write(level, tag, "<[%d] - %s> <" fmt ">", __LINE__, func, ##__VA_ARGS__)
#define GORVIK_LOG(level, func, fmt, ...) GORVIK_LOG_TAG(level, "RTSPC", func, fmt, ##__VA_ARGS__)
