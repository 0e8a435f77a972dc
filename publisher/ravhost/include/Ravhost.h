/* Ravhost, the publisher's stream server: one server per process that serves each publish point
 * over HLS (HTTP), RTSP and RTMP on three ports. The host creates a publish point per stream,
 * describes it, starts it and pushes the RTP packets of its stream transform into it.
 * Every call returns 0 on success (RVH_CreatePublish: a non-null handle) or one of the codes
 * below. Calls may come from several threads at once; a publish may be stopped or destroyed on
 * one thread while another thread pushes into it. */
#ifndef RAVHOST_H
#define RAVHOST_H

#include <stddef.h>
#include <stdint.h>

#include "Pelliton.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RVH_OK 0
#define RVH_E_PARAM ((int32_t)0x80000001u)   /* null, malformed or out-of-range argument */
#define RVH_E_STATE ((int32_t)0x80000002u)   /* not created, already created, not started */
#define RVH_E_HANDLE ((int32_t)0x80000003u)  /* null or unknown publish handle */
#define RVH_E_PORT ((int32_t)0x80000004u)    /* a port is taken or cannot be listened on */
#define RVH_E_NAME ((int32_t)0x80000005u)    /* the publish name is in use or not allowed */
#define RVH_E_FULL ((int32_t)0x80000006u)    /* no room for another publish point */
#define RVH_E_SYSTEM ((int32_t)0x80000007u)  /* the system refused (threads, memory) */
#define RVH_E_PUBLISH ((int32_t)0x80000008u) /* the publish refused the data or request */

/* Publish types; also the bits of RVH_Create's type mask. */
typedef enum RvhPublishType {
    RVH_PUBLISH_HLS = 1,
    RVH_PUBLISH_RTSP = 2,
    RVH_PUBLISH_RTMP = 8
} RvhPublishType;

/* The server's ports and address (120 bytes, no pointers). */
typedef struct RvhServerConfig {
    int32_t httpPort; /* HLS; 0 lets the system pick one */
    int32_t rtspPort;
    int32_t reserved0;
    int32_t rtmpPort;
    /* The IPv4 address the three servers listen on, in network byte order; 0 listens on every
     * interface, which is what peers on the network expect of a publisher. */
    uint32_t bindAddress;
    uint8_t reserved[100];
} RvhServerConfig;

/* One publish point as RVH_CreatePublish takes it (native pointers). */
typedef struct RvhPublishInfo {
    int32_t publishType;  /* an RvhPublishType */
    int32_t formatType;   /* 0 */
    int32_t headerLength; /* 40 */
    const void* header;   /* the stream's 40-byte media header (RTP, as the transform reports it) */
    int32_t nameLength;   /* bytes of the name, without a terminating zero */
    /* HLS: "<stream>.m3u8"; RTSP and RTMP: "<stream>". 1 to 127 bytes without '/', '\\', '?',
     * '#', '%', blanks or control bytes. RTSP clients find the point at /vod/<stream> and
     * /live/<stream>, RTMP clients at rtmp://host:port/live/<stream> (any application, or
     * none: rtmp://host:port/<stream>). */
    const char* name;
} RvhPublishInfo;

/* The description of a publish point, by its type. */
typedef struct RvhPublishParam {
    int32_t type; /* the publish's RvhPublishType */
    int32_t reserved;
    union {
        HlsPublishParam hls; /* HLS */
        RtspMediaDesc rtsp;  /* RTSP: the parameter sets are copied during the call */
        /* RTMP: the codecs come from the media header; AAC's AudioSpecificConfig (zero while
         * unknown) goes in the sequence header of its raw frames. */
        struct {
            uint8_t audioConfig[2];
            uint8_t reserved[950];
        } rtmp;
    } body;
} RvhPublishParam;

typedef void* RVH_PUBLISH;

/* typeMask: any of the publish-type bits. Checks that each port is free; listens at RVH_Start. */
int32_t RVH_Create(int32_t typeMask, RvhServerConfig config);
/* maxConnections: the most connections each protocol's listener admits (0 or less: 256). */
int32_t RVH_Start(int32_t maxConnections);
/* Stops serving, stops every publish point and ends its clients at once: RTSP players get their
 * BYE and are not waited for, also those of a point that a stop or destroy on another thread is
 * ending. Harmless when not running.
 * After RVH_Start the publish points take data again once RVH_StartPublish restarts them. */
int32_t RVH_Stop(void);
/* Stops when running and frees the server and every publish point; harmless the second time. */
int32_t RVH_Destroy(void);

/* Null on failure. The header and name are copied. */
RVH_PUBLISH RVH_CreatePublish(const RvhPublishInfo* info);
int32_t RVH_SetPublishParam(RVH_PUBLISH publish, const RvhPublishParam* param);
int32_t RVH_StartPublish(RVH_PUBLISH publish);
/* One whole RTP packet of the stream (dataType 0). */
int32_t RVH_InputData(RVH_PUBLISH publish, int32_t dataType, const void* data, int32_t length);
int32_t RVH_StopPublish(RVH_PUBLISH publish);
int32_t RVH_DestroyPublish(RVH_PUBLISH publish);

#ifdef __cplusplus
}
#endif

#endif /* RAVHOST_H */
