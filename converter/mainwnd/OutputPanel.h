// The output panel under the task tables: the chosen task's target format list, its target
// parameters and its saving folder, with the buttons that edit them. Its widgets live in the
// window's body; it reports the user's choices and shows what the window hands it. GUI thread.
#pragma once

#include <QObject>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct TaskSummary;

class OutputPanel : public QObject {
    Q_OBJECT

public:
    // Builds the panel's widgets into `body` and appends its rows to `column`; `host` is the
    // parent of the folder dialog.
    OutputPanel(QWidget* body, QVBoxLayout* column, QWidget* host);

    QComboBox* FormatCombo() const { return m_pComboOutFormat; }
    // The empty panel: every format listed, captions without values, its commands off.
    void Reset();
    // The task's target format, parameters and output path, with its commands on.
    void ShowTask(const TaskSummary& task);
    // Selects `format` in the list without reporting it as the user's choice.
    void ShowFormat(int format);
    // Asks for the folder to save into, starting at the shown path's folder; empty when the user
    // cancels or the folder's path is too long for a task.
    QString AskOutputFolder();

signals:
    void SigFormatChosen(int index);
    void SigParaSettingClicked();
    void SigOutDirClicked();

private:
    QWidget* m_pHost;
    QLabel* m_pLabelOutSetting = nullptr;
    QPushButton* m_pBtnParaSetting = nullptr;
    QLabel* m_pLabelTargetFormat = nullptr;
    QComboBox* m_pComboOutFormat = nullptr;
    QLabel* m_pParaLabels[7] = {};
    QLabel* m_pLabelOutDir = nullptr;
    QLineEdit* m_pEditOutDir = nullptr;
    QPushButton* m_pBtnOutDir = nullptr;
};
