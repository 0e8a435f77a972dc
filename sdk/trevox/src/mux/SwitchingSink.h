// Spreads a live recording over files of a chosen size: once the current file holds that many
// bytes, the next video key frame (or, without video, the next packet) opens a new file named
// after the first with "_1", "_2", ... before its extension. Every file closed on the way is
// finalised and plays on its own. For a file source each file is written under a temporary
// name until it is finished: the ones switched away from at once, the last when the owner keeps
// it. A live recording grows under its own names, and what it recorded stays whatever happens.
// One owner thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mux/OutputSink.h"
#include "mux/StagedSink.h"

namespace trevox {

class SwitchingSink : public OutputSink {
public:
    // `limitBytes` 0 or less: one file. `staged`: written under temporary names.
    SwitchingSink(Container container, int64_t limitBytes, bool staged);

    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override;
    // After Close: the last staged file goes under its name (false when that failed), or is
    // removed; nothing to do for a file written under its own name.
    bool Keep();
    void Drop();

    // The files written so far, the first included.
    const std::vector<std::string>& Files() const { return m_files; }
    // The name of the file after `index` switches.
    static std::string SwitchedName(const std::string& path, int index);

private:
    bool OpenFile(const std::string& path);

    Container m_container;
    int64_t m_limit;
    bool m_staging;
    std::string m_path;
    OutputStreams m_streams;
    std::unique_ptr<OutputSink> m_sink;
    StagedSink* m_staged = nullptr;  // m_sink when staging
    std::vector<std::string> m_files;
    int64_t m_closedBytes = 0;
    bool m_failed = false;
};

}  // namespace trevox
