// The "Information" box a play window shows over the main window when an opening fails or a stream
// is lost. GUI thread.
#pragma once

class QString;
class QWidget;

// A non-modal box over `over` with the text of `key` from the language table (`defaultText` when
// the table has none); nothing when there is no window to show it over.
void ShowInformationBox(QWidget* over, const char* key, const QString& defaultText);
