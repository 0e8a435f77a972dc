// Texts and message boxes that several parts of the converter's main window show: a language
// text with its built-in fallback and a tip box over the window. GUI thread.
#pragma once

#include <QString>

class QWidget;

namespace quintar_tips {

inline constexpr char kExitConverting[] = "Tasks are being converted. Stop them and exit?";
inline constexpr char kPathTooLong[] = "The saving path is too long.";

// The text of `key`, or `builtIn` where the language tables have none.
QString TextOr(const char* key, const char* builtIn);
// A message box over `parent` with the text of `key`, or `builtIn` where the tables have none.
void ShowTip(QWidget* parent, const char* key, const char* builtIn = nullptr);

}  // namespace quintar_tips
