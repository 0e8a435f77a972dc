// ISO base media: the box walk of a file and the scan of a buffer.
#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeResult fromBuffer{};
    DetectMp4Buffer(data, size, &fromBuffer);

    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr) {
        ProbeResult result{};
        MediaDetail detail{};
        DetectMp4File(file.get(), &result, &detail);
        ProbeResult withoutDetail{};
        DetectMp4File(file.get(), &withoutDetail, nullptr);
    }
    return 0;
}
