// A one-line label that, when narrower than its text, shows the text shortened with "…" (at the
// end, the start or in the middle) and the whole text as its tool tip. text() stays the whole
// text, and a layout may shrink the label below the text's width. GUI thread.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    // The text as it is painted at the label's present width.
    QString ShownText() const;
    bool IsElided() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;

    Qt::TextElideMode m_mode;
};
