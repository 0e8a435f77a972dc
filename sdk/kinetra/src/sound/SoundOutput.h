// The audible end of the SoundMixer: a SoundSink (the sound device at 48 kHz stereo 16-bit) on a
// thread of its own, fed every 20 ms with the mix. Without a sink to play on nothing is opened.
// Created by the mixer under its lock; stops with the application.
#pragma once

#include <QThread>
#include <atomic>
#include <memory>

#include "sound/SoundSink.h"

class QTimer;

namespace kinetra {

class SoundMixer;

class SoundOutput {
public:
    // `makeSink` makes the sink on the output's thread; empty: nothing to play on.
    SoundOutput(SoundMixer& mixer, SoundSink::Maker makeSink);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool HasDevice() const { return m_hasDevice; }
    // Drops what the sink holds to play, on its thread, without waiting: the sound of the place
    // a seek leaves is not heard after it.
    void Cut();

private:
    void Stop();

    std::atomic<bool> m_hasDevice{false};
    std::unique_ptr<QThread> m_thread;
    QTimer* m_timer = nullptr;  // lives on m_thread, deleted as it finishes
    std::shared_ptr<std::unique_ptr<SoundSink>> m_sink;  // made and used on m_thread
};

}  // namespace kinetra
