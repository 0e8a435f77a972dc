/*
 * Turns the layer's last failure into one line of text in the current language. LastLayerFailure
 * collects the code and the cause, ConvertFailureReason finds the reason through a key table, and
 * ConvertErrorText joins general message, reason and cause with spaces. The lookup takes its table
 * as a parameter, so it is not tied to the codes listed here.
 */
#include "ConvertFailure.h"

#include <array>
#include <iterator>

#include "LanguageTables.h"
#include "Trevox.h"
#include "TrevoxEnd.h"

namespace {

// Codes may share a key: failing to open, read or support the source gives the same text.
const FailureReasonKey kReasons[] = {
    {TVX_ERR_WRONG_KEY, "FMT_ErrWrongKey"},
    {TVX_ERR_NEED_KEY, "FMT_ErrNeedKey"},
    {TVX_ERR_WRITE, "FMT_ErrWrite"},
    {TVX_ERR_MUX, "FMT_ErrMux"},
    {TVX_ERR_OPEN_TARGET, "FMT_ErrOutputNotWritable"},
    {TVX_ERR_OPEN_SOURCE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_READ, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_DECODE, "FMT_ErrDamaged"},
    {TVX_ERR_ENCODE, "FMT_ErrEncode"},
    {TVX_ERR_MEMORY, "FMT_ErrMemory"},
    {TVX_ERR_UNSUPPORTED_SOURCE, "FMT_ErrSourceUnreadable"},
    {TVX_ERR_STALLED, "FMT_ErrNoData"},
};

constexpr int kCauseBytes = 256;

}  // namespace

LayerFailure LastLayerFailure()
{
    LayerFailure failure;
    failure.code = TVX_GetLastError();
    // Zero-filled, so the cause is an empty string if the layer writes nothing.
    std::array<char, kCauseBytes> cause{};
    TVX_GetLastErrorCause(cause.data(), static_cast<int32_t>(cause.size()));
    failure.cause = QString::fromUtf8(cause.data());
    return failure;
}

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
    const QString reason = LookUpFailureReason(code, kReasons, std::size(kReasons));
    // Code 0 gets no reason, or it would be told as a refusal numbered 0x00000000. Other unlisted
    // codes are padded to eight hex digits, 0x21 as 0x00000021.
    if (!reason.isEmpty() || code == 0) {
        return reason;
    }
    // A refusal of the task's settings or state (a target the layer cannot write, a handle it
    // lost) is still told, by its code.
    return GetLanguageText(QStringLiteral("FMT_ErrRefused"))
        .arg(QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0')));
}

QString ConvertErrorText(const LayerFailure& failure)
{
    QString text = GetLanguageText(QStringLiteral("FMT_ConvertError"));
    const QString reason = ConvertFailureReason(failure.code);
    if (!reason.isEmpty()) {
        text += QLatin1Char(' ') + reason;
    }
    if (!failure.cause.isEmpty()) {
        text += QLatin1Char(' ') + GetLanguageText(QStringLiteral("FMT_Cause")).arg(failure.cause);
    }
    return text;
}
