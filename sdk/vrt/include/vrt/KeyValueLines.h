// The layers' plain settings files: "key = value" lines, '#' starting a comment line.
#pragma once

#include <istream>
#include <map>
#include <string>

namespace vrt {

// Keys and values with surrounding blanks removed; lines without '=' are passed over; a key given
// twice keeps its last value.
std::map<std::string, std::string> ReadKeyValueLines(std::istream& in);

}  // namespace vrt
