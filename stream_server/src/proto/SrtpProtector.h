// SRTP (RFC 3711, AES_CM_128_HMAC_SHA1_80) for one encrypting client track, keyed by the track's
// key block and its SSRC; libsrtp2 derives the session keys and keeps the replay and key-usage
// state. One sender at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Pelliton.h"

struct srtp_ctx_t_;

namespace pelliton {

class SrtpProtector {
public:
    // The room a protected packet needs after its payload.
    static constexpr std::size_t kMaxTrailer = 16;

    SrtpProtector() = default;
    ~SrtpProtector();
    SrtpProtector(const SrtpProtector&) = delete;
    SrtpProtector& operator=(const SrtpProtector&) = delete;

    // Whether the block names the one suite offered: AES-128 counter mode with HMAC-SHA1.
    static bool Supports(const SrtpKeyBlock& block);
    // libsrtp's one-time start runs its self-tests, hundreds of milliseconds: a publish that
    // offers SRTP pays it on the host's thread, so no SETUP stalls the reactor with it. Once per
    // process; later calls return at once.
    static void PrepareLibrary();
    // False when the block's suite is not supported or libsrtp refuses it.
    bool Init(const SrtpKeyBlock& block);
    // Protects the packet in place (it must carry the block's SSRC); false when it cannot be
    // protected (too short, replayed index, key-usage limit), and it must then not be sent.
    bool Protect(std::vector<uint8_t>& packet);

private:
    srtp_ctx_t_* m_session = nullptr;
};

// An encrypting track's own copy of a packet in `out`: the track's SSRC written in, then
// protected. False when the track must not get it: a clear-only payload, or protection failed.
bool ProtectedCopy(SrtpProtector& srtp, uint32_t ssrc, const uint8_t* packet, std::size_t size,
                   std::vector<uint8_t>& out);

}  // namespace pelliton
