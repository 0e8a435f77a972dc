// The style sheet of a skin group applied to a widget of the play view.
#pragma once

class QWidget;
class SkinManager;

// Applies the active skin's sheet of `group` to `widget` when the skin has one; the skin manager,
// or null when there is none (nothing is applied then).
SkinManager* ApplySkinStyleSheet(QWidget* widget, int group);
