// Writes one output under a temporary name beside its own ("<name>.part-" and eight hex digits) and
// moves it under that name only when the owner keeps it, so a conversion that failed never leaves
// a file that looks finished. An output neither kept nor dropped is dropped. The temporary file
// stays locked (flock) while it is written: one that is not locked was left by a process that was
// killed, and may be removed. One owner thread.
#pragma once

#include <memory>
#include <string>

#include "mux/OutputSink.h"

namespace trevox {

class StagedSink : public OutputSink {
public:
    explicit StagedSink(std::unique_ptr<OutputSink> sink);
    ~StagedSink() override;
    StagedSink(const StagedSink&) = delete;
    StagedSink& operator=(const StagedSink&) = delete;

    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override;

    // After Close: moves the file under the output's name; false when that failed (the
    // temporary file is then removed).
    bool Keep();
    // Removes the file written so far.
    void Drop();

private:
    std::unique_ptr<OutputSink> m_sink;
    std::string m_path;
    std::string m_staged;  // empty once kept or dropped
    int m_lock = -1;       // the temporary file, open and locked while it is written

    void Unlock();
};

}  // namespace trevox
