// The state pictures of a skin button and the strip they were cut from; one per skin button.
// GUI thread.
#pragma once

#include <QPixmap>
#include <QString>

class SkinButtonPictures {
public:
    enum LoadResult { LOAD_UNCHANGED, LOAD_DONE, LOAD_FAILED };

    // The strip at `path` cut by the flags. The path already loaded gives LOAD_UNCHANGED and keeps
    // everything; otherwise the pictures and flags are replaced, and on LOAD_FAILED the pictures
    // stay empty and the loaded path stays what it was.
    LoadResult LoadStrip(const QString& path, bool noDisabled, bool noHover);
    // One file per state; an empty hover or disabled path leaves that state out, an empty pressed
    // path takes the normal picture. False, changing nothing, when the normal picture is
    // unreadable.
    bool LoadFiles(const QString& normal, const QString& hover, const QString& pressed,
                   const QString& disabled);

    int Width() const { return m_nWidth; }
    int SliceHeight() const { return m_nSliceHeight; }

    bool m_bNoDisabled = false;
    bool m_bNoHover = false;
    QPixmap m_pixNormal;
    QPixmap m_pixHover;
    QPixmap m_pixPressed;
    QPixmap m_pixDisabled;
    QString m_strBitmapPath;

private:
    int m_nWidth = 0;
    int m_nSliceHeight = 0;
};
