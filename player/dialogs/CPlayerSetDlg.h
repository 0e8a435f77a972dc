// The player's settings dialog: General, Capture and HotKey pages. The main window fills it with
// SetPlayerSetInfo before each opening; OK or Apply write the widgets back into the dialog's record
// and emit ApplyPlayerSetting, after which the main window reads it with GetPlayerSetInfo. A hot
// key that another command already has is refused. Each page's "Restore" changes only the widgets.
// GUI thread.
#pragma once

#include <array>

#include <QColor>
#include <QString>

#include "CustomDialog.h"
#include "PlayerSetInfo.h"

class CHotKeyEdit;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;

class CPlayerSetDlg : public CustomDialog {
    Q_OBJECT

public:
    enum Page { PAGE_GENERAL = 1, PAGE_CAPTURE = 2, PAGE_HOTKEYS = 3 };

    explicit CPlayerSetDlg(QWidget* parent);
    ~CPlayerSetDlg() override;

    // Builds the dialog on the General page; false only without a skin manager.
    bool Init();
    bool UnInit();
    // Shows `info` in the widgets (no duplicate check on the keys). False for null.
    bool SetPlayerSetInfo(const PlayerSetInfo* info);
    // The record as last set or applied, with the keys the editors hold now. False for null.
    bool GetPlayerSetInfo(PlayerSetInfo* info) const;
    void RetranslateUi(QWidget* dialog);
    bool ShowPage(int page);

    bool ConnectSignals() override;
    bool InitBkgs() override;
    void UpdateSkin() override;

signals:
    bool ApplyPlayerSetting();

public slots:
    bool On_OK() override;
    bool On_Cancel() override;
    bool On_Apply() override;
    bool On_ShowPage(QAbstractButton* button);
    bool On_BrowserCapPicFolder();
    bool On_ResetCommon();
    bool On_ResetCapPic();
    bool On_ResetHotKeys();
    bool On_NewHotKey(CHotKeyEdit* edit, int newKey, int oldKey);
    bool On_ConCapModeChanged(int index);

private:
    // The form (widget tree, fixed contents, texts, skin).
    bool SetupUi(QWidget* area);
    bool InitControls();
    void SetupGeneralPage();
    void SetupCapturePage();
    void SetupHotKeysPage();
    void ShowConCapUnit(int index);

    PlayerSetInfo m_setInfo;
    QButtonGroup* m_pPageBtnGroup = nullptr;
    QButtonGroup* m_pTopModeGroup = nullptr;
    QButtonGroup* m_pLocateModeGroup = nullptr;

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_pConfigPageHead = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    CSkinButton* m_pBtnCommonConfig = nullptr;
    CSkinButton* m_pBtnCapPic = nullptr;
    CSkinButton* m_pBtnHotKeys = nullptr;
    QWidget* m_pConfigPageBody = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;

    QWidget* m_pCommonConfigPage = nullptr;
    QLabel* m_pLabelTopMode = nullptr;
    QRadioButton* m_pRadioPlayTop = nullptr;
    QRadioButton* m_pRadioNeverTop = nullptr;
    QRadioButton* m_pRadioAlwaysTop = nullptr;
    QLabel* m_pLabelPlayLocateMode = nullptr;
    QRadioButton* m_pRadioLocateTimeStamp = nullptr;
    QRadioButton* m_pRadioLocateFrameNum = nullptr;
    QCheckBox* m_pCheckExitSavePlaylistFiles = nullptr;
    QCheckBox* m_pCheckStartHardDecode = nullptr;
    QCheckBox* m_pCheckExitSavePlayProgress = nullptr;
    QCheckBox* m_pCheckAutoShowGuide = nullptr;
    QCheckBox* m_pCheckAutoAddSimilarFiles = nullptr;
    QPushButton* m_pBtnResetCommon = nullptr;

    QWidget* m_pCapPicPage = nullptr;
    QLabel* m_pLabelOutputType = nullptr;
    QLabel* m_pLabelConCapSet = nullptr;
    QLabel* m_pLabelSaveType = nullptr;
    QLabel* m_pLabelSaveFolder = nullptr;
    QLineEdit* m_pEditSaveFolder = nullptr;
    QPushButton* m_pBtnCapSaveFolder = nullptr;
    QComboBox* m_pComboSaveType = nullptr;
    QLabel* m_pLabelConCapMode = nullptr;
    QLabel* m_pLabelConCapSpace = nullptr;
    QLabel* m_pLabelConCapMaxNum = nullptr;
    QComboBox* m_pComboConCapMode = nullptr;
    QDoubleSpinBox* m_pSpinConCapSpace = nullptr;
    QLabel* m_pLabelConCapUnit = nullptr;
    QDoubleSpinBox* m_pSpinConCapMaxNum = nullptr;
    QPushButton* m_pBtnResetCapPic = nullptr;

    QScrollArea* m_pHotKeysPage = nullptr;
    QWidget* m_pHotKeysContainer = nullptr;
    std::array<QLabel*, HOTKEY_COUNT> m_pHotKeyLabels{};
    std::array<CHotKeyEdit*, HOTKEY_COUNT> m_pHotKeyEdits{};
    QPushButton* m_pBtnResetHotKeys = nullptr;

    std::array<QString, 9> m_strPagePics;
    QColor m_clrPageText;
    QColor m_clrPageTextActive;
};
