/*
 * Reads the settings text into a DeviceSettings and builds stream URLs from it. Load picks the
 * file, LoadFile reads it whole, and Parse starts from the defaults and overwrites only the fields
 * whose values it accepts.
 */
#include "device/DeviceSettings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Pamiro.h"
#include "vrt/KeyValueLines.h"
#include "vrt/ProgramFolder.h"

namespace pamiro {
namespace {

void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that itself holds the key is not
    // expanded again without end.
    for (auto at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
}

}  // namespace

DeviceSettings DeviceSettings::Load()
{
    const char* named = std::getenv("PAMIRO_SETTINGS");
    return LoadFile(named != nullptr && *named != '\0' ? named
                                                       : vrt::ProgramFolder() + "/pamiro.conf");
}

DeviceSettings DeviceSettings::LoadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

DeviceSettings DeviceSettings::Parse(const std::string& text)
{
    DeviceSettings settings;
    std::istringstream in(text);
    for (const auto& [key, value] : vrt::ReadKeyValueLines(in)) {
        // StreamUrl puts the path straight after the host and port, so a value without a leading
        // slash is ignored.
        if (key == "url_path" && !value.empty() && value[0] == '/') {
            settings.urlPath = value;
        } else if (key == "answer_timeout_ms") {
            const long ms = std::strtol(value.c_str(), nullptr, 10);
            // A value out of range is ignored, not clamped: 50 leaves the default 5000 in place.
            // Text that does not start with a number reads as 0 and is dropped the same way.
            if (ms >= 100 && ms <= 600000) {
                settings.answerTimeoutMs = static_cast<int>(ms);
            }
        } else if (key == "default_user") {
            settings.defaultUser = value;
        } else if (key == "default_password") {
            settings.defaultPassword = value;
        }
    }
    return settings;
}

std::string DeviceSettings::StreamUrl(const std::string& hostPort, int channel, int linkMode) const
{
    if (linkMode != PAMIRO_LINK_MAIN && linkMode != PAMIRO_LINK_SUB) {
        return {};
    }
    std::string path = urlPath;
    ReplaceAll(path, "{channel}", std::to_string(channel));
    ReplaceAll(path, "{stream}", linkMode == PAMIRO_LINK_MAIN ? "main" : "sub");
    return "rtsp://" + hostPort + path;
}

}  // namespace pamiro
