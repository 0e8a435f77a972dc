/*
 * Maps an RTSP status code to its phrase, using the same table search as HTTP but a table of its
 * own. The two cannot be merged, because some codes are worded differently: 302 is "Moved
 * Temporarily" here and "Found" for HTTP, and 505 names the protocol.
 */
#include "codec/RVH_RtspReasons.h"

#include "codec/RVH_ReasonTable.h"

namespace pelliton {

namespace {
// Codes from 451 to 462, as well as 250 and 551, are missing from the HTTP table, while 206 and
// 416, for example, exist only there.
const RVH_Reason kReasons[] = {
    {100, "Continue"},
    {200, "OK"},
    {201, "Created"},
    {250, "Low On Storage Space"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    // The header limit is the one of the HTTP decoder that RTSP shares (RFC 6585 5).
    {431, "Request Header Fields Too Large"},
    {451, "Parameter Not Understood"},
    {452, "Conference Not Found"},
    {453, "Not Enough Bandwidth"},
    {454, "Session Not Found"},
    {455, "Method Not Valid In This State"},
    {456, "Header Field Not Valid For Resource"},
    {457, "Invalid Range"},
    {458, "Parameter Is Read-Only"},
    {459, "Aggregate Operation Not Allowed"},
    {460, "Only Aggregate Operation Allowed"},
    {461, "Unsupported Transport"},
    {462, "Destination Unreachable"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "RTSP Version not supported"},
    {551, "Option not supported"},
};
}  // namespace

const char* RVH_RtspReason(int status)
{
    // An unlisted code such as 206 gives an empty string rather than null, so the result can be
    // put into text without a check.
    return RVH_FindReason(kReasons, status, "");
}

}  // namespace pelliton
