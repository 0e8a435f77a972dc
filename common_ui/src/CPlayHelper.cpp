// CPlayHelper: recorder times and texts.
#include "CPlayHelper.h"

#include <cmath>
#include <cstring>

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QTimeZone>

#include "RecorderTime.h"

namespace {

constexpr uint64_t kMsPerSecond = 1000;
constexpr uint64_t kMsPerMinute = 60 * kMsPerSecond;

// Recorder times have no zone; UTC arithmetic keeps every day 24 hours long.
QDateTime ToDateTime(const KNTR4_SYSTEM_TIME& t)
{
    return QDateTime(QDate(t.dwYear, t.dwMon, t.dwDay), QTime(t.dwHour, t.dwMin, t.dwSec, t.dwMs),
                     QTimeZone::utc());
}

bool ValidPair(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b)
{
    return CPlayHelper::IsSystemTimeValid(a) && CPlayHelper::IsSystemTimeValid(b);
}

}  // namespace

// The braces fill the fields in the order year, month, day, hour, minute, second, millisecond, so
// the struct must keep that order. For example, 86461005 becomes 1970-01-02 00:01:01.005.
void pendula::StampToSystemTime(uint64_t stamp, KNTR4_SYSTEM_TIME* out)
{
    const QDateTime dt =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(stamp), QTimeZone::utc());
    *out = {dt.date().year(),   dt.date().month(),  dt.date().day(), dt.time().hour(),
            dt.time().minute(), dt.time().second(), dt.time().msec()};
}

// The lower year bound keeps stamps from being negative when they are cast to unsigned. The date
// check knows leap years: 2023-02-29 fails, 2024-02-29 passes.
bool CPlayHelper::IsSystemTimeValid(const KNTR4_SYSTEM_TIME* time)
{
    return time != nullptr && time->dwYear >= 1970 && time->dwYear <= 9999 &&
           QDate::isValid(time->dwYear, time->dwMon, time->dwDay) &&
           QTime::isValid(time->dwHour, time->dwMin, time->dwSec, time->dwMs);
}

// Milliseconds since 1970-01-01 UTC. An invalid time gives 0, which is also the stamp of that
// first moment.
uint64_t CPlayHelper::GetGlobalTimeStamp(const KNTR4_SYSTEM_TIME* time)
{
    if (!IsSystemTimeValid(time))
        return 0;
    return static_cast<uint64_t>(ToDateTime(*time).toMSecsSinceEpoch());
}

// An invalid time on either side gives false, so false alone does not prove that b is the earlier
// one.
bool CPlayHelper::IsOneTimeEarly(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b)
{
    return ValidPair(a, b) && GetGlobalTimeStamp(a) < GetGlobalTimeStamp(b);
}

// The order test keeps the unsigned subtraction from wrapping: a reversed, equal or invalid pair
// gives 0.
uint64_t CPlayHelper::GetTimeSpanMS(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b)
{
    return IsOneTimeEarly(a, b) ? GetGlobalTimeStamp(b) - GetGlobalTimeStamp(a) : 0;
}

uint64_t CPlayHelper::GetTimeSpan_Second(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b)
{
    return GetTimeSpanMS(a, b) / kMsPerSecond;
}

// Counts changes of date, not spans of 24 hours: 23:59 to 00:01 the next day is 1, while 00:00 to
// 23:59 of one day is 0.
int CPlayHelper::GetTimeSpan_Day(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b)
{
    if (!ValidPair(a, b))
        return 0;
    const qint64 days =
        QDate(a->dwYear, a->dwMon, a->dwDay).daysTo(QDate(b->dwYear, b->dwMon, b->dwDay));
    return days > 0 ? static_cast<int>(days) : 0;
}

bool CPlayHelper::AddGlobalTime(KNTR4_SYSTEM_TIME* time, int gradeType)
{
    if (gradeType != RULER_GRADE_MINUTE || !IsSystemTimeValid(time))
        return false;
    // Adding to the stamp carries into the hour, day and year: 2023-12-31 23:59:30 becomes
    // 2024-01-01 00:00:30.
    pendula::StampToSystemTime(GetGlobalTimeStamp(time) + kMsPerMinute, time);
    return true;
}

bool CPlayHelper::GetGlobalTimeByPrecent(double fraction, KNTR4_SYSTEM_TIME* out,
                                         const KNTR4_SYSTEM_TIME* begin,
                                         const KNTR4_SYSTEM_TIME* end)
{
    // The range test is negated as a whole so that a NaN fraction is refused too.
    if (out == nullptr || !ValidPair(begin, end) || !(fraction >= 0.0 && fraction <= 1.0))
        return false;
    const uint64_t first = GetGlobalTimeStamp(begin);
    const uint64_t last = GetGlobalTimeStamp(end);
    if (last < first)
        return false;
    // Over one hour, 3600000 ms, a fraction of 0.25 gives 900000 ms, a quarter past the begin.
    // Both ends are already held as stamps, so out may point to begin or end.
    const double offset = std::llround(fraction * static_cast<double>(last - first));
    pendula::StampToSystemTime(first + static_cast<uint64_t>(offset), out);
    return true;
}

bool CPlayHelper::GetPrecentByGlobalTime(const KNTR4_SYSTEM_TIME* time, double& fraction,
                                         const KNTR4_SYSTEM_TIME* begin,
                                         const KNTR4_SYSTEM_TIME* end)
{
    if (!ValidPair(begin, end) || !IsSystemTimeValid(time))
        return false;
    const uint64_t first = GetGlobalTimeStamp(begin);
    const uint64_t last = GetGlobalTimeStamp(end);
    const uint64_t at = GetGlobalTimeStamp(time);
    // An empty range is refused because the division below would be by zero. The caller's fraction
    // is left as it was on failure.
    if (last <= first || at < first || at > last)
        return false;
    fraction = static_cast<double>(at - first) / static_cast<double>(last - first);
    return true;
}

// The bytes written are UTF-8. Text that does not fit together with its terminator is refused, not
// cut: "é" takes two bytes and needs a buffer of three.
bool CPlayHelper::UnicodeToAscii(const QString& text, char* buffer, int bufferSize)
{
    const QByteArray bytes = text.toUtf8();
    if (buffer == nullptr || bufferSize <= 0 || bytes.size() >= bufferSize)
        return false;
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    return true;
}

bool CPlayHelper::AsciiToUnicode(const char* text, QString& out)
{
    if (text == nullptr)
        return false;
    out = QString::fromUtf8(text);
    if (out.size() > kMaxTextCharacters) {
        // Never end between the halves of a surrogate pair.
        int cut = kMaxTextCharacters;
        if (out.at(cut - 1).isHighSurrogate())
            --cut;
        out.truncate(cut);
    }
    return true;
}

bool CPlayHelper::SetTextLabelElidedText(QLabel* label, QString text)
{
    if (label == nullptr)
        return false;
    // The text is cut for the label's present width, and the label keeps just the shortened form;
    // after a resize the full text has to be passed again.
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, label->width()));
    return true;
}
