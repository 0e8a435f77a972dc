// The packet sink of one subsession: asks its source for one packet at a time into a 9216-byte
// buffer and hands each to the session driver with its data kind (audio or video). Owned by the
// driver's subsession record; runs on the session's loop thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gorvik {

class DoNothingRTPSource;

class MRSink {
public:
    static constexpr unsigned kBufferSize = 9216;
    // (data type, data, length, user value)
    using DataCallback = void (*)(int32_t type, uint8_t* data, int32_t length, void* user);

    // Null when the buffer cannot be had.
    static std::unique_ptr<MRSink> createNew(std::string mediumName, std::string streamId);
    ~MRSink();

    void SetDataCallback(DataCallback callback, void* user);
    // Starts asking source for packets.
    bool startPlaying(DoNothingRTPSource& source);
    void stopPlaying();

private:
    MRSink(std::string mediumName, std::string streamId, std::unique_ptr<uint8_t[]> buffer);
    bool continuePlaying();
    static void AfterGettingFrame(void* clientData, unsigned frameSize, unsigned droppedSize);
    void AfterGettingFrame(unsigned frameSize, unsigned droppedSize);

    std::string m_mediumName;
    std::string m_streamId;
    int32_t m_dataType;  // what the host is told each packet is, from the medium's name
    bool m_knownMedium;  // audio or video; another medium is handed on as video, and logged
    std::unique_ptr<uint8_t[]> m_buffer;
    DoNothingRTPSource* m_source = nullptr;
    DataCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
};

}  // namespace gorvik
