// The new-task dialog of a local recording: task name, the file (typed or picked), protocol and
// the URL preview. GUI thread.
#pragma once

#include <functional>

#include <QStringList>

#include "NewTaskDlg.h"

class CLocalFileDlg : public NewTaskDlg {
    Q_OBJECT

public:
    static constexpr int kMaxPickedPath = 256;

    explicit CLocalFileDlg(QWidget* parent = nullptr);
    ~CLocalFileDlg() override;

    void ReTranslateUI(QDialog* dialog) override { CustomDialog::ReTranslateUI(dialog); }
    bool InitBkgs() override { return CustomDialog::InitBkgs(); }

    QPushButton* AddFileButton() const { return m_pBtnAddFilePath; }
    QLabel* FilePathTip() const { return m_pLabelFilePathTip; }
    const QString& LastFolder() const { return m_strLastFolder; }
    // Replaces Qt's open-files dialog with another way of choosing; empty restores it.
    void SetFilePicker(std::function<QStringList()> picker) { m_picker = std::move(picker); }

public slots:
    void OnPublish() { Publish(); }
    QString OnAddFile();
    void OnChangedFilePath(QString) {}
    void OnProtocolChanged(int index) { RebuildPreview(index); }
    void OnTimerFilePath() { ClearTips(); }

protected:
    bool CreateSourceControls() override;
    bool SetupLayout() override;
    bool ConnectControls() override;
    QLineEdit* SourceEdit() const override { return m_pLiEdFilePath; }
    QLabel* SourceTip() const override { return m_pLabelFilePathTip; }
    // A file that cannot be published is refused here, with the reason, before a task exists.
    bool ConfirmPublish() override;
    void Release() override;

private:
    QLabel* m_pLabelFilePath = nullptr;
    QLineEdit* m_pLiEdFilePath = nullptr;
    QPushButton* m_pBtnAddFilePath = nullptr;
    QLabel* m_pLabelFilePathTip = nullptr;
    QHBoxLayout* m_pHLayoutFilePath = nullptr;
    QString m_strLastFolder;
    std::function<QStringList()> m_picker;
};
