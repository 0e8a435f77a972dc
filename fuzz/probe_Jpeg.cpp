// JPEG markers up to the baseline frame header.
#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr) {
        MediaDetail detail{};
        DetectJpegFile(file.get(), &detail, GetProbeBuffer(), PROBE_BUFFER_SIZE);
    }
    return 0;
}
