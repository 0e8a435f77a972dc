// The wizard's page for a folder (and for lists of paths handed over by the main window): the
// import worker turns every convertible file into a file task while the page shows its counts;
// when it finishes the page asks the wizard to go on by itself. GUI thread.
#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "ConvertTaskRecords.h"

class CSkinButton;
class FolderImportWorker;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class AddFolderItemDlg : public QWidget {
    Q_OBJECT

public:
    explicit AddFolderItemDlg(QWidget* parent = nullptr);
    ~AddFolderItemDlg() override;

    // The worker that imports; the page owns it. Needed before InitDialog.
    void SetImportWorker(std::unique_ptr<FolderImportWorker> worker);
    bool InitDialog();
    void SetCapacity(int freeSlots) { m_nFreeSlots = freeSlots; }
    // Refused (false) while an import runs: the worker's input must not change under it.
    bool ImportFiles(const QStringList& paths);
    // The default saving folder of the settings as they are now becomes the target.
    void UseDefaultTarget();
    // Imports `folder` as if the user had chosen it.
    bool ChooseSourceFolder(const QString& folder);
    bool IsImporting() const;
    bool CheckFolderInput();
    void GetFolderItems(std::vector<ITEM_INFO>* items);
    // Each file of the last import that cannot be converted, named with the reason.
    const QStringList& RefusedFiles() const { return m_listRefused; }
    // The first few of `refused`, then a line with how many more: a report that names them all
    // would outgrow the box or the screen.
    static QStringList ShownRefusedFiles(const QStringList& refused);
    int ImportedCount() const { return static_cast<int>(m_vecItems.size()); }

signals:
    void AutoNext();
    // True when an import starts, false when it has finished.
    void ImportRunning(bool running);

public slots:
    void OnBtnResourceClicked();
    void OnBtnTargetClicked();
    void OnImportThreadFinished(bool complete);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool SetupUI();
    void ReTranslateUI();
    bool ConnectSignals();
    bool InitStyleSheets();
    void StartImport();
    void RefreshImportCounts();
    void ShowTip(const char* key);
    // Every task's output path fits its record's field below `target`.
    bool OutputPathsFit(const QString& target) const;

    QVBoxLayout* m_pMainLayout = nullptr;
    QWidget* m_pPromptContainer = nullptr;
    QLabel* m_pLabelPromptIcon = nullptr;
    QLabel* m_pLabelPrompt = nullptr;
    QLabel* m_pLabelSource = nullptr;
    QLineEdit* m_pEditSource = nullptr;
    CSkinButton* m_pBtnSource = nullptr;
    QLabel* m_pLabelFileInfo = nullptr;
    QWidget* m_pInfoContainer = nullptr;
    QLabel* m_pLabelValidCaption = nullptr;
    QLabel* m_pLabelValid = nullptr;
    QLabel* m_pLabelTotalCaption = nullptr;
    QLabel* m_pLabelTotal = nullptr;
    QLabel* m_pLabelTarget = nullptr;
    QLineEdit* m_pEditTarget = nullptr;
    CSkinButton* m_pBtnTarget = nullptr;

    QString m_strSourceCaption;
    QString m_strTargetCaption;
    std::vector<ITEM_INFO> m_vecItems;
    QStringList m_listRefused;
    std::unique_ptr<FolderImportWorker> m_pWorker;
    int m_nTimerId = -1;
    int m_nFreeSlots = 0;
};
