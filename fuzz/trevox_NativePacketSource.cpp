// The conversion layer's reader of the native block stream ("TOV") over a whole file.
#include "TrevoxFileInput.h"
#include "input/NativePacketSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadWholeFile<trevox::NativePacketSource>(data, size, SYSTEM_NATIVE);
    return 0;
}
