// The open-URL dialog: an editable URL field whose list holds the URL history (newest first, with
// "Clear URL Records" last), the transmit mode, the port for HTTP and an example address. OK tries
// the URL through the stream client on a worker thread (the form is busy meanwhile; Cancel closes
// the trial) and accepts it only when it opens; the accepted URL goes to the head of the history.
// Passwords in history entries are never shown. GUI thread.
#pragma once

#include <vector>

#include <QPoint>
#include <QString>

#include "CustomDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StreamTrial;

struct Ui_InputURLDlg {
    QWidget* m_pBorderContainer = nullptr;
    QWidget* m_pTitleBarContainer = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QPushButton* m_pBtnExit = nullptr;
    QWidget* m_pClientContainer = nullptr;
    QLabel* m_pLabelURL = nullptr;
    QComboBox* m_pComboURL = nullptr;
    QLabel* m_pLabelTransmitMode = nullptr;
    QComboBox* m_pComboTransmitMode = nullptr;
    QLabel* m_pLabelPort = nullptr;
    QLineEdit* m_pEditPort = nullptr;
    QLabel* labExample = nullptr;
    QLabel* label = nullptr;
    QPushButton* btnCopy = nullptr;
    QLabel* labUser = nullptr;
    QLabel* labPassword = nullptr;
    QLabel* labIPAddress = nullptr;
    QWidget* m_pModalBtnsContainer = nullptr;
    QLabel* m_pLabelBusy = nullptr;
    QPushButton* m_pBtnOK = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};

class InputURLDlg : public CustomDialog {
    Q_OBJECT

public:
    enum TransmitMode { TRANSMIT_TCP = 0, TRANSMIT_UDP = 1, TRANSMIT_HTTP = 2 };

    // The example address shown under the field and put into it by the copy button: a setting
    // ("OpenURL/ExampleURL" of the player's settings) that an installation may change.
    static QString ExampleUrl();
    // The refusal text for a trial result (0 has none).
    static QString TrialErrorText(int result);

    explicit InputURLDlg(QWidget* parent);
    ~InputURLDlg() override;

    // Builds and wires the dialog; false only without a skin manager.
    bool Init();
    // The configuration's URL history, newest first; edited in place (clearing, accepting). Null is
    // ignored.
    void SetURLHistory(std::vector<QString>* history);
    // The URL to open (a history entry's full URL when the field holds its text), the transmit mode
    // and the port (0 unless the mode is HTTP or when the field is no number). Always true.
    bool GetURLInfo(QString& url, int& transmitMode, int& port) const;
    // The trial connection on the calling thread; 0 when the stream opened.
    static int32_t TestStreamUrl(const QString& url, int transmitMode, int port);
    // A trial started by OK is running.
    bool IsTesting() const;

    bool ConnectSignals() override;
    void UpdateSkin() override;
    void done(int result) override;

public slots:
    bool On_OK() override;
    bool On_Cancel() override;
    bool On_Exit() override;
    void On_TransmitModeChanged(int index);
    void On_URLTextChanged(const QString& text);
    void On_URLIndexChanged(int index);
    void On_Copy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SetupUi();
    void RetranslateUi();
    void FillURLList();
    void SetBusy(bool busy);
    void On_TrialFinished(int result);

    QPoint m_ptDragOffset;
    bool m_bDragging = false;
    std::vector<QString>* m_pURLHistory = nullptr;
    Ui_InputURLDlg m_ui;
    StreamTrial* m_pTrial = nullptr;
    QString m_strTestedUrl;
    // The transmit-mode field's own style, under the colour that follows the URL.
    QString m_strTransmitModeStyle;
};
