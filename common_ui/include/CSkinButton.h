// The suite's general push button drawn from an image strip (normal, hover, pressed, disabled),
// sized to one state picture, with a centred caption in a font shared by every CSkinButton and an
// optional second text in a given rectangle. GUI thread.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QRect>

#include "SkinButtonPictures.h"

class CSkinButton : public QPushButton {
    Q_OBJECT

public:
    explicit CSkinButton(QWidget* parent = nullptr);

    // Loads and cuts the strip at `path`; the same path as the loaded one gives true at once.
    bool SetBitmap(QString path, bool noDisabled, bool noHover);
    // One image per state; an empty hover or disabled path leaves that state out. The button takes
    // the normal picture's size. False when the normal picture cannot be loaded.
    bool SetPixmap(QString normal, QString hover, QString pressed, QString disabled);
    bool SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    // A non-empty text is remembered and shown as tool tip; an empty one restores the remembered.
    void SetToolTipText(QString text);

    // The caption; CSkinButton draws it in the class-wide font, so `font` is not kept here.
    virtual bool SetCenterWndText(QString text, QFont font, QColor normal, QColor hover,
                                  QColor pressed, QColor disabled);
    // A second text in `rect`; false, changing nothing, for an empty rectangle.
    bool SetBottomWndText(QString text, QRect rect, QFont font, QColor normal, QColor hover,
                          QColor pressed, QColor disabled, Qt::Alignment align = Qt::AlignCenter);
    // The caption inside `rect` in `font`, centred (the player's picture buttons).
    bool SetCustomText(QString text, QRect rect, QFont font);
    // Its colours per state; an invalid colour falls back to the normal one.
    bool SetCustomTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);

    // The caption font of every CSkinButton, used from each button's next repaint.
    static void SetFont(QFont font);
    static QFont GetFont();

    // The state picture that painting chooses now (tests and subclasses).
    const QPixmap& CurrentStatePixmap() const;

signals:
    void SetTitleButtonStatus(bool status);

protected:
    enum ButtonState { STATE_NORMAL = 0, STATE_HOVER, STATE_PRESSED, STATE_DISABLED };

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    ButtonState CurrentState() const;
    // The caption font and the size a loaded strip gives; StretchSkinButton keeps its own.
    virtual QFont CaptionFont() const;
    virtual void FitToPicture(int width, int height);

    bool m_bSelected = false;
    SkinButtonPictures m_pictures;
    QString m_strCenterText;
    QColor m_clrCenterText[4];
    QString m_strBottomText;
    QRect m_rcBottomText;
    Qt::Alignment m_nBottomTextAlign = Qt::AlignCenter;
    QFont m_fontBottomText;
    QColor m_clrBottomText[4];
    bool m_bHover = false;
    bool m_bPressed = false;
    QString m_strToolTip;

    static QFont m_fontCenterText;
};
