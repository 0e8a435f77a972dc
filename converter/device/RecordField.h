// The text of a task record's fixed-size field up to its first zero: a field filled to its end
// (a record from elsewhere) is still read within its bounds. Any thread.
#pragma once

#include <cstddef>
#include <cstring>

#include <QByteArray>

template <std::size_t N>
QByteArray RecordField(const char (&field)[N])
{
    return QByteArray(field, static_cast<int>(strnlen(field, N)));
}
