/* The device layer's C interface: log into a recorder or camera, pull a channel's live stream and
 * read a channel's configuration, all over RTSP. A live stream reaches the data callback as one
 * header block (the 40-byte media header, type PAMIRO_DATA_HEADER) followed by program stream
 * blocks (type PAMIRO_DATA_STREAM), or is shown on a video surface by the playback layer.
 * Every call is safe from any thread. Calls that fail set the code that PAMIRO_GetLastError
 * returns on the same thread. No data callback runs once PAMIRO_StopRealPlay, or the
 * PAMIRO_Logout or PAMIRO_Cleanup that ends the stream, has returned. Compiles as C. */
#ifndef PAMIRO_H
#define PAMIRO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PAMIRO_API __attribute__((visibility("default")))
#else
#define PAMIRO_API
#endif

/* ---- codes ------------------------------------------------------------------------------- */

#define PAMIRO_ERR_NONE 0
#define PAMIRO_ERR_NOT_INIT 1     /* PAMIRO_Init has not been called (or was cleaned up) */
#define PAMIRO_ERR_PARAM 2        /* an argument is null, out of range or malformed */
#define PAMIRO_ERR_HANDLE 3       /* no such user id or real-play handle */
#define PAMIRO_ERR_CONNECT 4      /* the device cannot be reached */
#define PAMIRO_ERR_PASSWORD 5     /* the device refused the user name or password */
#define PAMIRO_ERR_TIMEOUT 6      /* the device did not answer in time */
#define PAMIRO_ERR_DEVICE 7       /* the device answered with an error status */
#define PAMIRO_ERR_NO_STREAM 8    /* the channel offers no stream this layer can deliver */
#define PAMIRO_ERR_BUFFER_SMALL 9 /* the caller's buffer is smaller than the record */
#define PAMIRO_ERR_NO_CONFIG 10   /* the device does not tell this configuration */
#define PAMIRO_ERR_UNSUPPORTED 11 /* an unknown configuration command */
#define PAMIRO_ERR_PLAYBACK 12    /* the playback layer could not show the stream */
#define PAMIRO_ERR_INTERNAL 13    /* out of memory or threads */
#define PAMIRO_ERR_CANCELLED 14   /* another thread cancelled the login or the stream's opening */
#define PAMIRO_ERR_TRANSPORT 15   /* the device sends RTP over neither TCP nor UDP */

/* Data types of the real-play callback. */
#define PAMIRO_DATA_HEADER 1 /* the 40-byte media header; always the first block */
#define PAMIRO_DATA_STREAM 2 /* program stream bytes, each block starting with a pack header */

/* Link modes (stream types) of a real play. */
#define PAMIRO_LINK_MAIN 0
#define PAMIRO_LINK_SUB 1

/* PAMIRO_GetDVRConfig commands and the sizes of their records. */
#define PAMIRO_GET_RESOLUTION_CFG 1040
#define PAMIRO_RESOLUTION_CFG_SIZE 116
#define PAMIRO_RESOLUTION_CODE_OFFSET 5 /* one byte: the resolution code */
#define PAMIRO_GET_VIDEO_STANDARD_CFG 1002
#define PAMIRO_VIDEO_STANDARD_CFG_SIZE 7752
#define PAMIRO_VIDEO_STANDARD_OFFSET 36 /* int32: 1 for 480-line, 2 for 576-line sizes */

/* ---- records ----------------------------------------------------------------------------- */

/* What a real play pulls and where it is shown. */
typedef struct PAMIRO_CLIENT_INFO {
    int32_t lChannel;   /* the device's channel number */
    int32_t lLinkMode;  /* PAMIRO_LINK_MAIN or PAMIRO_LINK_SUB */
    void* hPlayWnd;     /* a media::VideoSurface* to show the stream on, or null */
    char* sMultiCastIP; /* not used; may be null or "" */
} PAMIRO_CLIENT_INFO;

/* Zero-filled by a successful login: the layer tells nothing more through it. */
typedef struct PAMIRO_DEVICE_INFO {
    uint8_t byData[54];
} PAMIRO_DEVICE_INFO;

/* cb(real-play handle, data type, data, length, user): on the layer's own thread; the data is
 * valid only during the call. */
typedef void (*PAMIRO_REALDATA_CB)(int32_t lRealHandle, uint32_t dwDataType, const uint8_t* pBuffer,
                                   uint32_t dwBufSize, void* pUser);

/* ---- calls ------------------------------------------------------------------------------- */

/* Reference-counted: every Init needs one Cleanup; the last Cleanup ends every stream and login.
 * Both return non-zero for success. */
PAMIRO_API int PAMIRO_Init(void);
PAMIRO_API int PAMIRO_Cleanup(void);
PAMIRO_API uint32_t PAMIRO_GetLastError(void);

/* Logs in by one authenticated exchange with the device (Digest whenever the device offers it).
 * Returns the user id (0 or more) or -1. The password is kept in memory for the streams of this
 * login only, and never written anywhere. */
PAMIRO_API int32_t PAMIRO_Login(const char* sDVRIP, uint16_t wDVRPort, const char* sUserName,
                                const char* sPassword, PAMIRO_DEVICE_INFO* lpDeviceInfo);
/* Cancels a PAMIRO_Login that another thread runs with this device-information record: its
 * connection closes and it returns -1 with PAMIRO_ERR_CANCELLED at once. A login that is about to
 * run with the record ends so as soon as it starts; call this only while such a call is under way
 * (from just before it starts until it returns). Non-zero for success. */
PAMIRO_API int PAMIRO_CancelLogin(const PAMIRO_DEVICE_INFO* lpDeviceInfo);
/* Ends the login and every real play started through it, also one whose PAMIRO_RealPlay_V30 is
 * still opening the stream (that call then returns -1 at once). Non-zero for success. */
PAMIRO_API int PAMIRO_Logout(int32_t lUserID);

/* Pulls a channel's live stream. Returns the real-play handle (0 or more) once the device plays,
 * or -1. With a callback, the header block and then the stream blocks reach it; with a surface in
 * the client information, the stream is shown there. bBlocked is not used. */
PAMIRO_API int32_t PAMIRO_RealPlay_V30(int32_t lUserID, const PAMIRO_CLIENT_INFO* lpClientInfo,
                                       PAMIRO_REALDATA_CB fRealDataCallBack, void* pUser,
                                       int32_t bBlocked);
/* Stops the stream; no callback of it runs once this returns. Non-zero for success. */
PAMIRO_API int PAMIRO_StopRealPlay(int32_t lRealHandle);

/* Reads a channel's configuration record, zero-filled but for the fields named above, from the
 * picture size of the channel's main stream. Non-zero for success, 0 for failure. */
PAMIRO_API int PAMIRO_GetDVRConfig(int32_t lUserID, uint32_t dwCommand, int32_t lChannel,
                                   void* lpOutBuffer, uint32_t dwOutBufferSize,
                                   uint32_t* lpBytesReturned);

/* The default user name and password that the layer's settings ship with, for a form to offer.
 * Empty texts when the settings name none. Non-zero for success; 0 when a buffer is null or too
 * small. */
PAMIRO_API int PAMIRO_GetDefaultLogin(char* sUserName, uint32_t dwUserNameSize, char* sPassword,
                                      uint32_t dwPasswordSize);

#ifdef __cplusplus
}
#endif

#endif /* PAMIRO_H */
