// What every player dialog shares: texts from the language table, refusals shown over the window
// that opened the dialog, and the style sheet of its skin resource. GUI thread.
#pragma once

#include <QString>

class IObserverBase;
class QWidget;

namespace dialogs {

// The current language's text for `key`, or `englishDefault` when the table lacks it.
QString Text(const char* key, const char* englishDefault);

// A non-blocking "Information" box with `text` over `owner`, the window that opened the dialog, so
// the box outlives a dialog that closes; a null owner gives a box of its own.
void ShowInformation(QWidget* owner, const QString& text);
// The same with the text of `key`.
void ShowRefusal(QWidget* owner, const char* key, const char* englishDefault);

// Sets the style sheet of skin resource `group` on `widget`; an empty path keeps the present sheet.
// False without a skin manager.
bool ApplySkinStyleSheet(QWidget* widget, int group);

// Registers `observer` with the skin manager, which applies the skin at once; false without one.
bool FollowSkin(IObserverBase* observer);
// Unregisters `observer`; false without a skin manager or when it was not registered.
bool StopFollowingSkin(IObserverBase* observer);

}  // namespace dialogs
