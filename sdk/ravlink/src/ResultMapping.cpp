/*
 * Folds the results of FFmpeg and the RTSP plug-in into the codes the host sees; a failure with no
 * case of its own becomes RVL_ERR_CONNECT.
 */
#include "ResultMapping.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

#include "Ravlink.h"
#include "RvlStream.h"

namespace ravlink {

int32_t RvlErrorFromAv(int avError, bool timedOut)
{
    // Tested before the flag, so an open that succeeded just as its deadline passed still counts
    // as a success.
    if (avError >= 0)
        return RVL_OK;
    // FFmpeg reports a call stopped by its interrupt callback as AVERROR_EXIT, which the switch
    // below would turn into RVL_ERR_CONNECT, so the flag has to decide first.
    if (timedOut || avError == AVERROR(ETIMEDOUT))
        return RVL_ERR_TIMEOUT;
    switch (avError) {
        case AVERROR_HTTP_UNAUTHORIZED:
        case AVERROR_HTTP_FORBIDDEN:
            return RVL_ERR_AUTHENTICATION;
        case AVERROR_PROTOCOL_NOT_FOUND:
            return RVL_ERR_PROTOCOL_NOT_SUPPORTED;
        case AVERROR(ECONNREFUSED):
            return RVL_ERR_REFUSED;
        case AVERROR_HTTP_NOT_FOUND:
            return RVL_ERR_NOT_FOUND;
        case AVERROR_INVALIDDATA:
            return RVL_ERR_NOT_A_STREAM;
        default:
            return RVL_ERR_CONNECT;
    }
}

int32_t RvlErrorFromGorvik(int32_t result)
{
    switch (result) {
        case GORVIK_OK:
            return RVL_OK;
        case GORVIK_ERR_TIMEOUT:
            return RVL_ERR_TIMEOUT;
        case GORVIK_ERR_NOT_AUTHORISED:
            return RVL_ERR_AUTHENTICATION;
        case GORVIK_ERR_NOT_SUPPORTED:
            return RVL_ERR_PROTOCOL_NOT_SUPPORTED;
        case GORVIK_ERR_RUNTIME_INIT:
            return RVL_ERR_PLUGIN_LOAD;
        default:
            return RVL_ERR_CONNECT;
    }
}

int32_t RvlErrorFromGorvikOpen(int32_t result, const std::string& reason)
{
    if (result == GORVIK_OK)
        return RVL_OK;
    // The reason is compared before the code because it is finer: a timeout result with the
    // refused reason gives RVL_ERR_REFUSED. A reason that matches none of these leaves the
    // decision to the code.
    if (reason == GORVIK_OPEN_REFUSED)
        return RVL_ERR_REFUSED;
    if (reason == GORVIK_OPEN_UNKNOWN_HOST || reason == GORVIK_OPEN_NOT_FOUND)
        return RVL_ERR_NOT_FOUND;
    return RvlErrorFromGorvik(result);
}

}  // namespace ravlink
