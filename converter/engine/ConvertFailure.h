// Why a conversion failed, as the user reads it: the conversion layer's failure code mapped to a
// reason the user can act on (a key, the disk, the source, the output folder), with the cause the
// layer's libraries gave in their own words.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>

// A failure code of a layer and the language key of its reason.
struct FailureReasonKey {
    uint32_t code;
    const char* key;
};

// A failure of the conversion layer: its code and its libraries' words for the cause.
struct LayerFailure {
    uint32_t code = 0;
    QString cause;  // empty when the layer has none
};

// The calling thread's last failure of the conversion layer.
LayerFailure LastLayerFailure();

// The text of `code`'s reason in a table of `count` entries; empty when the table has none.
QString LookUpFailureReason(uint32_t code, const FailureReasonKey* table, size_t count);

// The reason's text in the current language; a code the converter has no reason for is named by
// its number.
QString ConvertFailureReason(uint32_t code);
// "Converting error." followed by the reason and the cause, when there is one.
QString ConvertErrorText(const LayerFailure& failure);
