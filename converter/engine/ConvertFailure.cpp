#include "ConvertFailure.h"

#include "LanguageTables.h"
#include "Trevox.h"

namespace {

struct ReasonOfCode {
    uint32_t code;
    const char* key;
};

const ReasonOfCode kReasons[] = {
    {TVX_ERR_WRONG_KEY, "FMT_ErrWrongKey"},
    {TVX_ERR_NEED_KEY, "FMT_ErrNeedKey"},
    {TVX_ERR_WRITE, "FMT_ErrDiskFull"},
    {TVX_ERR_OPEN_TARGET, "FMT_ErrOutputNotWritable"},
    {TVX_ERR_OPEN_SOURCE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_READ, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_DECODE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_UNSUPPORTED_SOURCE, "FMT_ErrSourceUnreadable"},
};

}  // namespace

QString ConvertFailureReason(uint32_t code)
{
    for (const ReasonOfCode& reason : kReasons) {
        if (reason.code == code) {
            return GetLanguageText(QString::fromLatin1(reason.key));
        }
    }
    return {};
}

QString ConvertErrorText(uint32_t code)
{
    const QString error = GetLanguageText(QStringLiteral("FMT_ConvertError"));
    const QString reason = ConvertFailureReason(code);
    return reason.isEmpty() ? error : error + QLatin1Char(' ') + reason;
}
