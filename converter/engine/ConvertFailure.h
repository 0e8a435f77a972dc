// Why a conversion failed, as the user reads it: the conversion layer's failure code mapped to a
// reason the user can act on (a key, the disk, the source, the output folder).
#pragma once

#include <cstdint>

#include <QString>

// The reason's text in the current language; empty for a code that names no such reason.
QString ConvertFailureReason(uint32_t code);
// "Converting error." followed by the reason, when there is one.
QString ConvertErrorText(uint32_t code);
