// The audible end of the SoundMixer: a QAudioSink at 48 kHz stereo 16-bit on a thread of its own,
// fed every 20 ms with the mix. Without a Qt application or an output device nothing is opened.
// Created by the mixer under its lock; stops with the application.
#pragma once

#include <QThread>
#include <atomic>
#include <memory>

namespace kinetra {

class SoundMixer;

class SoundOutput {
public:
    explicit SoundOutput(SoundMixer& mixer);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool HasDevice() const { return m_hasDevice; }

private:
    void Stop();

    std::atomic<bool> m_hasDevice{false};
    std::unique_ptr<QThread> m_thread;
};

}  // namespace kinetra
