#include "CMirovoDlg.h"

#include <QKeySequence>

namespace {
CMirovoDlg* g_pMainWnd = nullptr;
}

CMirovoDlg::CMirovoDlg(QWidget* parent) : QDialog(parent)
{
    g_pMainWnd = this;
}

CMirovoDlg::~CMirovoDlg()
{
    if (g_pMainWnd == this)
        g_pMainWnd = nullptr;
}

CMirovoDlg* CMirovoDlg::GetInstance()
{
    return g_pMainWnd;
}

QString CMirovoDlg::GetVolumeUpHotKeyText() const
{
    return QKeySequence(m_nVolumeUpHotKey).toString(QKeySequence::NativeText);
}

void CMirovoDlg::UpdateSkin()
{
    // The window's skinned parts come with its form; there is nothing to reload before it.
}
