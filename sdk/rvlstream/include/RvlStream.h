// The stream vocabulary shared by the stream-client layer and the RTSP client plug-in: the parameter
// block a host owns, transport modes, data and message callbacks, data kinds, result codes, and the
// plug-in's stream interface and export signatures. A binary contract between separately built
// modules: field order is fixed and every offset is checked below.
#pragma once

#include <cstddef>
#include <cstdint>

// Data kinds handed to a data callback.
enum RvlDataType : int32_t {
    RVL_DATA_SDP = 0,         // session description text, NUL-terminated; length without the NUL
    RVL_DATA_VIDEO = 1,       // one whole RTP packet of a non-audio subsession
    RVL_DATA_AUDIO = 2,       // one whole RTP packet of an audio subsession
    RVL_DATA_MULTIPLEX = 3,   // multiplexed system-stream bytes
    // An RTCP sender report (RFC 3550 6.4.1, the 28-byte SR alone, no report blocks) of the
    // subsession whose RTP packets carry its SSRC: how that track's RTP time reads on the sender's
    // wall clock, which lines the tracks up. A host that does not line them up ignores it.
    RVL_DATA_SENDER_REPORT = 4,
    RVL_DATA_CODECINFO = 9,   // three u16: system format, video codec, audio codec
    RVL_DATA_MEDIAINFO = 11,  // a 40-byte media header
};

// Message kinds handed to a message callback: 1 and 2 mean the stream has closed; 3 says, before
// the first data, that the data comes ahead of its time rather than at its own pace (a playlist's
// segments arrive whole, a finished playlist's as fast as the network gives them); 16 is the RTSP
// plug-in's reason for a failed open, for the stream-client layer alone.
enum RvlMsgType : int32_t {
    RVL_MSG_STREAM_END = 1,
    STREAM_CLOSE = 2,
    RVL_MSG_UNPACED = 3,
    GORVIK_MSG_OPEN_FAILED = 16,
};

// Why the RTSP plug-in's session ended, the text of its message RVL_MSG_STREAM_END: the server
// announced the end (RTCP BYE on every medium, which is also how RTSP 1.0 tells the end of the
// played range), or the connection to it closed or failed with the session still running. A host
// that reads no text sees one end as before.
#define GORVIK_END_BYE "bye"
#define GORVIK_END_RANGE "range end"
#define GORVIK_END_CONNECTION_CLOSED "connection closed"

// Why the RTSP plug-in's open failed, the text of its message GORVIK_MSG_OPEN_FAILED, sent on the
// thread of Open just before Open returns its failure code, when the plug-in knows more than the
// code says: nothing listens on the server's port, the host name does not resolve, or the server
// knows no such stream (RTSP 404). A host that does not know the message ignores it.
#define GORVIK_OPEN_REFUSED "refused"
#define GORVIK_OPEN_UNKNOWN_HOST "unknown host"
#define GORVIK_OPEN_NOT_FOUND "not found"

// Transport of RTP: 0 interleaved on the RTSP connection, 1 UDP, 2 the host's HTTP mode (set up
// like 0; the tunnel itself is chosen by a nonzero tunnel port), 3 only after a fallback from 2
// (set up like 1).
enum TransmitMode : uint32_t {
    TRANSMIT_TCP = 0,
    TRANSMIT_UDP = 1,
    TRANSMIT_HTTP = 2,
    TRANSMIT_HTTP_FALLBACK_UDP = 3,
};

