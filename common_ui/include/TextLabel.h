// A label whose colour, size, weight (and family) are set through one call. GUI thread.
#pragma once

#include <QLabel>

class TextLabel : public QLabel {
    Q_OBJECT

public:
    // White, 10 pixels, not bold, "Arial".
    explicit TextLabel(QWidget* parent = nullptr);

    bool SetFontCfg(QColor color, int pixelSize, bool bold);
    bool SetFontCfg(QColor color, QString family, int pixelSize, bool bold);
};
