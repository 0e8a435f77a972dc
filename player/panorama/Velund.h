// The panorama window: plays one fisheye recording in its own modal window through the playback
// layer's dewarped (PTZ) view, with the PTZ bar under the picture and the player's hot keys for
// play control, capture and closing. The caller prepares it (InitVelund), starts the file
// (StartPlay) and runs it with exec(); deleting it stops and releases the file. GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "IObserverBase.h"

class CPlayWnd;
class EagleEyeCtrlBar;
class QKeyEvent;

class Velund : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit Velund(QWidget* parent);
    ~Velund() override;

    // Builds the window; false when the play window or the PTZ bar cannot be made.
    bool InitVelund();
    // Opens `path` (with `key` when `encrypted`) in the dewarped view and plays it. `hotKeys`
    // holds `count` codes in the player's hot-key slot order; captures go to `capFolder` as
    // `capPicType` (0 BMP, 1 JPEG); `overlayBits` are the private-data overlays to show.
    bool StartPlay(const QString& path, const QString& capFolder, int capPicType,
                   const int* hotKeys, int count, bool encrypted, const QString& key,
                   int overlayBits);

    CPlayWnd* PlayWnd() const { return m_pPlayWnd; }
    // Runs the command of the hot key `code`; false when no command has that key.
    bool HandleHotKey(int code);

    void UpdateSkin() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RetranslateUi();

    CPlayWnd* m_pPlayWnd = nullptr;
    EagleEyeCtrlBar* m_pEagleEyeCtrlBar = nullptr;
    std::vector<int> m_hotKeys;
    QString m_strCapFolder;
    int m_nCapPicType = 0;
};
