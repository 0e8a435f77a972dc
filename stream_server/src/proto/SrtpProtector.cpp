/*
 * Turns clear RTP packets into SRTP ones for a single track through libsrtp2. Init has to succeed
 * first, since it builds the session from the key block and Protect refuses without one.
 * ProtectedCopy leaves the source packet as it was: it copies it, writes the track's SSRC into the
 * copy and hands that to Protect.
 */
#include "proto/SrtpProtector.h"

#include <srtp2/srtp.h>

#include <mutex>

namespace pelliton {

namespace {
constexpr int kKeyAndSaltBytes = 30;
}  // namespace

void SrtpProtector::PrepareLibrary()
{
    // The host may have initialised the library itself; then this call reports so, and
    // srtp_create still works.
    static std::once_flag once;
    std::call_once(once, [] { srtp_init(); });
}

SrtpProtector::~SrtpProtector()
{
    if (m_session != nullptr)
        srtp_dealloc(m_session);
}

bool SrtpProtector::Supports(const SrtpKeyBlock& block)
{
    return block.cipherType == 1 && block.authType == 3 && block.ssrcKind == 1;
}

bool SrtpProtector::Init(const SrtpKeyBlock& block)
{
    if (!Supports(block))
        return false;
    PrepareLibrary();
    srtp_policy_t policy{};
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    // Services as the block asks: bit 0 confidentiality, bit 1 authentication.
    const int services = static_cast<int>(block.services & 3u);
    policy.rtp.sec_serv = static_cast<srtp_sec_serv_t>(services);
    policy.rtcp.sec_serv = policy.rtp.sec_serv;
    policy.ssrc.type = ssrc_specific;
    policy.ssrc.value = block.ssrc;
    uint8_t key[kKeyAndSaltBytes];
    std::copy(block.key, block.key + kKeyAndSaltBytes, key);
    policy.key = key;
    policy.window_size = 128;
    const bool ok = srtp_create(&m_session, &policy) == srtp_err_status_ok;
    std::fill(key, key + kKeyAndSaltBytes, 0);
    if (!ok)
        m_session = nullptr;
    return ok;
}

bool SrtpProtector::Protect(std::vector<uint8_t>& packet)
{
    if (m_session == nullptr || packet.size() < 12)
        return false;
    int length = static_cast<int>(packet.size());
    // libsrtp writes the authentication tag behind the payload, so the room must be there before
    // the call. With authentication on, a 1212-byte packet grows to 1228, gets a 10-byte tag and
    // is cut back to 1222.
    packet.resize(packet.size() + kMaxTrailer);
    const bool ok = srtp_protect(m_session, packet.data(), &length) == srtp_err_status_ok;
    packet.resize(ok ? static_cast<std::size_t>(length) : 0);
    return ok;
}

bool ProtectedCopy(SrtpProtector& srtp, uint32_t ssrc, const uint8_t* packet, std::size_t size,
                   std::vector<uint8_t>& out)
{
    // A client that chose SRTP never receives clear RTP.
    constexpr int kUnprotectedPayloadType = 112;
    // The mask takes the marker bit off: 0xF0 is payload type 112 with the marker set.
    if (size < 12 || (packet[1] & 0x7f) == kUnprotectedPayloadType)
        return false;
    out.assign(packet, packet + size);
    // The SSRC sits in bytes 8 to 11 in network order: 0x11223344 becomes 11 22 33 44. It goes in
    // before Protect because the keystream and the tag depend on it.
    for (std::size_t i = 0; i < 4; ++i)
        out[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    return srtp.Protect(out);
}

}  // namespace pelliton
