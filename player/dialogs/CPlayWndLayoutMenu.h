// The layout popup under the title bar's layout button: four picture buttons for 1, 4, 9 or 16 play
// windows; a click reports the count. Hides itself when it loses the focus. GUI thread.
#pragma once

#include <QDialog>

#include "IObserverBase.h"
#include "PopupSkin.h"

class CSkinButton;
class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

class CPlayWndLayoutMenu : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit CPlayWndLayoutMenu(QWidget* parent);
    ~CPlayWndLayoutMenu() override;

    // Builds the popup; false only without a skin manager.
    bool Init();
    bool UnInit();
    void RetranslateUi(QWidget* popup);
    // Selects the button of `count` windows; any other count selects none.
    bool SetCurPlayWndNum(int count);

    void UpdateSkin() override;

signals:
    void Sig_ChangePlayWndNum(int count);

public slots:
    void On_ChangePlayWndNum(QAbstractButton* button);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool SetupUi(QWidget* popup);
    bool ConnectSignals();
    std::vector<CSkinButton*> Buttons() const;

    QButtonGroup* m_pBtnGroup = nullptr;
    QHBoxLayout* m_pMainHLayout = nullptr;
    QWidget* m_pClientContainer = nullptr;
    QHBoxLayout* m_pClientHLayout = nullptr;
    CSkinButton* m_pBtn1Wnd = nullptr;
    CSkinButton* m_pBtn4Wnd = nullptr;
    CSkinButton* m_pBtn9Wnd = nullptr;
    CSkinButton* m_pBtn16Wnd = nullptr;
    dialogs::PopupPictures m_strSkinPics;
    QColor m_clrText;
    QColor m_clrTextHover;
};
