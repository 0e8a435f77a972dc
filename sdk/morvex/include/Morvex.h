/* Morvex, the stream transform: takes a stream described by a 40-byte media header (MPEG-2 program
 * stream or transport stream, told from the first bytes when the header names no system format;
 * single RTP packets; or the recorders' block stream with H.264 pictures, whose sound is left out)
 * and repackages it as MPEG-2 transport stream chunks (one per frame, key frames marked as cut
 * points) or as RTP packets of a fixed maximum size. Output reaches the registered callback on the
 * transform's own thread or inside MORVEX_InputData or MORVEX_Stop; MORVEX_Stop first hands on
 * every frame of the input before it (waiting a few seconds at most), and no callback runs after
 * MORVEX_Stop or MORVEX_Release returns. A stream other than RTP whose clock goes back (a
 * recording fed again from its start) goes on at the output's pace, and its pictures go out again
 * from the first key picture after the jump. H.264 pictures that a program stream leaves unstamped
 * get their presentation times from their picture order counts; RTP input names presentation
 * times only, and decoding times are made to lag them. RTCP sender reports pushed among RTP input
 * (the SR alone, matched to a track by its SSRC) put the tracks on one time line by the sender's
 * wall clock; until both tracks have one, each track starts where its first packet arrived. A
 * live source (reserved[MORVEX_PARAM_LIVE] 1), RTP or a program or transport stream, is placed
 * at the pace its frames arrive: its frames keep their stamps within 3 s of their arrival, and a
 * clock that crawls, races, stands still or leaps beyond that is followed no further.
 *
 * RTP audio, by the header's audio codec: G.711 mu-law/A-law as payload types 0/8 (8000 Hz), MPEG
 * audio as 14 (RFC 2250, 90000 Hz), G.722.1 as 97 (RFC 5577, 16000 Hz, whole frames of the
 * header's bit rate, 24000 or 32000, and 32000 when it names none), AAC as 97 (RFC 3640 AAC-hbr,
 * the header's sample rate). Other audio is left out and the video goes alone; the transport
 * stream target carries AAC and MPEG audio. */
#ifndef MORVEX_H
#define MORVEX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results: 0 is success. */
#define MORVEX_OK 0
#define MORVEX_E_HANDLE ((int32_t)0x80000010u)   /* null or unknown handle */
#define MORVEX_E_PARAM ((int32_t)0x80000011u)    /* null pointer, bad header or target */
#define MORVEX_E_STATE ((int32_t)0x80000012u)    /* not started, or already started */
#define MORVEX_E_FORMAT ((int32_t)0x80000013u)   /* input format or codec not carried */
#define MORVEX_E_OVERFLOW ((int32_t)0x80000014u) /* input arrives faster than it is read */
#define MORVEX_E_SYSTEM ((int32_t)0x80000015u)   /* the media engine failed */
/* Input taken that yields nothing by itself (the media header fed again); harmless. */
#define MORVEX_E_NO_OUTPUT ((int32_t)0x800000FFu)

/* Target types. */
#define MORVEX_TARGET_RTP 4
#define MORVEX_TARGET_TS 9

/* Packet types of the output. */
#define MORVEX_PACKET_HEADER 1 /* the 40-byte media header of the output, always first */
#define MORVEX_PACKET_VIDEO 2
#define MORVEX_PACKET_AUDIO 3
/* RTP target: u32 video PT, u32 audio PT, u32 L1, SPS, u32 L2, PPS, u32 L3, the sound's
 * configuration (AAC: its AudioSpecificConfig; L3 0 while unknown and for other sound). */
#define MORVEX_PACKET_PARAMS 5

/* Frame types. */
#define MORVEX_FRAME_OTHER 1
#define MORVEX_FRAME_KEY 3

typedef struct MorvexCreateParam {
    const void* header;   /* the stream's media header; copied */
    int32_t headerLength; /* 40 */
    int32_t targetType;   /* MORVEX_TARGET_RTP or MORVEX_TARGET_TS */
    int32_t packetSize;   /* RTP target: the largest packet in bytes (RTP header included) */
    /* RTP target: 1 keeps each AAC frame's ADTS header in the payload, for a consumer that makes a
     * transport stream of the packets again; 0 sends raw frames as RFC 3640 has them. */
    int32_t aacWithAdts;
    /* 0 but for reserved[MORVEX_PARAM_LIVE]. */
    int32_t reserved[4];
} MorvexCreateParam;

/* reserved[MORVEX_PARAM_LIVE] is 1 for a live source (a camera): its frames lie within 3 s of
 * where their arrival puts them, whatever its clock claims. 0 for a recording, which may be fed
 * faster than real time and keeps its stamps. */
#define MORVEX_PARAM_LIVE 0

/* One output packet; valid during the callback only. */
typedef struct MorvexDetailData {
    const uint8_t* data;
    uint32_t length;
    uint16_t packetType; /* MORVEX_PACKET_* */
    uint16_t frameType;  /* MORVEX_FRAME_KEY for every packet of a key frame */
    uint32_t timeStamp;  /* milliseconds from the first frame, growing with the stream: when the
                          * frame is decoded */
    /* milliseconds from timeStamp to when the frame is shown: a picture decoded ahead of the
     * pictures shown before it (B pictures follow it) is shown that much later; 0 for sound */
    uint32_t presentationDelay;
    uint16_t frameStart; /* 1 on the first packet of a frame, else 0 */
    uint16_t reserved2;
} MorvexDetailData;

typedef int (*MorvexDetailDataCallBack)(MorvexDetailData* data, void* user);

int32_t MORVEX_Create(void** handle, const MorvexCreateParam* param);
int32_t MORVEX_RegisterDetailDataCallBack(void* handle, MorvexDetailDataCallBack callback,
                                          void* user);
int32_t MORVEX_Start(void* handle, int32_t reserved1, int32_t reserved2);
/* Stream bytes in any chunking (RTP input: one whole packet per call); dataType is not used. */
int32_t MORVEX_InputData(void* handle, int32_t dataType, const void* data, int32_t length);
int32_t MORVEX_Stop(void* handle);
int32_t MORVEX_Release(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* MORVEX_H */
