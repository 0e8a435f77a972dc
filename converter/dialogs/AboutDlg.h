// The converter's about box: program logo, tool name, version with its build date, the maker's
// logo and line, and a Close button. GUI thread.
#pragma once

#include "QuintarDialog.h"

class CSkinButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class AboutDlg : public QuintarDialog {
    Q_OBJECT

public:
    explicit AboutDlg(QWidget* parent = nullptr);
    ~AboutDlg() override;

    bool InitDialog();
    bool InitBkgs() override;

    // "May 10 2018" (a compiler's build date; one-digit days are padded with a blank) becomes
    // "20180510"; a text that is not three or four blank-separated parts gives "".
    static QString FormatBuildDate(const QString& date);

public slots:
    void OnBtnCloseClicked();

private:
    // The dialog's own frame and texts, beside the base's that take the dialog.
    using CustomDialog::ReTranslateUI;
    using CustomDialog::SetupUI;
    bool SetupUI();
    bool ConnectSignals() override;
    void ReTranslateUI();
    void ReleaseWidgets();

    QHBoxLayout* m_pFirstRow = nullptr;
    QLabel* m_pLabelImage = nullptr;
    QVBoxLayout* m_pTextColumn = nullptr;
    QLabel* m_pLabelToolName = nullptr;
    QLabel* m_pLabelVersion = nullptr;
    QHBoxLayout* m_pSecondRow = nullptr;
    QLabel* m_pLabelTovIcon = nullptr;
    QLabel* m_pLabelCompany = nullptr;
    CSkinButton* m_pBtnClose = nullptr;
};
