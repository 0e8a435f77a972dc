/*
 * Builds a chain of source, sink and output and runs input through it: InputData pushes bytes into
 * the source, which hands frames to the sink, which was given the output at creation. Create
 * chooses the sink by target type and the source by the header's system format. Input is taken
 * only between Start and Stop. Those calls and Close share one lock, so a state change waits for a
 * push in progress.
 */
#include "MorvexTransform.h"

#include "ContainerSniffer.h"
#include "DemuxFrameSource.h"
#include "NativeFrameSource.h"
#include "RtpFrameSink.h"
#include "RtpFrameSource.h"
#include "TsFrameSink.h"
#include "media/MediaHeaderReader.h"

namespace morvex {

MorvexTransform::MorvexTransform(const MediaHeader& header, uint16_t outputFormat)
    : m_header(header), m_output(header, outputFormat)
{
}

// Runs after MORVEX_Release has already closed the transform, and also for one that Create gives
// up half built. Close therefore has to bear a second call and a null source.
MorvexTransform::~MorvexTransform()
{
    Close();
}

int32_t MorvexTransform::Create(const MorvexCreateParam& param,
                                std::unique_ptr<MorvexTransform>& out)
{
    MediaHeader header;
    if (param.header == nullptr || param.headerLength != static_cast<int32_t>(MEDIA_HEADER_SIZE) ||
        !media::ReadMediaHeader(static_cast<const uint8_t*>(param.header), MEDIA_HEADER_SIZE,
                                header))
        return MORVEX_E_PARAM;
    if (param.targetType != MORVEX_TARGET_TS && param.targetType != MORVEX_TARGET_RTP)
        return MORVEX_E_PARAM;
    const bool toTs = param.targetType == MORVEX_TARGET_TS;
    // Only the exact value 1 turns this on; any other value counts as off.
    const bool live = param.reserved[MORVEX_PARAM_LIVE] == 1;
    std::unique_ptr<MorvexTransform> transform(
        new MorvexTransform(header, toTs ? SYSTEM_MPEG2_TS : SYSTEM_RTP));
    // The sink is made before the source because each source is given a reference to it.
    if (toTs)
        transform->m_sink = TsFrameSink::Create(header, transform->m_output);
    else
        transform->m_sink = RtpFrameSink::Create(header, param.packetSize, param.aacWithAdts == 1,
                                                 transform->m_output);
    if (transform->m_sink == nullptr)
        return MORVEX_E_FORMAT;
    switch (header.systemFormat) {
        case SYSTEM_UNKNOWN:
            transform->m_source =
                std::make_unique<ContainerSniffer>(header, *transform->m_sink, live);
            break;
        case SYSTEM_MPEG2_PS:
        case SYSTEM_MPEG2_TS:
            transform->m_source =
                std::make_unique<DemuxFrameSource>(header, *transform->m_sink, live);
            break;
        case SYSTEM_RTP:
            transform->m_source = RtpFrameSource::Create(header, *transform->m_sink, live);
            break;
        case SYSTEM_NATIVE:
            transform->m_source = NativeFrameSource::Create(header, *transform->m_sink);
            break;
        default:
            break;
    }
    // Null stands for a system format without a case above as well as for a source that declined
    // the header, such as the native one for a codec other than H.264.
    if (transform->m_source == nullptr)
        return MORVEX_E_FORMAT;
    // Reached only with both ends in place; the earlier returns destroy the partial transform and
    // leave `out` alone.
    out = std::move(transform);
    return MORVEX_OK;
}

int32_t MorvexTransform::RegisterCallBack(MorvexDetailDataCallBack callback, void* user)
{
    m_output.SetCallback(callback, user);
    return MORVEX_OK;
}

int32_t MorvexTransform::Start()
{
    std::lock_guard<std::mutex> guard(m_inputLock);
    // A second Start without a Stop between them is refused.
    if (m_started || m_source == nullptr)
        return MORVEX_E_STATE;
    m_started = true;
    m_output.SetRunning(true);
    return MORVEX_OK;
}

int32_t MorvexTransform::InputData(const uint8_t* data, int32_t length)
{
    if (data == nullptr || length <= 0)
        return MORVEX_E_PARAM;
    // Tested ahead of the state, so a repeated header gives MORVEX_E_NO_OUTPUT even before Start.
    // Data of the same length that does not parse as a header goes on as stream content.
    MediaHeader repeated;
    // Hosts feed the header again as data (after creation, and when a file starts over); it is
    // not stream content.
    if (length == static_cast<int32_t>(MEDIA_HEADER_SIZE) &&
        media::ReadMediaHeader(data, MEDIA_HEADER_SIZE, repeated))
        return MORVEX_E_NO_OUTPUT;
    std::lock_guard<std::mutex> guard(m_inputLock);
    if (!m_started)
        return MORVEX_E_STATE;
    return m_source->Push(data, static_cast<std::size_t>(length));
}

int32_t MorvexTransform::Stop()
{
    std::lock_guard<std::mutex> guard(m_inputLock);
    if (!m_started)
        return MORVEX_E_STATE;
    // What came in before the stop still goes out, the newest frame included.
    m_source->Finish();
    m_started = false;
    // Switched off only after Finish, so that the frames it hands over still meet a running
    // output.
    m_output.SetRunning(false);
    return MORVEX_OK;
}

void MorvexTransform::Close()
{
    std::lock_guard<std::mutex> guard(m_inputLock);
    m_started = false;
    // Unlike Stop, the output goes quiet first and Finish is not called, so frames still held back
    // are not flushed.
    m_output.SetRunning(false);
    if (m_source != nullptr)
        m_source->Close();
}

}  // namespace morvex
