// The main window's settings dialog: offers the settings of the configuration the window passes
// down, writes back what the user applies, and tells the window through a signal so that the
// display-on-top mode and the controls follow. Kept once built. GUI thread.
#pragma once

#include <QObject>

class CPlayerSetDlg;
class QWidget;
struct PlayerConfig;

class SettingsEditor : public QObject {
    Q_OBJECT

public:
    // `window` parents the dialog; `config` outlives this.
    SettingsEditor(QWidget* window, PlayerConfig& config);

    // Shows the dialog modal with the settings and display-on-top mode `topMode`; a dialog
    // already shown stays as it is.
    bool Show(int topMode);
    // Writes the dialog's values to the configuration and sends Sig_Applied.
    bool Apply();
    CPlayerSetDlg* Dialog() const { return m_pPlayerSetDlg; }
    void RetranslateUi();

signals:
    // The user applied the settings with display-on-top mode `topMode`.
    void Sig_Applied(int topMode);

private:
    QWidget* m_pWindow;
    PlayerConfig& m_config;
    CPlayerSetDlg* m_pPlayerSetDlg = nullptr;
};
