/*
 * Registers the task records with Qt's meta-type system and fills their fixed text fields.
 */
#include "ConvertTaskRecords.h"

#include <cstring>

void RegisterTaskRecordTypes()
{
    qRegisterMetaType<ITEM_INFO>("ITEM_INFO");
    qRegisterMetaType<STREAM_ITEM_INFO>("STREAM_ITEM_INFO");
}

bool CopyRecordText(char* field, std::size_t size, const QByteArray& text)
{
    std::memset(field, 0, size);
    // An equal length fails too, as the terminating zero needs a byte: szSecretKey takes 31 bytes,
    // not 32.
    if (size == 0 || static_cast<std::size_t>(text.size()) >= size) {
        return false;
    }
    std::memcpy(field, text.constData(), static_cast<std::size_t>(text.size()));
    return true;
}
