// The new-task dialog of the desktop: task name, protocol and the URL preview, with a picture and
// a tip about what is captured. Publishing asks first, naming the address the screen is exposed
// on. GUI thread.
#pragma once

#include "NewTaskDlg.h"

class CDeskTopFileDlg : public NewTaskDlg {
    Q_OBJECT

public:
    explicit CDeskTopFileDlg(QWidget* parent = nullptr);
    ~CDeskTopFileDlg() override;

    bool InitBkgs() override { return CustomDialog::InitBkgs(); }

public slots:
    void OnPublish() { Publish(); }
    void OnChangeProtocol(int index) { RebuildPreview(index); }
    void OnTime() { ClearTips(); }

protected:
    bool CreateSourceControls() override;
    bool SetupLayout() override;
    bool ConnectControls() override;
    QString FixedSource() const override { return QStringLiteral("Desktop"); }
    bool ConfirmPublish() override;
    void Release() override;

private:
    QLabel* m_pLabelDeskTipIcon = nullptr;
    QLabel* m_pLabelDeskTips = nullptr;
    QHBoxLayout* m_pHLayoutDeskTips = nullptr;
    QVBoxLayout* m_pVLayoutLeft = nullptr;
    QLabel* m_pLabelPicTips = nullptr;
    QHBoxLayout* m_pHLayoutTop = nullptr;
};
