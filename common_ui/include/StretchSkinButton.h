// A skin button that keeps the width its layout gives it (the state picture is stretched over it)
// and has a caption font of its own. GUI thread.
#pragma once

#include "CSkinButton.h"

class StretchSkinButton : public CSkinButton {
    Q_OBJECT

public:
    explicit StretchSkinButton(QWidget* parent = nullptr);

    // Stores `font` as this button's caption font.
    bool SetCenterWndText(QString text, QFont font, QColor normal, QColor hover, QColor pressed,
                          QColor disabled) override;

protected:
    QFont CaptionFont() const override;
    void FitToPicture(int width, int height) override;

private:
    QFont m_fontCenter;
};
