/*
 * Keeps one packet request open at its source and passes each delivered packet to the callback.
 * startPlaying makes the first request; after that AfterGettingFrame handles the result and asks
 * again, so the cycle runs until stopPlaying clears m_source. The one buffer serves every request,
 * so a callback must use or copy the data before it returns.
 */
#include "MRSink.h"

#include <new>

#include "DoNothingRTPSource.h"
#include "GorvikLog.h"
#include "RvlStream.h"
#include "rtspcore/LogMask.h"

namespace gorvik {

std::unique_ptr<MRSink> MRSink::createNew(std::string mediumName, std::string streamId)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBufferSize]);
    if (!buffer) {
        GORVIK_LOG(2, "MRSink::MRSink", "Sink construction failed, streamid[%s]",
                   rtspcore::MaskUrlCredentials(streamId).c_str());
        return nullptr;
    }
    return std::unique_ptr<MRSink>(
        new MRSink(std::move(mediumName), std::move(streamId), std::move(buffer)));
}

// m_dataType and m_knownMedium read the member m_mediumName, since the parameter has been moved
// from; this relies on m_mediumName being declared before them.
MRSink::MRSink(std::string mediumName, std::string streamId, std::unique_ptr<uint8_t[]> buffer)
    : m_mediumName(std::move(mediumName)),
      m_streamId(std::move(streamId)),
      m_dataType(m_mediumName == "audio" ? RVL_DATA_AUDIO : RVL_DATA_VIDEO),
      m_knownMedium(m_mediumName == "audio" || m_mediumName == "video"),
      m_buffer(std::move(buffer))
{
}

// Calls into the source if still playing, so the source must outlive the sink or stopPlaying must
// have run earlier.
MRSink::~MRSink()
{
    stopPlaying();
}

void MRSink::SetDataCallback(DataCallback callback, void* user)
{
    m_callback = callback;
    m_callbackUser = user;
}

bool MRSink::startPlaying(DoNothingRTPSource& source)
{
    m_source = &source;
    return continuePlaying();
}

void MRSink::stopPlaying()
{
    if (m_source != nullptr) {
        m_source->stopGettingFrames();
        m_source = nullptr;
    }
}

bool MRSink::continuePlaying()
{
    if (m_source == nullptr) {
        return false;
    }
    m_source->doGetNextFrame(m_buffer.get(), kBufferSize, &MRSink::AfterGettingFrame, this);
    return true;
}

void MRSink::AfterGettingFrame(void* clientData, unsigned frameSize, unsigned droppedSize)
{
    static_cast<MRSink*>(clientData)->AfterGettingFrame(frameSize, droppedSize);
}

void MRSink::AfterGettingFrame(unsigned frameSize, unsigned droppedSize)
{
    if (!m_knownMedium) {
        GORVIK_LOG(2, "MRSink::AfterGettingFrame", "Receive no support data type[%s],Url[%s]",
                   m_mediumName.c_str(), rtspcore::MaskUrlCredentials(m_streamId).c_str());
    }
    // Drops come from packets above kBufferSize, so the subtraction below can't wrap: a 9500-byte
    // packet is logged as 284 bytes.
    if (droppedSize > 0) {
        // The host is promised at most kBufferSize bytes; a larger packet is dropped whole.
        GORVIK_LOG(4, "MRSink::AfterGettingFrame", "Data is truncated [%d] bytes,url[%s]",
                   static_cast<int>(droppedSize - kBufferSize),
                   rtspcore::MaskUrlCredentials(m_streamId).c_str());
    }
    if (frameSize > 0 && m_callback != nullptr && m_callbackUser != nullptr) {
        m_callback(m_dataType, m_buffer.get(), static_cast<int32_t>(frameSize), m_callbackUser);
    }
    // Asks again even after a drop, or the stream would stall. If the callback stopped the sink,
    // m_source is null and the cycle ends here.
    continuePlaying();
}

}  // namespace gorvik
