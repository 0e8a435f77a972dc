/*
 * Runs a timer on a thread of its own that moves the mix into the sink. The constructor wires the
 * timer and starts the thread; the sink is made, fed, cut and destroyed there. Stop ends the
 * thread and waits for it, called by the destructor or as the application quits.
 */
#include "sound/SoundOutput.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "sound/SoundMixer.h"

namespace kinetra {
namespace {

// At 48000 frames a second a tick has to supply 960 frames on average.
constexpr int kTickMs = 20;

}  // namespace

SoundOutput::SoundOutput(SoundMixer& mixer, SoundSink::Maker makeSink)
    : m_sink(std::make_shared<std::unique_ptr<SoundSink>>())
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !makeSink) {
        return;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName("kinetra-sound");
    m_timer = new QTimer;
    m_timer->setInterval(kTickMs);
    m_timer->moveToThread(m_thread.get());
    // m_timer is the context object, so the slot runs on the thread the timer was moved to.
    QObject::connect(
        m_thread.get(), &QThread::started, m_timer,
        [timer = m_timer, sink = m_sink, makeSink, &mixer] {
            *sink = makeSink();
            QObject::connect(timer, &QTimer::timeout, timer, [sink, &mixer] {
                const int frames = *sink ? (*sink)->FreeFrames() : 0;
                if (frames <= 0) {
                    return;
                }
                std::vector<int16_t> mix(static_cast<size_t>(frames) * SoundMixer::kChannels);
                mixer.MixInto(mix.data(), frames);
                (*sink)->Write(mix.data(), frames);
            });
            timer->start();
        });
    // QThread emits finished from the thread itself, so the sink goes where it was made; deferred
    // deletes still run after that.
    QObject::connect(m_thread.get(), &QThread::finished, m_timer, [timer = m_timer, sink = m_sink] {
        sink->reset();
        timer->deleteLater();
    });
    QObject::connect(
        app, &QCoreApplication::aboutToQuit, app, [this] { Stop(); }, Qt::DirectConnection);
    m_thread->start();
    m_hasDevice = true;
}

SoundOutput::~SoundOutput()
{
    Stop();
}

void SoundOutput::Cut()
{
    if (m_hasDevice) {
        // Queued to the timer's thread with its own share of the sink, so it needs nothing of this
        // object when it runs.
        QMetaObject::invokeMethod(m_timer, [sink = m_sink] {
            if (*sink) {
                (*sink)->Drop();
            }
        });
    }
}

void SoundOutput::Stop()
{
    // Cleared before the thread ends, since m_timer is deleted as it finishes and Cut uses it only
    // while this is set.
    m_hasDevice = false;
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

}  // namespace kinetra
