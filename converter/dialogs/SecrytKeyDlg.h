// Asks for the decryption key of an encrypted source file: the file's name, a masked key edit, OK
// and Cancel under a title bar of its own that drags the frameless window. The key stays in the
// edit until the caller reads it after an accepted exec(). GUI thread.
#pragma once

#include <QDialog>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class SecrytKeyDlg : public QDialog {
    Q_OBJECT

public:
    // A key is delivered with its terminating zero inside a field of this many bytes.
    static constexpr int kKeyFieldSize = 32;

    explicit SecrytKeyDlg(QWidget* parent = nullptr);
    ~SecrytKeyDlg() override;

    void SetFileName(const QString& name);
    // The simplified key as UTF-8 into the 32-byte `buffer`, zero-filled to its end; a key of 32
    // bytes or more, or a null buffer, leaves it untouched.
    void GetKeyValue(char* buffer);

public slots:
    void SlotClose();
    void SlotSetKeyValue();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetupForm();
    void ReTranslateUI();
    void ConnectSignals();
    QByteArray KeyBytes() const;

    QVBoxLayout* m_pVerticalLayout2 = nullptr;
    QWidget* m_pWgTitle = nullptr;
    QHBoxLayout* m_pHorizontalLayout3 = nullptr;
    QLabel* m_pLabSecretKey = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QWidget* m_pWidget2 = nullptr;
    QVBoxLayout* m_pVerticalLayout = nullptr;
    QHBoxLayout* m_pHorizontalLayout4 = nullptr;
    QLabel* m_pLabName = nullptr;
    QLabel* m_pLabFileName = nullptr;
    QHBoxLayout* m_pHorizontalLayout2 = nullptr;
    QLabel* m_pLabEnterKey = nullptr;
    QLineEdit* m_pEditKeyValue = nullptr;
    QWidget* m_pWidget3 = nullptr;
    QHBoxLayout* m_pHorizontalLayout = nullptr;
    QPushButton* m_pBtnEnsure = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
