// The process's sound: every port whose sound is on ("share" mode) is mixed into one output at
// 48 kHz stereo, each with its volume and extra amplification. The output is a QAudioSink on its
// own thread, opened when a port first turns its sound on; without a Qt application or a sound
// device the mix is dropped, so sound on means silence rather than an error. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "Kinetra.h"
#include "decode/AudioDecoder.h"
#include "sound/SoundSink.h"

struct SwrContext;

namespace kinetra {

class SoundOutput;

class SoundMixer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    static SoundMixer& Instance();

    void Enable(int32_t port, bool on);
    void SetVolume(int32_t port, uint16_t volume);
    // 0 to 100 % above full volume.
    void SetAmplification(int32_t port, int percent);
    // A port's decoded sound; dropped unless its sound is on.
    void Push(int32_t port, const AudioBlock& block);
    // Forgets the port's settings and queued sound (the port was freed).
    void Reset(int32_t port);
    // Forgets the port's queued sound, and what the output holds to play: what it played before a
    // seek is not heard after it.
    void Flush(int32_t port);
    // The mix goes to the sinks `makeSink` makes in place of the sound device (a test listening
    // to what would be heard); an empty maker gives the device back. An output already open is
    // closed, and the next port that turns its sound on opens one with the new maker.
    void SetSinkMaker(SoundSink::Maker makeSink);
    // Mixes `frames` stereo frames of every port that has sound on into `out`; silence where
    // none has any. Called by the output.
    void MixInto(int16_t* out, int frames);

private:
    struct Channel {
        bool enabled = false;
        uint16_t volume = 0xFFFF;
        int amplification = 0;
        std::deque<int16_t> samples;  // interleaved stereo at kRate
        SwrContext* resampler = nullptr;
        int inRate = 0;
        int inChannels = 0;
    };

    SoundMixer() = default;
    void Resample(Channel& channel, const AudioBlock& block);
    static void Drop(Channel& channel);
    void StartOutput();

    std::mutex m_mutex;
    std::array<Channel, KNTR4_MAX_PORTS> m_channels;
    std::unique_ptr<SoundOutput> m_output;
    SoundSink::Maker m_sinkMaker;  // empty: the sound device
};

}  // namespace kinetra
