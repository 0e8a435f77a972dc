// The new-task dialog of a network stream to pull and publish again: task name, source URL,
// protocol and the URL preview. GUI thread.
#pragma once

#include "NewTaskDlg.h"

class CStreamFileDlg : public NewTaskDlg {
    Q_OBJECT

public:
    explicit CStreamFileDlg(QWidget* parent = nullptr);
    ~CStreamFileDlg() override;

    void ReTranslateUI(QDialog* dialog) override { CustomDialog::ReTranslateUI(dialog); }
    bool InitBkgs() override { return CustomDialog::InitBkgs(); }

    QLineEdit* SrcUrlEdit() const { return m_pLiEdSrcUrl; }
    QLabel* SrcUrlTip() const { return m_pLabelSrcUrlTip; }

public slots:
    void OnPublic() { Publish(); }
    void OnChangeProtocol(int index) { RebuildPreview(index); }
    void OnTimeSrcUrl() { ClearTips(); }

protected:
    bool CreateSourceControls() override;
    bool SetupLayout() override;
    bool ConnectControls() override;
    QLineEdit* SourceEdit() const override { return m_pLiEdSrcUrl; }
    QLabel* SourceTip() const override { return m_pLabelSrcUrlTip; }
    void Release() override;

private:
    QLabel* m_pLabelSrcUrl = nullptr;
    QLineEdit* m_pLiEdSrcUrl = nullptr;
    QLabel* m_pLabelSrcUrlTip = nullptr;
    QHBoxLayout* m_pHLayoutSrcUrl = nullptr;
};
