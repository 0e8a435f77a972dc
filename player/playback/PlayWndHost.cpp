/*
 * Neutral answers for a window without an area; the index -1 means no selection.
 */
#include "PlayWndHost.h"

QWidget* PlayWndHost::GetMainWnd() const
{
    return nullptr;
}

QString PlayWndHost::GetVolumeUpHotKeyText() const
{
    return {};
}

int PlayWndHost::GetSelWndIndex() const
{
    return -1;
}

bool PlayWndHost::IsSyncPlay() const
{
    return false;
}

void PlayWndHost::PicturesReleased() {}
