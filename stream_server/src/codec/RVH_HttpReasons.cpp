/*
 * Maps an HTTP status code to its phrase by a linear search of a fixed table.
 * RVH_HttpResponse::setStatus takes its phrase from here.
 */
#include "codec/RVH_HttpReasons.h"

#include "codec/RVH_ReasonTable.h"

namespace pelliton {

namespace {
// The search takes the row count from the array's type, so adding a row needs no other change.
// Rows may stand in any order, but if a code appeared twice the first row would win.
const RVH_Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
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
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version Not Supported"},
};
}  // namespace

const char* RVH_HttpReasonPhrase(int code)
{
    // The result points to a string literal, so it stays valid for the whole run and must not be
    // freed.
    return RVH_FindReason(kReasons, code, "Unknown");
}

}  // namespace pelliton
