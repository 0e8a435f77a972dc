/*
 * Turns a session's device error code into text through a table. Only when that yields nothing and
 * the wait for the header timed out does it use the text for a device that sent no data.
 */
#include "DeviceFailure.h"

#include <iterator>

#include <QString>

#include "ConvertFailure.h"
#include "DeviceStreamSession.h"
#include "LanguageTables.h"
#include "Pamiro.h"

namespace {

// The device and no-stream codes deliberately share one text.
const FailureReasonKey kReasons[] = {
    {PAMIRO_ERR_CONNECT, "FMT_ErrDeviceUnreachable"},
    {PAMIRO_ERR_PASSWORD, "FMT_ErrDevicePassword"},
    {PAMIRO_ERR_TIMEOUT, "FMT_ErrDeviceNoAnswer"},
    {PAMIRO_ERR_DEVICE, "FMT_ErrDeviceNoStream"},
    {PAMIRO_ERR_NO_STREAM, "FMT_ErrDeviceNoStream"},
    {PAMIRO_ERR_TRANSPORT, "FMT_ErrDeviceTransport"},
};

}  // namespace

QString DeviceFailureReason(const DeviceStreamSession& session)
{
    const QString reason =
        LookUpFailureReason(session.DeviceErrorCode(), kReasons, std::size(kReasons));
    if (!reason.isEmpty() || !session.HeaderTimedOut()) {
        return reason;
    }
    return GetLanguageText(QStringLiteral("FMT_ErrDeviceNoData"));
}
