// How the publisher's windows follow the skin: they register as observers for their lifetime and
// take the style sheet of their role number from the active skin.
#pragma once

class IObserverBase;
class QWidget;

// Registers the observer; false when there is no skin manager.
bool ObserveSkin(IObserverBase* observer);
// Unregisters the observer when a skin manager exists.
void ForgetSkin(IObserverBase* observer);
// The active skin's style sheet of `role` on the widget; nothing without a manager or a sheet.
void ApplyRoleStyleSheet(QWidget* widget, int role);
