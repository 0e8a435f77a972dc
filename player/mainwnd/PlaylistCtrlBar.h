// The thin handle beside the play list with which the list is shown or hidden: a translucent,
// frameless window of its own that floats over the main window's edge, holding one arrow button
// that the main window shows while the pointer is near. Its picture follows the list's state.
// GUI thread.
#pragma once

#include <QString>
#include <QWidget>

#include "IObserverBase.h"

class QPushButton;

class PlaylistCtrlBar : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    // The skin groups of the button's two pictures.
    static constexpr int kSkinListHidden = 42;
    static constexpr int kSkinListShown = 43;

    explicit PlaylistCtrlBar(QWidget* parent);
    ~PlaylistCtrlBar() override;

    // The list is shown (the arrow points to hide it) or hidden.
    void SetPlaylistShown(bool shown);
    void ShowButton();
    void HideButton();
    void UpdateSkin() override;

signals:
    void SigPlaylistShowOrHide();
    void SigMouseLease(QEvent* event);

protected:
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetupUi();
    void UpdateInputRegion();

    QPushButton* m_pBtnShowOrHide = nullptr;
    QString m_strHiddenSheet;
    QString m_strShownSheet;
    bool m_bListShown = true;
    bool m_bRegistered = false;
};
