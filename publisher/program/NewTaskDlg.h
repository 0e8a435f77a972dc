// What the three new-task dialogs share: the task-name row with its tip, the protocol choice with
// the preview of the URL the task will be served under, Publish and Cancel, the random stream name
// drawn for every use, the default task names numbered per dialog, the tip timer and the guard
// that ignores a second Publish press within a second. Each dialog adds its source controls and
// its layout. GUI thread.
#pragma once

#include <QList>
#include <QString>
#include <QTimer>

#include "CustomDialog.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class NewTaskDlg : public CustomDialog {
    Q_OBJECT

public:
    // How one dialog differs from the others in the shared part.
    struct Traits {
        int kind;       // EFILEITEMTYPE of its tasks
        int skinRole;   // style sheet of the dialog
        int rowHeight;  // captions, fields, combo box and tips
        const char* titleKey;
        const char* titleEnglish;
        const char* protocolKey;  // caption of the protocol choice
        const char* comboName;    // object name of the protocol choice
        const char* urlCaption;   // English caption of the URL preview
        const char* taskNameKey;  // default task name prefix
        const char* taskNameEnglish;
        bool protocolResetOnShow;  // every use starts on RTSP
    };

    NewTaskDlg(const Traits& traits, QWidget* parent);
    ~NewTaskDlg() override;

    bool Init();
    // Prepares one use: a new stream name, cleared fields, the preview and the default task name.
    void ResetForShow();
    void UpdateSkin() override;

    QLineEdit* TaskNameEdit() const { return m_pLiEdTaskName; }
    QComboBox* ProtocolCombo() const { return m_pComboProtocol; }
    QLabel* UrlPreview() const { return m_pLabelUrlValue; }
    QLabel* TaskNameTip() const { return m_pLabelTaskNameTip; }
    QPushButton* PublishButton() const { return m_pBtnPublish; }
    QPushButton* CancelButton() const { return m_pBtnCancel; }
    const QString& StreamName() const { return m_strStreamName; }

signals:
    void SigPublic(int kind, int publishType, QString taskName, QString source, QString urlName);

public slots:
    void OnCancel();
    void OnExistTimer() { m_bExist = false; }

protected:
    // The dialog's own controls, made after the shared ones and before the layout.
    virtual bool CreateSourceControls() = 0;
    virtual bool SetupLayout() = 0;
    // The dialog's own connections (Publish, Cancel, protocol, timers).
    virtual bool ConnectControls() = 0;
    // The source field and its tip; none for a dialog whose source is fixed.
    virtual QLineEdit* SourceEdit() const { return nullptr; }
    virtual QLabel* SourceTip() const { return nullptr; }
    // The source of a dialog without a source field.
    virtual QString FixedSource() const { return QString(); }
    // The last word before the task is published; true to publish.
    virtual bool ConfirmPublish() { return true; }
    virtual void Release();

    // The Publish press: the guard, the checks, then SigPublic and done(1).
    void Publish();
    void RebuildPreview(int protocolIndex);
    // Empties the tips of the dialog.
    void ClearTips();
    // A tip that empties itself 3000 ms after the last one was shown.
    void ShowTip(QLabel* tip, const QString& text);
    // Lays out the form of a dialog with a source row: task name, source, protocol, URL and tips
    // rows, each led by 29 pixels, with Publish and Cancel in the bottom row.
    bool SetupFormLayout(QHBoxLayout* sourceRow, const QList<QWidget*>& sourceWidgets, int urlGap,
                         const QList<QWidget*>& tips);
    // Adds `lead` pixels, the widgets `gap` pixels apart, `trail` pixels and a stretch.
    static void FillRow(QHBoxLayout* row, int lead, const QList<QWidget*>& widgets, int gap,
                        int trail, bool stretch = true);
    // Hides the base's own bottom buttons and puts Publish and Cancel (or Cancel and Publish)
    // there.
    void PlaceButtons(bool publishFirst);
    QLabel* MakeCaption(const char* key, const char* english);
    int RowHeight() const { return m_traits.rowHeight; }

    Traits m_traits;
    QLabel* m_pLabelTaskName = nullptr;
    QLineEdit* m_pLiEdTaskName = nullptr;
    QLabel* m_pLabelTaskNameTip = nullptr;
    QHBoxLayout* m_pHLayoutTaskName = nullptr;
    QHBoxLayout* m_pHLayoutTips = nullptr;
    QLabel* m_pLabelProtocol = nullptr;
    QComboBox* m_pComboProtocol = nullptr;
    QHBoxLayout* m_pHLayoutProtocol = nullptr;
    QLabel* m_pLabelUrl = nullptr;
    QLabel* m_pLabelUrlValue = nullptr;
    QHBoxLayout* m_pHLayoutUrl = nullptr;
    QPushButton* m_pBtnPublish = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    QVBoxLayout* m_pVLayoutMain = nullptr;
    QString m_strStreamName;
    int m_nTaskIndex = 1;
    QTimer m_timerTip;
    QTimer m_timerExist;
    bool m_bExist = false;

private:
    bool CreateControls();
    bool CreateSharedControls();
};
