/*
 * Supplies the dialog frame's pictures and captions from the active skin and language. Image paths
 * are asked from the skin manager on each call, and captions come from an installed lookup
 * function or else from the language parser, with the English text as fallback.
 */
#include "FrameSkin.h"

#include "CLanguageParser.h"
#include "CSkinButton.h"
#include "FrameTextLookup.h"
#include "SkinManager.h"

namespace pendula {

namespace {
FrameTextLookup g_frameTextLookup = nullptr;
}  // namespace

// Affects later FrameText calls only, as captions already set are not refreshed; null brings the
// language parser back.
void SetFrameTextLookup(FrameTextLookup lookup)
{
    g_frameTextLookup = lookup;
}

QString FrameImagePath(FrameImage image)
{
    const SkinManager* manager = SkinManager::GetInstance();
    return manager ? manager->GetOtherResPath(kFrameSkinGroup, image) : QString();
}

void LoadTitleButtonImages(CSkinButton* minimize, CSkinButton* maximize, CSkinButton* close)
{
    // Title-bar strips have no disabled picture: normal, hover, pressed.
    if (minimize)
        minimize->SetBitmap(FrameImagePath(FRAME_IMG_MINIMIZE), true, false);
    if (maximize)
        maximize->SetBitmap(FrameImagePath(FRAME_IMG_MAXIMIZE), true, false);
    if (close)
        close->SetBitmap(FrameImagePath(FRAME_IMG_CLOSE), true, false);
}

void LoadDialogButtonImages(CSkinButton* ok, CSkinButton* cancel, CSkinButton* apply)
{
    if (ok)
        ok->SetBitmap(FrameImagePath(FRAME_IMG_BUTTON_OK), false, false);
    if (cancel)
        cancel->SetBitmap(FrameImagePath(FRAME_IMG_BUTTON_CANCEL), false, false);
    // Apply has no picture of its own in FrameImage and shares the one of Cancel.
    if (apply)
        apply->SetBitmap(FrameImagePath(FRAME_IMG_BUTTON_CANCEL), false, false);
}

QString FrameText(const char* key, const char* english)
{
    if (g_frameTextLookup != nullptr) {
        return g_frameTextLookup(key, english);
    }
    QString text;
    CLanguageParser::FindString(key, text, english);
    // Only a null string falls back to English; a text that is empty but not null is kept.
    return text.isNull() ? QString::fromUtf8(english) : text;
}

// The button must not be null here, unlike in the image loaders.
void SetButtonCaption(CSkinButton* button, const QString& text)
{
    const QColor white(255, 255, 255, 255);
    button->SetCenterWndText(text, CSkinButton::GetFont(), white, white, white, white);
}

}  // namespace pendula
