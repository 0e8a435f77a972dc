// The frame of the converter's skinned dialogs: the suite's CustomDialog with only what the
// converter uses of it (title bar with its close button, central layout, bottom row); the
// minimize and maximize buttons, the base's OK, Cancel and Apply and the client widget that
// other programs fill stay hidden. GUI thread.
#pragma once

#include "CustomDialog.h"

class QuintarDialog : public CustomDialog {
    Q_OBJECT

public:
    explicit QuintarDialog(QWidget* parent = nullptr);

protected:
    // Builds the base frame and hides the parts the converter does not use.
    bool SetupFrame();
    // The converter's caption look on a skin button: white text in the dialog font.
    static void SetButtonCaption(CSkinButton* button, const QString& text);
    // The central layout's widget that the base adds for other programs, deleted with the
    // layout when a dialog releases it.
    void ForgetClientLayout();
    // Deletes a member built by a dialog's own SetupUI once; a second release finds it null.
    template <typename T>
    static void DeleteAndForget(T*& member)
    {
        delete member;
        member = nullptr;
    }
};
