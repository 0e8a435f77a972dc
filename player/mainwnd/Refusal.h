// The main window's refusals: a message over the window that does not block, saying why a command
// did nothing. GUI thread.
#pragma once

class CDlgShow;
class QWidget;

namespace refusal {

// Shows the text of language key `key` (English `english`) over `window`; always false.
bool Tell(QWidget* window, const char* key, const char* english);
// The refusal of a command synchronized playback does not allow; always false.
bool InSyncPlay(QWidget* window);
// Refuses (true, with the message) while the selected window of `area` plays a network stream.
bool ForStream(QWidget* window, const CDlgShow* area);

}  // namespace refusal
