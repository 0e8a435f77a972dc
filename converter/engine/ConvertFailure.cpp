#include "ConvertFailure.h"

#include <iterator>

#include "LanguageTables.h"
#include "Trevox.h"

namespace {

const FailureReasonKey kReasons[] = {
    {TVX_ERR_WRONG_KEY, "FMT_ErrWrongKey"},
    {TVX_ERR_NEED_KEY, "FMT_ErrNeedKey"},
    {TVX_ERR_WRITE, "FMT_ErrDiskFull"},
    {TVX_ERR_OPEN_TARGET, "FMT_ErrOutputNotWritable"},
    {TVX_ERR_OPEN_SOURCE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_READ, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_DECODE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_UNSUPPORTED_SOURCE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_STALLED, "FMT_ErrNoData"},
};

}  // namespace

QString LookUpFailureReason(uint32_t code, const FailureReasonKey* table, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == code) {
            return GetLanguageText(QString::fromLatin1(table[i].key));
        }
    }
    return {};
}

QString ConvertFailureReason(uint32_t code)
{
    return LookUpFailureReason(code, kReasons, std::size(kReasons));
}

QString ConvertErrorText(uint32_t code)
{
    const QString error = GetLanguageText(QStringLiteral("FMT_ConvertError"));
    const QString reason = ConvertFailureReason(code);
    return reason.isEmpty() ? error : error + QLatin1Char(' ') + reason;
}
