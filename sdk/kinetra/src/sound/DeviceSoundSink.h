// The sound device as a SoundSink: a QAudioSink at the mixer's rate and layout, fed in push mode.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <memory>

#include "sound/SoundSink.h"

class QAudioSink;
class QIODevice;

namespace kinetra {

class DeviceSoundSink : public SoundSink {
public:
    // The default output device's sink maker; an empty maker without a Qt application, a device
    // or a device that plays the mixer's format.
    static Maker DefaultDevice();

    DeviceSoundSink(const QAudioDevice& device, const QAudioFormat& format);
    ~DeviceSoundSink() override;

    int FreeFrames() override;
    void Write(const int16_t* samples, int frames) override;
    void Drop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr;  // owned by m_sink
};

}  // namespace kinetra
