/*
 * Runs the modal colour dialog and the lasting watermark window for the play area. The four colour
 * values live here and not in the dialog, so they outlast it and ApplyColor can give them to
 * another file. The watermark window is created on first use and then refreshed on its own timer
 * signal.
 */
#include "PictureDialogs.h"

#include <QWidget>

#include "CDlgShow.h"
#include "CWatermarkDlg.h"
#include "ColorAdjustDlg.h"
#include "PlayState.h"
#include "WatermarkInfo.h"

namespace {
constexpr int kColorDlgWidth = 410, kColorDlgHeight = 260;
constexpr int kWatermarkDlgWidth = 320, kWatermarkDlgHeight = 260;
}  // namespace

PictureDialogs::PictureDialogs(QWidget* window, CDlgShow* area)
    : QObject(window), m_pWindow(window), m_pDlgShow(area)
{
}

bool PictureDialogs::ShowColorAdjust()
{
    if (m_pDlgShow == nullptr || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    ColorAdjustDlg dlg(m_pWindow);
    dlg.Init();
    dlg.resize(kColorDlgWidth, kColorDlgHeight);
    // exec blocks until the dialog closes, so the changes arrive through this connection while it
    // is still open.
    connect(&dlg, &ColorAdjustDlg::Sig_AdjustColor, this, &PictureDialogs::AdjustColor);
    dlg.SetColorValue(m_nColor[0], m_nColor[1], m_nColor[2], m_nColor[3]);
    dlg.exec();
    return true;
}

bool PictureDialogs::AdjustColor(int brightness, int contrast, int saturation, int hue)
{
    // A refused change leaves the kept values untouched, so they remain the last ones really sent.
    if (m_pDlgShow == nullptr || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    m_pDlgShow->SetColor(brightness, contrast, saturation, hue);
    m_nColor[0] = brightness;
    m_nColor[1] = contrast;
    m_nColor[2] = saturation;
    m_nColor[3] = hue;
    return true;
}

void PictureDialogs::ApplyColor()
{
    if (m_pDlgShow != nullptr)
        m_pDlgShow->SetColor(m_nColor[0], m_nColor[1], m_nColor[2], m_nColor[3]);
}

bool PictureDialogs::ShowWatermark()
{
    // Created once and owned by the main window, so the timer signal is connected only once.
    if (m_pWatermarkDlg == nullptr) {
        auto* dlg = new CWatermarkDlg(m_pWindow);
        dlg->Init();
        dlg->resize(kWatermarkDlgWidth, kWatermarkDlgHeight);
        connect(dlg, &CWatermarkDlg::Sig_WatermarkTimer, this, &PictureDialogs::RefreshWatermark);
        m_pWatermarkDlg = dlg;
    }
    if (m_pDlgShow != nullptr) {
        // Its bottom-left corner on the play area's.
        const QPoint corner = m_pDlgShow->mapToGlobal(QPoint(0, m_pDlgShow->height()));
        // With the area's lower edge at y 700 and a dialog 260 high, the top goes to 440.
        m_pWatermarkDlg->move(corner.x(), corner.y() - m_pWatermarkDlg->height());
    }
    m_pWatermarkDlg->show();
    // Has to follow show, because RefreshWatermark does nothing for a hidden dialog.
    RefreshWatermark();
    return true;
}

bool PictureDialogs::RefreshWatermark()
{
    if (m_pDlgShow == nullptr || m_pWatermarkDlg == nullptr || !m_pWatermarkDlg->isVisible())
        return false;
    WatermarkInfo info{};
    m_pDlgShow->GetWatermarkInfo(&info);
    return m_pWatermarkDlg->ShowWatermarkInfo(&info);
}

void PictureDialogs::RetranslateUi()
{
    if (m_pWatermarkDlg != nullptr)
        m_pWatermarkDlg->RetranslateUi();
}
