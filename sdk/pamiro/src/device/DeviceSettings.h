// The layer's settings, read from a small "key = value" file: where a channel's stream lies on the
// device, how long the device may take to answer, and the login a form offers by default. The file
// is the one named by the environment variable PAMIRO_SETTINGS, else "pamiro.conf" beside the
// program. A missing file or key keeps the default below; credentials have no default in code.
#pragma once

#include <string>

namespace pamiro {

struct DeviceSettings {
    // The path of a channel's stream: "{channel}" becomes the channel number, "{stream}" "main"
    // or "sub" by the link mode.
    std::string urlPath = "/ch{channel}/{stream}";
    int answerTimeoutMs = 5000;  // bound of every request to the device
    std::string defaultUser;
    std::string defaultPassword;

    // The settings of this process, read again on every call.
    static DeviceSettings Load();
    // The settings in `path`; defaults for what it does not hold.
    static DeviceSettings LoadFile(const std::string& path);
    // The settings in the text of such a file.
    static DeviceSettings Parse(const std::string& text);

    // The stream URL of a channel; empty for a link mode other than main or sub.
    std::string StreamUrl(const std::string& hostPort, int channel, int linkMode) const;
};

}  // namespace pamiro
