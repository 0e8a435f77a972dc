// The file-information window for the selected window's file, with the play list's thumbnail.
#include <QPixmap>
#include <memory>

#include "CDlgShow.h"
#include "CFileInfoDlg.h"
#include "CMirovoDlg.h"
#include "CPlaylist.h"
#include "PictureInfo.h"

namespace {
constexpr int kFileInfoDlgWidth = 400, kFileInfoDlgHeight = 320;
}  // namespace

bool CMirovoDlg::On_ShowFileInfoDlg()
{
    if (m_pDlgShow == nullptr)
        return false;
    // With no active file in the selected window there is nothing to show; this counts as handled,
    // so no dialog opens and the result is true.
    if (!IsActiveState(m_pDlgShow->GetWndPlayState(m_pDlgShow->GetSelWndIndex())))
        return true;
    CFileInfoDlg dlg(this);
    dlg.Init();
    dlg.resize(kFileInfoDlgWidth, kFileInfoDlgHeight);
    PictureInfo picture{};
    m_pDlgShow->GetPictureInfo(&picture);
    // The pixmap from GetThumbnail is owned here and freed on return; exec blocks until the dialog
    // closes, so it outlasts the display.
    std::unique_ptr<QPixmap> thumbnail(
        m_pPlaylist != nullptr ? m_pPlaylist->GetThumbnail(m_pDlgShow->GetSelWndFilePath())
                               : nullptr);
    dlg.ShowFileInfo(&picture, m_pDlgShow->GetFileTime(), thumbnail.get());
    dlg.exec();
    return true;
}
