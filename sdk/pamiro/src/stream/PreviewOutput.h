// Shows a live stream on a video surface through the playback layer: one port, opened from the
// stream's media header and fed its program stream blocks. One owner thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pamiro {

class PreviewOutput {
public:
    PreviewOutput() = default;
    ~PreviewOutput();
    PreviewOutput(const PreviewOutput&) = delete;
    PreviewOutput& operator=(const PreviewOutput&) = delete;

    // `surface` is a media::VideoSurface*. False when the playback layer refuses.
    bool Open(const uint8_t* header, std::size_t headerSize, void* surface);
    // A block the playback layer cannot take now is dropped: live pictures must not lag behind.
    void Feed(const uint8_t* data, std::size_t size);
    // Stops showing; no picture reaches the surface once this returns.
    void Close();

private:
    int32_t m_port = -1;
};

}  // namespace pamiro
