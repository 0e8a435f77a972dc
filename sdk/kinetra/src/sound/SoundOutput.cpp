#include "sound/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>
#include <vector>

#include "sound/SoundMixer.h"

namespace kinetra {
namespace {

constexpr int kTickMs = 20;

}  // namespace

SoundOutput::SoundOutput(SoundMixer& mixer)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;  // Qt Multimedia needs an application; without one the mix is silence
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return;
    }
    QAudioFormat format;
    format.setSampleRate(SoundMixer::kRate);
    format.setChannelCount(SoundMixer::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        return;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName("kinetra-sound");
    auto* timer = new QTimer;
    timer->setInterval(kTickMs);
    timer->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::started, timer, [timer, device, format, &mixer] {
        auto* sink = new QAudioSink(device, format, timer);
        QIODevice* io = sink->start();
        QObject::connect(timer, &QTimer::timeout, timer, [sink, io, &mixer] {
            const int frames = static_cast<int>(sink->bytesFree()) / (SoundMixer::kChannels * 2);
            if (io == nullptr || frames <= 0) {
                return;
            }
            std::vector<int16_t> mix(static_cast<size_t>(frames) * SoundMixer::kChannels);
            mixer.MixInto(mix.data(), frames);
            io->write(reinterpret_cast<const char*>(mix.data()),
                      static_cast<qint64>(mix.size()) * static_cast<qint64>(sizeof(int16_t)));
        });
        timer->start();
    });
    QObject::connect(m_thread.get(), &QThread::finished, timer, &QObject::deleteLater);
    QObject::connect(
        app, &QCoreApplication::aboutToQuit, app, [this] { Stop(); }, Qt::DirectConnection);
    m_thread->start();
    m_hasDevice = true;
}

SoundOutput::~SoundOutput()
{
    Stop();
}

void SoundOutput::Stop()
{
    m_hasDevice = false;
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

}  // namespace kinetra
