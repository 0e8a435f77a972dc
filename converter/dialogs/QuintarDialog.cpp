/*
 * Lets the base build its frame, then hides the parts the converter leaves out, and offers derived
 * dialogs helpers for captions and release.
 */
#include "QuintarDialog.h"

#include <QFont>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "LanguageTables.h"

QuintarDialog::QuintarDialog(QWidget* parent) : CustomDialog(parent) {}

bool QuintarDialog::SetupFrame()
{
    if (!CustomDialog::SetupUI(this))
        return false;
    for (QWidget* part :
         {static_cast<QWidget*>(m_pBtnMinimize), static_cast<QWidget*>(m_pBtnMaximize),
          static_cast<QWidget*>(m_pBtnBaseOK), static_cast<QWidget*>(m_pBtnBaseCancel),
          static_cast<QWidget*>(m_pBtnBaseApply), m_pClientWidget}) {
        // A part the base has not created is null and is skipped.
        if (part)
            part->setVisible(false);
    }
    return true;
}

void QuintarDialog::SetButtonCaption(CSkinButton* button, const QString& text)
{
    const QColor white(255, 255, 255, 255);
    button->SetCenterWndText(text, QFont(QString::fromUtf8("宋体"), 9), white, white, white, white);
}

void QuintarDialog::ForgetClientLayout()
{
    // Clearing the pointer turns a second call into a harmless delete of null.
    delete m_pClientLayout;
    m_pClientLayout = nullptr;
}
