// The rows the wizard's add pages share: the light-blue prompt bar at the top, and a path row of
// caption, read-only path edit and "..." browse button.
#pragma once

#include <QMargins>

class CSkinButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

// Creates the bar (60 high) with its 34 x 34 icon and its text label, in a row of its own.
QHBoxLayout* BuildPromptRow(QWidget*& container, QLabel*& icon, QLabel*& text);
// Creates the three widgets of a path row; the caption is `captionWidth` wide, right-aligned.
QHBoxLayout* BuildPathRow(QLabel*& caption, QLineEdit*& edit, CSkinButton*& button,
                          int captionWidth, const QMargins& margins);
