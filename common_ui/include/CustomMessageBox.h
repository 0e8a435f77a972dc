// The suite's modal message box in the CustomDialog frame: a prompt icon and a centred message,
// OK and, for type 2, Cancel. MsgBox shows one and tells how it was closed. GUI thread.
#pragma once

#include "CustomDialog.h"

class QHBoxLayout;
class QLabel;

class CustomMessageBox : public CustomDialog {
    Q_OBJECT

public:
    // Type 2 is a confirmation with OK and Cancel; every other type shows OK alone.
    enum { MSGBOX_INFORMATION = 0, MSGBOX_CONFIRM = 2 };

    CustomMessageBox(QString title, QString text, QWidget* parent, int type);
    ~CustomMessageBox() override;

    bool Init();
    bool UnInit();
    bool InitBkgs() override;

    // 1 when OK was pressed; 0 for Cancel, the close button or any other way of closing.
    static int MsgBox(QWidget* parent, QString title, QString text, int type);

public slots:
    void OnBtnOKClicked();
    void OnBtnCancelClicked();

protected:
    QString m_strTitle;
    QString m_strText;
    int m_nType = MSGBOX_INFORMATION;
    QLabel* m_pLabelContent = nullptr;
    CSkinButton* m_pBtnOK = nullptr;
    QLabel* m_pLabelPromptIcon = nullptr;
    QHBoxLayout* m_pContentHLayout = nullptr;
    CSkinButton* m_pBtnCancel = nullptr;

private:
    bool BuildContent();
    bool BuildButtons();
};
