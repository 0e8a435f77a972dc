/*
 * Asks FFmpeg's MPEG-TS demuxer to scan all PMTs.
 */
#include "media/LaterProgramMaps.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace media {

void ReadEveryProgramMap(AVDictionary** options)
{
    // Flags 0 overwrite an earlier value.
    av_dict_set(options, "scan_all_pmts", "1", 0);
}

}  // namespace media
