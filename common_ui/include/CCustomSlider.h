// A slider that jumps to the clicked position and reports the value while the mouse moves and when
// it is released (volume, fisheye scan speed). Never takes keyboard focus. GUI thread.
#pragma once

#include <QSlider>

class CCustomSlider : public QSlider {
    Q_OBJECT

public:
    explicit CCustomSlider(QWidget* parent = nullptr);

    // Refuses a value below 0 or below the minimum (false); otherwise sets the value and emits it,
    // a value above the maximum as the maximum, so a drag never reports what the slider cannot
    // hold.
    bool ChangeValue(int value);

    // The value for a pointer at x: minimum + x * (maximum - minimum) / width, truncated.
    int ValueAt(int x) const;

signals:
    void Sig_ChangeValue(int value);
    void Sig_MousePress();
    void Sig_MouseRelease();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
