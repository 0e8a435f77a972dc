/*
 * Keeps the history's order and size, and strips passwords from URLs for display.
 */
#include "UrlHistory.h"

#include <algorithm>

namespace urlhistory {

void Accept(std::vector<QString>& history, const QString& url)
{
    history.erase(std::remove(history.begin(), history.end(), url), history.end());
    history.insert(history.begin(), url);
    if (history.size() > kMaxEntries)
        history.resize(kMaxEntries);
}

QString ForDisplay(const QString& url)
{
    const int schemeEnd = url.indexOf("://");
    if (schemeEnd < 0)
        return url;
    const int authorityStart = schemeEnd + 3;
    int authorityEnd = url.indexOf('/', authorityStart);
    if (authorityEnd < 0)
        authorityEnd = url.size();
    const int at = url.lastIndexOf('@', authorityEnd - 1);
    if (at < authorityStart)
        return url;
    const int colon = url.indexOf(':', authorityStart);
    if (colon < 0 || colon > at)
        return url;
    return url.left(colon) + url.mid(at);
}

}  // namespace urlhistory
