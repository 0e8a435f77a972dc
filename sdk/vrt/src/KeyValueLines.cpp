/*
 * Reads lines of the form key=value from a stream into a map, splitting each at its first equals
 * sign and trimming both halves.
 */
#include "vrt/KeyValueLines.h"

namespace vrt {
namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::map<std::string, std::string> ReadKeyValueLines(std::istream& in)
{
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        // A key that comes twice keeps its last value; "a = b=c" stores "b=c" under "a".
        values[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    return values;
}

}  // namespace vrt
