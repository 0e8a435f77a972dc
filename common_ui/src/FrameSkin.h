// The library's own frame parts in the skin: the images of the dialog frame's buttons and the
// message box's prompt icon, all in skin group 1. GUI thread.
#pragma once

#include <QString>

class CSkinButton;

namespace pendula {

constexpr int kFrameSkinGroup = 1;

enum FrameImage {
    FRAME_IMG_CLOSE = 0,          // 24 x 72: normal, hover, pressed
    FRAME_IMG_MINIMIZE = 1,       // 24 x 72
    FRAME_IMG_MAXIMIZE = 2,       // 24 x 72
    FRAME_IMG_BUTTON_OK = 3,      // 79 x 96: normal, hover, pressed, disabled
    FRAME_IMG_BUTTON_CANCEL = 4,  // 79 x 96
    FRAME_IMG_PROMPT = 5,         // 34 x 34
};

// The active skin's path of one frame image; empty without a skin.
QString FrameImagePath(FrameImage image);

void LoadTitleButtonImages(CSkinButton* minimize, CSkinButton* maximize, CSkinButton* close);
void LoadDialogButtonImages(CSkinButton* ok, CSkinButton* cancel, CSkinButton* apply);
// The text of a caption key of the frame and the message box: the one place where a build that
// keeps its texts elsewhere looks them up instead.
QString FrameText(const char* key, const char* english);

// A white caption, the same in every state.
void SetButtonCaption(CSkinButton* button, const QString& text);

}  // namespace pendula
