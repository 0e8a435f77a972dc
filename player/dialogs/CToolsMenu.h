// The toolbox popup: four picture buttons that start the sibling programs (clip, convert, merge,
// streaming) without a file. Takes the focus on a click and hides itself when it loses it. GUI
// thread.
#pragma once

#include <QDialog>

#include "IObserverBase.h"
#include "PopupSkin.h"

class CSkinButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class CToolsMenu : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit CToolsMenu(QWidget* parent);
    ~CToolsMenu() override;

    // Builds the popup; false only without a skin manager.
    bool Init();
    bool UnInit();
    void RetranslateUi(QWidget* popup);

    void UpdateSkin() override;

signals:
    // Each start request carries false: the program starts without a file.
    void Sig_ShowFileConvertDlg(bool withFile);
    void Sig_ShowFusendoDlg(bool withFile);
    void Sig_ShowTrimovaDlg(bool withFile);
    void Sig_ShowRvhDlg(bool withFile);
    // The popup hid on losing the focus.
    void Sig_focusOutEvent();

public slots:
    void On_ShowFileConvertDlg();
    void On_ShowFusendoDlg();
    void On_ShowTrimovaDlg();
    void On_ShowRvhDlg();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool SetupUi(QWidget* popup);
    bool ConnectSignals();

    QVBoxLayout* m_pMainVLayout = nullptr;
    QWidget* m_pClientContainer = nullptr;
    QVBoxLayout* m_pClientVLayout = nullptr;
    QWidget* m_pTitleContainer = nullptr;
    QHBoxLayout* m_pTitleContainerHLayout = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QWidget* m_pBtnsContainer = nullptr;
    QHBoxLayout* m_pBtnsContainerHLayout = nullptr;
    CSkinButton* m_pBtnCut = nullptr;
    CSkinButton* m_pBtnConvert = nullptr;
    CSkinButton* m_pBtnMerge = nullptr;
    CSkinButton* m_pBtnRvh = nullptr;
    dialogs::PopupPictures m_strSkinPics;
    QColor m_clrText;
};
