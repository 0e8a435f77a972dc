/*
 * Writes one debug line per failed call; LogLayerFailure reads the port's last error and leaves
 * the formatting to LogLayerError.
 */
#include "LayerFailureLog.h"

#include <QDebug>
#include <QString>

#include "Kinetra.h"

void LogLayerFailure(int32_t port, const char* call)
{
    LogLayerError(Kntr4_GetLastError(port), call);
}

void LogLayerError(uint32_t error, const char* call)
{
    qDebug().noquote() << QString::asprintf("%s Fail GetLastError()=%u", call, error);
}
