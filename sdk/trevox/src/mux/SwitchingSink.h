// Spreads a live recording over files of a chosen size: once the current file holds that many
// bytes, the next video key frame (or, without video, the next packet) opens a new file named
// after the first with "_1", "_2", ... before its extension. Every file closed on the way is
// finalised and plays on its own. One owner thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mux/OutputSink.h"

namespace trevox {

class SwitchingSink : public OutputSink {
public:
    // `limitBytes` 0: one file.
    SwitchingSink(Container container, int64_t limitBytes);

    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override;

    // The files written so far, the first included.
    const std::vector<std::string>& Files() const { return m_files; }
    // The name of the file after `index` switches.
    static std::string SwitchedName(const std::string& path, int index);

private:
    Container m_container;
    int64_t m_limit;
    std::string m_path;
    OutputStreams m_streams;
    std::unique_ptr<OutputSink> m_sink;
    std::vector<std::string> m_files;
    int64_t m_closedBytes = 0;
    bool m_failed = false;
};

}  // namespace trevox
