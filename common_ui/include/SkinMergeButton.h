// A push button built from a background image with a state image at its left and a centred caption
// (the publisher's Add button). GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPushButton>

class SkinMergeButton : public QPushButton {
    Q_OBJECT

public:
    explicit SkinMergeButton(QWidget* parent = nullptr);

    // One image per state; an empty or unreadable hover, pressed or disabled image falls back to
    // the normal one. False when the normal image cannot be loaded.
    bool SetPixmap(QString normal, QString hover, QString pressed, QString disabled);
    // Drawn stretched over the whole button under the state image and the caption.
    bool SetBkgPixmap(QString path);
    bool SetCenterWndText(QString text, QFont font);
    bool SetCenterTextColor(QColor color);

    // The state image that painting chooses now.
    const QPixmap& CurrentStatePixmap() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixBackground;
    QPixmap m_pixStates[4];  // normal, hover, pressed, disabled
    QString m_strCenterText;
    QFont m_fontCenter;
    QColor m_clrCenter = QColor(255, 255, 255);
    bool m_bHover = false;
};
