// Test helper: a video surface that keeps the newest picture, as a widget would, and reports the
// size it shows pictures at when a test sets one.
#pragma once

#include <QImage>
#include <mutex>

#include "media/VideoSurface.h"

namespace kinetra_test {

class TestSurface : public media::VideoSurface {
public:
    void PresentFrame(const QImage& picture) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = picture;
        ++m_count;
    }
    QSize DisplaySize() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_displaySize;
    }
    void SetDisplaySize(QSize size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_displaySize = size;
    }
    QImage Picture()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_picture;
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    mutable std::mutex m_mutex;
    QImage m_picture;
    QSize m_displaySize;
    int m_count = 0;
};

}  // namespace kinetra_test
