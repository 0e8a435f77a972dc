// The player's progress bar: a thin skinned groove showing how much of the selected medium has been
// played, a handle shown while the pointer is over the bar, and the two marks A and B of the repeat
// range. It works on an integer range its owner sets, reports presses, drags and the hovered value
// as signals, and never seeks by itself. GUI thread.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "IObserverBase.h"

class QHBoxLayout;
class QLabel;

class CustomPlayerSlider : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    explicit CustomPlayerSlider(QWidget* parent = nullptr);
    ~CustomPlayerSlider() override;

    // Builds the groove and the handle and registers with the skin; false without a skin manager.
    bool Init();

    void SetMaximum(int maximum);
    void SetMinimum(int minimum);
    int GetMaximum() const { return m_nMaximum; }
    int GetMinimum() const { return m_nMinimum; }
    int GetValue() const { return m_nValue; }
    // Ignored outside minimum..maximum; emits nothing.
    void SetValue(int value);

    // False outside minimum..maximum. Setting B while A is unset puts A at 0.
    bool SetRepeatPointA(unsigned value);
    bool SetRepeatPointB(unsigned value);
    void GetRepeatPointA(bool* set, unsigned* value) const;
    void GetRepeatPointB(bool* set, unsigned* value) const;
    void ClearRepeatPoints();

    // Inactive: no medium, so no progress, handle or marks; becoming inactive drops the marks.
    void SetActive(bool active);

    // The groove with the band of 2 pixels above and below that still takes a press.
    QRect GetGrooveRect() const;
    // The value under a pointer at slider coordinates `pos`; false off the groove's columns.
    bool PosToValue(QPoint pos, unsigned* value) const;

    void UpdateSkin() override;

signals:
    void Sig_ChangeValue(int value);
    void Sig_MousePress();
    void Sig_MouseRelease();
    void Sig_ChangeRepeatValue(bool isA, uint value);
    void Sig_MouseMoveValue(bool valid, QPoint globalPos, uint value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool SetupUi();
    bool CreateHandle();
    void UnInit();
    bool SetValueFromPos(QPoint pos);
    bool UpdateLayout();
    bool UpdateHandle(bool hovered);
    bool CreateMark(QLabel** mark, const char* name);
    // Groove column of a point (mark) or of the value.
    int ColumnOfPoint(unsigned point) const;
    int ColumnOfValue(int value) const;
    void PaintGroove(QPixmap& groove, int xA, int xV, int xB) const;

    QHBoxLayout* m_pHLayout = nullptr;
    QLabel* m_pLabelGroove = nullptr;
    QLabel* m_pLabelSliderHandle = nullptr;
    QLabel* m_pLabelRepeatPointA = nullptr;
    QLabel* m_pLabelRepeatPointB = nullptr;
    unsigned m_nRepeatPointA = 0;
    unsigned m_nRepeatPointB = 0;
    bool m_bRepeatASet = false;
    bool m_bRepeatBSet = false;
    bool m_bDraggingA = false;
    bool m_bDraggingB = false;
    int m_nMaximum = 100;
    int m_nMinimum = 0;
    int m_nValue = 0;
    bool m_bDraggingHandle = false;
    bool m_bHovered = false;
    bool m_bActive = true;
    bool m_bRegistered = false;
    // Before the skin's first notification the groove still reads as a groove.
    QColor m_clrGroove[4] = {QColor(30, 111, 146), QColor(48, 180, 240), QColor(33, 64, 76),
                             QColor(255, 255, 255)};
};
