// One transform: the input header, a source for its system format, a sink for the target and the
// callback output. The C interface owns it through its handle table; every call may come from any
// thread, input and the state calls are serialised by the input lock.
#pragma once

#include <memory>
#include <mutex>

#include "MediaFrame.h"
#include "Morvex.h"
#include "PacketOutput.h"
#include "media/MediaHeader.h"

namespace morvex {

class MorvexTransform {
public:
    // A MORVEX_ result; `out` holds the transform on success.
    static int32_t Create(const MorvexCreateParam& param, std::unique_ptr<MorvexTransform>& out);
    ~MorvexTransform();

    int32_t RegisterCallBack(MorvexDetailDataCallBack callback, void* user);
    int32_t Start();
    int32_t InputData(const uint8_t* data, int32_t length);
    int32_t Stop();
    // Ends the source and silences the output; no callback runs after it returns.
    void Close();

private:
    MorvexTransform(const MediaHeader& header, uint16_t outputFormat);

    MediaHeader m_header;
    PacketOutput m_output;
    std::unique_ptr<FrameSink> m_sink;
    std::unique_ptr<FrameSource> m_source;  // declared last: closed before the sink goes
    std::mutex m_inputLock;
    bool m_started = false;
};

}  // namespace morvex
