// The picture dialogs of the main window: the colour adjustment, whose values the window keeps
// for every file it opens, and the watermark window, kept once built and refreshed while shown.
// Acts on the play area it is given. GUI thread.
#pragma once

#include <QObject>

class CDlgShow;
class CWatermarkDlg;
class QWidget;

class PictureDialogs : public QObject {
    Q_OBJECT

public:
    // The dialogs open over `window`; their commands reach `area`.
    PictureDialogs(QWidget* window, CDlgShow* area);

    // Offers the last colour values for the selected window; false unless it plays or pauses.
    bool ShowColorAdjust();
    // Gives the selected window the colour and keeps it for the files opened next.
    bool AdjustColor(int brightness, int contrast, int saturation, int hue);
    // Puts the kept colour on the play area, after a file opened.
    void ApplyColor();
    // Shows the watermark window on the play area's bottom-left corner.
    bool ShowWatermark();
    // Shows the selected window's watermark in the watermark window while it is visible.
    bool RefreshWatermark();
    CWatermarkDlg* Watermark() const { return m_pWatermarkDlg; }
    void RetranslateUi();

private:
    QWidget* m_pWindow;
    CDlgShow* m_pDlgShow;
    int m_nColor[4] = {64, 64, 64, 64};
    CWatermarkDlg* m_pWatermarkDlg = nullptr;
};
