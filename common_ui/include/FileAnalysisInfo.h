// What CPlayHelper::AnalyzeFileInfo tells about a media file. The first three fields are the
// codes the file-information window names:
//   container 0 none, 1 block stream, 2 PS, 3 TS, 4 RTP, 5 MP4/3GPP (other containers: their
//   media-header code, which has no name there);
//   video 0 none, 1 H.264, 2 MPEG-2, 3 MPEG-4, 4 MJPEG, 5 H.265;
//   audio 0 none, 0x2000 MPEG, 0x2001 AAC, 0x3000 AMR, 0x7001 PCM, 0x7110 G.711 mu-law,
//   0x7111 G.711 A-law, 0x7221 G.722, 0x7260 G.726.
#pragma once

#include <cstdint>

struct _FA_FILE_INFO_ {
    int32_t nSystemFormat = 0;
    int32_t nVideoCodec = 0;
    int32_t nAudioCodec = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nFrameRate = 0;   // whole frames per second, 0 when unknown
    int64_t nDurationMs = 0;  // 0 when unknown
};
