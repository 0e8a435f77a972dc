// One accepted connection. Its loop's thread owns it and its flags and lists; the connection's own
// task (start, work, error, time-out, close) uses its handler, request and channel on a "work"
// thread while the running flag keeps the loop from starting another task for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/ConnectionOutput.h"
#include "net/RVH_Handler.h"
#include "net/RVH_IOChannel.h"
#include "net/RVH_IoEvent.h"
#include "net/RVH_Message.h"
#include "net/RVH_Request.h"
#include "net/RVH_SessionId.h"
#include "util/RVH_Buffer.h"

namespace pelliton {

class RVH_IocpMsgQueue;

enum RVH_SessionStatus {
    RVH_STATUS_NORMAL = 0,
    RVH_STATUS_EXIT_AFTER_RESPONSE = 1,
    RVH_STATUS_EXIT_WHEN_WRITTEN = 2,
};

class RVH_Session {
public:
    RVH_Session(RVH_SessionId id, int socket, RVH_IocpMsgQueue* loop);
    // Closes the socket when no task did, and drops this connection from the messages it holds.
    virtual ~RVH_Session();
    RVH_Session(const RVH_Session&) = delete;
    RVH_Session& operator=(const RVH_Session&) = delete;

    // Closes the socket once; sends what is queued in the kernel before the FIN.
    void closeSocket();

    RVH_SessionId m_id;
    int m_socket;
    RVH_IocpMsgQueue* m_loop;
    std::unique_ptr<RVH_Handler> m_handler;
    std::unique_ptr<RVH_IOChannel> m_channel;
    RVH_Buffer m_input;
    RVH_Request m_request;
    // What waits to be sent, at what it holds in memory (see RVH_Message::cost).
    ConnectionOutput<RVH_Message*> m_output;
    // Its kernel send buffer is the one for media (it has taken some that others send).
    bool m_mediaSendBuffer = false;
    // Its replies wait past their bound: its next requests are neither read nor decoded until
    // they are sent.
    bool m_readPaused = false;
    int m_status = RVH_STATUS_NORMAL;
    bool m_running = false;
    // The start step is queued for the loop thread and has not run yet.
    bool m_startOnLoop = false;
    bool m_reading = false;
    bool m_writing = false;
    // What the last readiness report said and no read or send has contradicted since.
    bool m_readReady = false;
    bool m_writeReady = true;
    // The peer's end of stream (or an error) has been reported; reading goes on until it shows.
    bool m_peerClosed = false;
    int m_totalRead = 0;
    int m_totalWritten = 0;
    RVH_IoEvent m_readEvent;
    RVH_IoEvent m_writeEvent;
    // What its kernel held for the peer at half the write's deadline (-1: unknown), once looked.
    int64_t m_kernelUnsent = -1;
    bool m_kernelSampled = false;
    // Armed while the connection awaits the rest of a request.
    RVH_IoEvent m_requestEvent;
    // A whole request has arrived on this connection, the last one at this time of the loop's
    // clock (milliseconds).
    bool m_hadRequest = false;
    int64_t m_lastRequestMillis = 0;
    // The peer's IPv4 address (network order), counted on the listener while the connection lives.
    uint32_t m_peerAddress = 0;
    bool m_peerCounted = false;
    // The server had no room for it: its first request gets the protocol's busy answer.
    bool m_refused = false;
    // How the connection ends (close, error or time-out), for its last task.
    int m_endKind = 0;
    bool m_handlerClosed = false;
    // The statistics of the closing log line, taken on the loop thread.
    std::string m_closeStats;
};

}  // namespace pelliton