// Result codes of the plug-in's exports and stream operations; 0 is success.
enum GorvikError : int32_t {
    GORVIK_OK = 0,
    GORVIK_ERR_NOT_SUPPORTED = static_cast<int32_t>(0x80000002u),
    GORVIK_ERR_BAD_PARAMETER = static_cast<int32_t>(0x80000003u),
    GORVIK_ERR_TIMEOUT = static_cast<int32_t>(0x80000004u),
    GORVIK_ERR_CONNECT = static_cast<int32_t>(0x80000005u),
    GORVIK_ERR_NOT_AUTHORISED = static_cast<int32_t>(0x80000006u),
    GORVIK_ERR_OTHER = static_cast<int32_t>(0x80000007u),
    GORVIK_ERR_CREATE = static_cast<int32_t>(0x80000008u),
    GORVIK_ERR_RUNTIME_INIT = static_cast<int32_t>(0x80000009u),
    GORVIK_ERR_WRONG_STATE = static_cast<int32_t>(0x80000100u),
};

// The data pointer is valid only during the call.
typedef void (*RvlDataCallback)(int32_t id, int32_t dataType, void* data, int32_t length,
                                void* user);
// The text is NUL-terminated and valid only during the call.
typedef void (*RvlMsgCallback)(int32_t id, int32_t msgType, char* text, int32_t length,
                               void* user);

// The parameter block: owned by the host, kept at one address while a stream object uses it. The
// reserved areas belong to the host; the plug-in never touches them.
struct StreamParam {
    int32_t nId;               // the host's stream id, first argument of every callback
    int32_t nClosed;           // nonzero while not open
    uint8_t reserved08[12];
    int32_t nTimeout;          // per-request time-out during open, ms
    uint32_t uMode;            // a TransmitMode; written back after a transport fallback
    int32_t nTunnelPort;       // HTTP tunnel port, 0 = no tunnel
    int32_t tvLastData[2];     // wall-clock seconds and microseconds of the last media packet
    RvlDataCallback pfnData;   // required
    RvlMsgCallback pfnMsg;     // optional
    void* pDataUser;           // required, non-null
    void* pMsgUser;            // a message is sent only when non-null
    uint8_t reserved48[16];
    char* szAppName;           // for the User-Agent text; may be null
    uint8_t reserved60[4];
    char* szUrl;               // writable: credentials are cut out in place on open
    uint8_t reserved70[12];
    float fScale;              // play scale; the server's answer after PLAY
    double dStart;             // play range start, s; the server's answer after PLAY
    double dEnd;               // play range end, s; the server's answer after PLAY
};

static_assert(offsetof(StreamParam, nTimeout) == 0x14);
static_assert(offsetof(StreamParam, uMode) == 0x18);
static_assert(offsetof(StreamParam, nTunnelPort) == 0x1C);
static_assert(offsetof(StreamParam, tvLastData) == 0x20);
static_assert(offsetof(StreamParam, pfnData) == 0x28);
static_assert(offsetof(StreamParam, pfnMsg) == 0x30);
static_assert(offsetof(StreamParam, pDataUser) == 0x38);
static_assert(offsetof(StreamParam, pMsgUser) == 0x40);
static_assert(offsetof(StreamParam, szAppName) == 0x58);
static_assert(offsetof(StreamParam, szUrl) == 0x68);
static_assert(offsetof(StreamParam, fScale) == 0x7C);
static_assert(offsetof(StreamParam, dStart) == 0x80);
static_assert(offsetof(StreamParam, dEnd) == 0x88);

// The stream a host holds; also the handle of the plug-in's C interface. Operations are called from
// one host thread at a time.
class INetStream {
public:
    explicit INetStream(StreamParam* param) : m_pParam(param) {}
    virtual ~INetStream() = default;
    virtual int32_t Open() = 0;
    virtual int32_t Close() = 0;
    // Kind 0: `value` points to a float play scale.
    virtual int32_t SetParam(void* /*value*/, int32_t /*kind*/) { return GORVIK_ERR_NOT_SUPPORTED; }

protected:
    StreamParam* m_pParam;
};

// The plug-in's exports, as a host resolves them by name.
typedef int32_t (*PFN_MODULE_Init)();
typedef int32_t (*PFN_MODULE_UnInit)();
typedef int32_t (*PFN_MODULE_Create)(StreamParam* param, INetStream** stream);
typedef int32_t (*PFN_MODULE_Destroy)(INetStream* stream);
