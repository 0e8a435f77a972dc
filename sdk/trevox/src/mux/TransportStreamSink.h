// A transport stream file of the converted streams (TransportStreamWriter).
#pragma once

#include <memory>
#include <vector>

#include "mux/FileWriter.h"
#include "mux/OutputSink.h"
#include "mux/TransportStreamWriter.h"

namespace trevox {

// Keeps the file, the writer and a reused packet buffer together between calls. The writer exists
// only once Open has accepted both codecs, and closing just closes the file, with no end bytes
// added.
class TransportStreamSink : public OutputSink {
public:
    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override { return m_file.Close(); }
    int64_t BytesWritten() const override { return m_file.BytesWritten(); }

private:
    FileWriter m_file;
    std::unique_ptr<TransportStreamWriter> m_writer;
    std::vector<uint8_t> m_buffer;
};

}  // namespace trevox
