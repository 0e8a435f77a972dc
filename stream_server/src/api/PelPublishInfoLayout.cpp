// The records of the C interface keep the field order of their 32-bit form with native pointers;
// these checks hold the x86-64 layout that hosts compile against.
#include <cstddef>

#include "Pelliton.h"

static_assert(offsetof(PelPublishInfo, formatType) == 0);
static_assert(offsetof(PelPublishInfo, headerLength) == 4);
static_assert(offsetof(PelPublishInfo, header) == 8);
static_assert(offsetof(PelPublishInfo, nameBufferLength) == 16);
static_assert(offsetof(PelPublishInfo, name) == 24);
static_assert(sizeof(PelPublishInfo) == 32);

static_assert(sizeof(HlsPublishParam) == 8);
static_assert(offsetof(SrtpKeyBlock, key) == 36);
static_assert(sizeof(SrtpKeyBlock) == 292);
static_assert(offsetof(RtspMediaDesc, videoCodec) == 20);
static_assert(offsetof(RtspMediaDesc, videoPayloadType) == 24);
static_assert(offsetof(RtspMediaDesc, sps) == 32);
static_assert(offsetof(RtspMediaDesc, spsLength) == 40);
static_assert(offsetof(RtspMediaDesc, pps) == 48);
static_assert(offsetof(RtspMediaDesc, ppsLength) == 56);
static_assert(offsetof(RtspMediaDesc, audioCodec) == 60);
static_assert(offsetof(RtspMediaDesc, audioPayloadType) == 64);
static_assert(offsetof(RtspMediaDesc, audioSampleRate) == 72);
static_assert(offsetof(RtspMediaDesc, audioConfig) == 80);
static_assert(offsetof(RtspMediaDesc, videoKey) == 92);
static_assert(offsetof(RtspMediaDesc, audioKey) == 384);
static_assert(sizeof(RtspMediaDesc) == 976);
