// A small icon-and-text button: a 16 x 16 state icon at its left and a caption beside it, its
// height taken from a background strip. A clicked button shows its pressed icon until the mouse
// leaves it. GUI thread.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QPushButton>

#include "SkinButtonPictures.h"

class CTovSkinButton : public QPushButton {
    Q_OBJECT

public:
    explicit CTovSkinButton(QWidget* parent = nullptr);

    // The icon strip; the same path as the loaded one gives true at once.
    bool SetBitmap(QString path, bool noDisabled, bool noHover);
    // The background strip: the button's height becomes a quarter of its height.
    bool SetBkBitmap(QString path);
    bool SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    void SetToolTipText(QString text);
    // The caption; the button's size becomes (text width + 2 x strip width, background height).
    bool SetCenterWndText(QString text, QColor color, QFont font);
    bool SetBottomWndText(QString text, QRect rect, QFont font, QColor normal, QColor hover,
                          QColor pressed, QColor disabled);

    // The icon that painting chooses now.
    const QPixmap& CurrentStatePixmap() const;

signals:
    void SetTitleButtonStatus(bool status);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int CurrentStateIndex() const;

    bool m_bSelected = false;
    SkinButtonPictures m_pictures;
    int m_nBkHeight = 0;
    QString m_strCenterText;
    QColor m_clrCenter;
    QFont m_fontCenter;
    QString m_strBottomText;
    QRect m_rcBottomText;
    QFont m_fontBottomText;
    QColor m_clrBottomText[4];
    bool m_bHover = false;
    QString m_strToolTip;
    int m_nStripWidth = 0;
};
