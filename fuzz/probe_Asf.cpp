// ASF header objects read from a file.
#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr) {
        MediaDetail detail{};
        DetectAsfFile(file.get(), &detail);
    }
    return 0;
}
