// The player's main window. One per process; other windows reach it through GetInstance and use it
// as the parent of their message boxes. GUI thread.
#pragma once

#include <QDialog>
#include <QString>

#include "IObserverBase.h"

class CMirovoDlg : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit CMirovoDlg(QWidget* parent = nullptr);
    ~CMirovoDlg() override;

    // The one main window; null before it is constructed and after it is destroyed.
    static CMirovoDlg* GetInstance();

    // The configured volume-up hot key as text in the platform's native form.
    QString GetVolumeUpHotKeyText() const;

    void UpdateSkin() override;

private:
    // A key code with Qt's modifier bits; 0 for none. The configured key's default (Up) until the
    // player's configuration is read.
    int m_nVolumeUpHotKey = Qt::Key_Up;
};
