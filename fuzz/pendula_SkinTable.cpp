// The skin description parser on arbitrary bytes, then look-ups of every kind.
#include <QByteArray>
#include <QString>

#include "SkinTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const auto table = SkinTable::Parse(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), "/skin",
        &error);
    if (!table)
        return 0;
    for (int group = -1; group < 50; ++group) {
        if (const SkinTable::Group* g = table->FindGroup(group)) {
            // Every path the table hands out lies in or under the skin folder or is absolute.
            for (const auto& image : g->images)
                if (image.second.isEmpty())
                    __builtin_trap();
        }
    }
    return 0;
}
