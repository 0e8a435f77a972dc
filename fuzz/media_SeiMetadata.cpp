// The metadata SEI reader over arbitrary NAL units (first byte picks the codec), and the
// decryptor over the same bytes taken as an access unit.
#include <vector>

#include "media/rec/SeiMetadata.h"
#include "media/rec/SliceDecryptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const media::NalCodec codec = data[0] & 1 ? media::NalCodec::H265 : media::NalCodec::H264;
    media::RecordingMetadata metadata;
    media::ReadMetadataSei(codec, data + 1, size - 1, metadata);
    media::ReadAccessUnitMetadata(codec, data + 1, size - 1, metadata);
    // Only descriptors of cheap derivations: the fuzzer looks for faults, not slow keys.
    if (metadata.encryption && metadata.encryption->iterations > 16)
        return 0;
    media::SliceDecryptor decryptor(codec, {'k', 'e', 'y'});
    std::vector<uint8_t> out;
    decryptor.DecryptAccessUnit(data + 1, size - 1, out);
    return 0;
}
