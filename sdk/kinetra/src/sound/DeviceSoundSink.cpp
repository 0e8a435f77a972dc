/*
 * Plays the mix through Qt's audio output. DefaultDevice checks on the caller's thread that there
 * is a device for the mixer's format, and the maker it returns builds the sink later, where it is
 * called. A sink writes into the QIODevice that start() gives; while that is null it reports no
 * room and writes nothing.
 */
#include "sound/DeviceSoundSink.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include "sound/SoundMixer.h"

namespace kinetra {
namespace {

// Two channels of 2 bytes make 4 bytes a frame.
constexpr int kFrameBytes = SoundMixer::kChannels * static_cast<int>(sizeof(int16_t));

}  // namespace

SoundSink::Maker DeviceSoundSink::DefaultDevice()
{
    if (QCoreApplication::instance() == nullptr) {
        return {};  // Qt Multimedia needs an application; without one the mix is silence
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return {};
    }
    QAudioFormat format;
    format.setSampleRate(SoundMixer::kRate);
    format.setChannelCount(SoundMixer::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        return {};
    }
    return [device, format] { return std::make_unique<DeviceSoundSink>(device, format); };
}

// m_io comes from m_sink->start(), so m_sink must stay declared before it.
DeviceSoundSink::DeviceSoundSink(const QAudioDevice& device, const QAudioFormat& format)
    : m_sink(std::make_unique<QAudioSink>(device, format)), m_io(m_sink->start())
{
}

DeviceSoundSink::~DeviceSoundSink() = default;

int DeviceSoundSink::FreeFrames()
{
    // Whole frames only: 4098 free bytes give 1024 frames.
    return m_io != nullptr ? static_cast<int>(m_sink->bytesFree()) / kFrameBytes : 0;
}

void DeviceSoundSink::Write(const int16_t* samples, int frames)
{
    if (m_io != nullptr) {
        m_io->write(reinterpret_cast<const char*>(samples), qint64{frames} * kFrameBytes);
    }
}

void DeviceSoundSink::Drop()
{
    // The device's buffer goes with what it held; playing starts again from an empty one.
    m_sink->reset();
    // start() hands out the QIODevice to write to from now on, so the old pointer must not be
    // kept.
    m_io = m_sink->start();
}

}  // namespace kinetra
