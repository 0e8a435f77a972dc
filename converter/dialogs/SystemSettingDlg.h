// The converter's settings dialog: the default package size of device-stream recordings
// (50..2047 MB) and the default output folder, written to the converter's configuration only
// when the user presses OK; the language index it loaded is written back unchanged. GUI thread.
#pragma once

#include <QString>

#include "QuintarDialog.h"

class CSkinButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QRegularExpressionValidator;
class QSlider;

class SystemSettingDlg : public QuintarDialog {
    Q_OBJECT

public:
    explicit SystemSettingDlg(QWidget* parent = nullptr);
    ~SystemSettingDlg() override;

    bool InitDialog();
    bool InitBkgs() override;

public slots:
    void OnBtnExitClicked();
    void OnRadioChineseClicked();
    void OnRadioEnglishClicked();
    void OnRadioFrenchClicked();
    void OnRadioPortugueseClicked();
    void OnRadioSpanishClicked();
    void OnRadioItalianClicked();
    void OnSliderGranularityChanged();
    void OnEditGranularityChanged();
    void OnBtnSelOutputFolderClicked();
    void OnBtnOKClicked();
    void OnBtnCancelClicked();

private:
    static constexpr int kLanguageButtons = 6;

    // The dialog's own frame and texts, beside the base's that take the dialog.
    using CustomDialog::ReTranslateUI;
    using CustomDialog::SetupUI;
    bool SetupUI();
    bool ConnectSignals() override;
    void ReTranslateUI();
    void ReleaseWidgets();
    void LoadSettings();
    void ApplySettings();
    void CheckLanguage(int index);

    QHBoxLayout* m_pLanguageRow = nullptr;
    QLabel* m_pLabelLanguage = nullptr;
    // Chinese, English, French, Portuguese, Spanish, Italian: language indices 0..5.
    QRadioButton* m_pRadioLanguage[kLanguageButtons] = {};
    QHBoxLayout* m_pGranularityRow = nullptr;
    QLabel* m_pLabelGranularity = nullptr;
    QSlider* m_pSliderGranularity = nullptr;
    QLineEdit* m_pEditGranularity = nullptr;
    QRegularExpressionValidator* m_pDigitValidator = nullptr;
    QLabel* m_pLabelUnit = nullptr;
    QHBoxLayout* m_pFolderRow = nullptr;
    QLabel* m_pLabelFolder = nullptr;
    QLineEdit* m_pEditFolder = nullptr;
    CSkinButton* m_pBtnBrowse = nullptr;
    CSkinButton* m_pBtnOK = nullptr;
    CSkinButton* m_pBtnCancel = nullptr;
    int m_nLanguage = 0;
    int m_nGranularity = 100;
    QString m_strOutputDir = QStringLiteral("C:");
};
