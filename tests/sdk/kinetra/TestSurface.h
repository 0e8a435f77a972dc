// Test helper: a video surface that keeps the newest picture, as a widget would.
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
    std::mutex m_mutex;
    QImage m_picture;
    int m_count = 0;
};

}  // namespace kinetra_test
