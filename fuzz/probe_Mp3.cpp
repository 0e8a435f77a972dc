// MPEG audio frames after an ID3v2 tag, scanned through a small window so that it moves often.
#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr) {
        uint8_t window[64];
        MediaDetail detail{};
        DetectMp3File(file.get(), &detail, window, sizeof window);
    }
    return 0;
}
