// Test helper: writes what the converter writes for each of its program stream, transport stream
// and TOV targets, H.264 without sound and with G.711 A-law, from one source, into a folder:
// converted_<ps|ts|tov>_<none|alaw>.<ps|ts|mp4>.
#include <cstdint>
#include <iostream>
#include <string>

#include "ConvertKit.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_converted_recordings SOURCE FOLDER\n";
        return 2;
    }
    struct Container {
        const char* name;
        const char* extension;
        int32_t sysFormat;
    };
    // The converter's target format codes and the layer's codec codes.
    const Container containers[] = {{"ps", ".ps", 2}, {"ts", ".ts", 3}, {"tov", ".mp4", 1}};
    struct Sound {
        const char* name;
        int32_t code;
    };
    const Sound sounds[] = {{"none", 0}, {"alaw", 0x7111}};
    constexpr int32_t kH264 = 0x100;
    for (const Container& container : containers) {
        for (const Sound& sound : sounds) {
            const std::string out = std::string(argv[2]) + "/converted_" + container.name + "_" +
                                    sound.name + container.extension;
            const int32_t result = convertkit::Convert(
                argv[1], out, convertkit::Target(container.sysFormat, kH264, sound.code));
            if (result != 0) {
                std::cerr << "make_converted_recordings: " << out << ": " << result << "\n";
                return 1;
            }
        }
    }
    return 0;
}
