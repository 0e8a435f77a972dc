// The dialog in which the user types the decryption keys of encrypted files: one row per file with
// its name, a masked key field and "Apply to all". The caller hands in the paths and, after an
// accepted OK, reads back every path with its key. Keys are never logged or shown in the clear.
// GUI thread.
#pragma once

#include <map>
#include <vector>

#include <QString>

#include "CustomDialog.h"

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

struct FileKeyRow {
    QLabel* pLabelName = nullptr;
    QLineEdit* pEditKey = nullptr;
    QPushButton* pBtnApplyAll = nullptr;
    QString strPath;
};

class CGetDecryptKeyDlg : public CustomDialog {
    Q_OBJECT

public:
    // Longest key the playback layer takes, in bytes of UTF-8; a longer one it could only cut.
    static constexpr int kMaxKeyBytes = 16;
    // Height for `files` rows: the rows scroll from seven files on.
    static int DialogHeight(int files);
    static constexpr int kDialogWidth = 400;

    explicit CGetDecryptKeyDlg(QWidget* parent);
    ~CGetDecryptKeyDlg() override;

    // Builds and wires the dialog; false only without a skin manager.
    bool Init();
    // The files to ask for (path to key; the keys handed in are not shown). Called once after Init.
    void SetFileKeyMap(const std::map<QString, QString>& fileKeys);
    void GetFileKeyMap(std::map<QString, QString>& fileKeys) const;

    bool ConnectSignals() override;
    bool InitBkgs() override;
    void UpdateSkin() override;

public slots:
    void On_BtnApplyAllPressed(QAbstractButton* button);
    bool On_OK() override;

private:
    void SetupForm();
    void RetranslateUi();
    void BuildRows();
    void ClearRows();

    std::map<QString, QString> m_mapFileKey;
    std::vector<FileKeyRow> m_vecKeyRows;
    QVBoxLayout* m_pMainLayout = nullptr;
    QScrollArea* m_pScrollArea = nullptr;
    QWidget* m_pItemsContainer = nullptr;
    QWidget* m_pWarningContainer = nullptr;
    QHBoxLayout* m_pWarningLayout = nullptr;
    QLabel* m_pLabelKeyImg = nullptr;
    QLabel* m_pTextWarning = nullptr;
    QButtonGroup* m_pButtonGroup = nullptr;
    QString m_strLabelStyle;
    QString m_strEditStyle;
    QString m_strButtonStyle;
};
