// Dates of the Date header: RFC 1123 form in GMT with English names whatever the locale.
#pragma once

#include <ctime>
#include <string>

namespace pelliton {

// For example "Mon, 14 Dec 2026 00:30:00 GMT". The text stays valid on this thread until the next
// call.
const std::string& RVH_HttpDate(time_t when);

}  // namespace pelliton
