// Asks for a position of the selected window's file: a whole number of seconds from its start
// (mode 0) or a frame number (any other mode), from 0 to the maximum less one. The number is
// reported through Sig_PlayLocate only when it lies in that range. GUI thread.
#pragma once

#include "CustomDialog.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class CLocateDlg : public CustomDialog {
    Q_OBJECT

public:
    explicit CLocateDlg(QWidget* parent);
    ~CLocateDlg() override;

    // Builds the dialog; false only without a skin manager.
    bool Init();
    // The mode and the number of seconds or frames; the texts and the accepted range follow them.
    bool SetLocateMode(int mode, int maximum);
    bool UnInit();

    bool ConnectSignals() override;
    bool InitBkgs() override;
    void UpdateSkin() override;

signals:
    void Sig_PlayLocate(int mode, int value);

public slots:
    bool On_OK() override;

private:
    void SetupUi(QWidget* area);
    void RetranslateUi();

    int m_nLocateMode = 0;
    int m_nMaximum = 1;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_pEditContainer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* m_pLabelPleaseInput = nullptr;
    QLineEdit* m_pEditInputNum = nullptr;
    QLabel* m_pLabelRange = nullptr;
};
