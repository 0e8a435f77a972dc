// Why a conversion failed, as the user reads it: the conversion layer's failure code mapped to a
// reason the user can act on (a key, the disk, the source, the output folder).
#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>

// A failure code of a layer and the language key of its reason.
struct FailureReasonKey {
    uint32_t code;
    const char* key;
};

// The text of `code`'s reason in a table of `count` entries; empty when the table has none.
QString LookUpFailureReason(uint32_t code, const FailureReasonKey* table, size_t count);

// The reason's text in the current language; empty for a code that names no such reason.
QString ConvertFailureReason(uint32_t code);
// "Converting error." followed by the reason, when there is one.
QString ConvertErrorText(uint32_t code);
