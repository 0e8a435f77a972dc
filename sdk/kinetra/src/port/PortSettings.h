// What a port's caller sets for its pictures and its protected media, changed from any thread and
// read by the port's play thread as it goes: the secret key. Each change bumps a version, so the
// play thread notices a new value without comparing it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace kinetra {

struct SecretKey {
    std::vector<uint8_t> bytes;  // empty: no key given
    uint64_t version = 0;
};

class PortSettings {
public:
    // Back to a fresh port's settings.
    void Reset();

    void SetKey(std::vector<uint8_t> bytes);
    SecretKey Key() const;

private:
    mutable std::mutex m_mutex;
    SecretKey m_key;
};

}  // namespace kinetra
