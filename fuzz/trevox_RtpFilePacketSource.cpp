// The conversion layer's reader of the RTP file over a whole file.
#include "TrevoxFileInput.h"
#include "input/RtpFilePacketSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadWholeFile<trevox::RtpFilePacketSource>(data, size, SYSTEM_RTP);
    return 0;
}
