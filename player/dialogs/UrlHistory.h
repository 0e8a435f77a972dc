// The open-URL dialog's URL history rules: newest first, at most 30 entries, and a password never
// shown in the clear. Plain functions, any thread.
#pragma once

#include <vector>

#include <QString>

namespace urlhistory {

constexpr size_t kMaxEntries = 30;

// Puts `url` at the head, removing equal entries (case-sensitive), and keeps the first 30.
void Accept(std::vector<QString>& history, const QString& url);

// `url` with the password of its user information left out ("rtsp://user@host/..."); other text
// unchanged.
QString ForDisplay(const QString& url);

}  // namespace urlhistory
