/*
 * A label whose colour, font and weight come from a style sheet built from the arguments; it
 * starts as white 10 px Arial, not bold.
 */
#include "TextLabel.h"

TextLabel::TextLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName("TextLabel");
    SetFontCfg(QColor(255, 255, 255), 10, false);
}

bool TextLabel::SetFontCfg(QColor color, int pixelSize, bool bold)
{
    return SetFontCfg(color, "Arial", pixelSize, bold);
}

bool TextLabel::SetFontCfg(QColor color, QString family, int pixelSize, bool bold)
{
    // The sheet selects by this object name, so under another name the label would lose its look.
    setObjectName("TextLabel");
    setStyleSheet("#TextLabel {\n\tfont-family: \"" + family +
                  "\";\n\tfont-size: " + QString::number(pixelSize) +
                  "px; \n   font-weight: " + (bold ? "bold" : "normal") + "; \n\tcolor: rgb(" +
                  QString::number(color.red()) + "," + QString::number(color.green()) + "," +
                  QString::number(color.blue()) + "); \n}");
    return true;
}
