// Test helper: a temporary settings file of the device layer, optionally made the one the layer
// reads (through PAMIRO_SETTINGS) for as long as it lives.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace pamiro_test {

class SettingsFile {
public:
    explicit SettingsFile(const std::string& text)
    {
        char name[] = "/tmp/pamiro_settings_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        m_path = name;
        std::ofstream(m_path) << text;
    }
    ~SettingsFile()
    {
        if (m_active) {
            unsetenv("PAMIRO_SETTINGS");
        }
        unlink(m_path.c_str());
    }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const std::string& Path() const { return m_path; }
    bool Activate()
    {
        m_active = setenv("PAMIRO_SETTINGS", m_path.c_str(), 1) == 0;
        return m_active;
    }

private:
    std::string m_path;
    bool m_active = false;
};

}  // namespace pamiro_test
