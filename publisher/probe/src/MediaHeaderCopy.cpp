/*
 * Overwrites the result's system format, codecs and audio parameters from the header and leaves
 * its other fields, such as videoExtra and privateCodec, untouched.
 */
#include "MediaHeaderCopy.h"

namespace mediaprobe {

void CopyMediaHeader(const MediaHeader& header, ProbeResult& result)
{
    result.systemFormat = header.systemFormat;
    result.videoCodec = header.videoCodec;
    result.audioCodec = header.audioCodec;
    result.audioChannels = header.audioChannels;
    result.audioBitsPerSample = header.audioBitsPerSample;
    result.audioSampleRate = header.audioSampleRate;
    result.audioBitRate = header.audioBitRate;
}

}  // namespace mediaprobe
