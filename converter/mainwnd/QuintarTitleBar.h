// The main window's own title bar: icon, title, the CPU load (refreshed every few seconds from the
// detector thread it owns), the main menu and the minimise and exit buttons. Reports the buttons
// and menu entries; the window acts on them. Its menu is the window's child. GUI thread.
#pragma once

#include <QWidget>
#include <memory>

class CPUDetectThread;
class CSkinButton;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;

class QuintarTitleBar : public QWidget {
    Q_OBJECT

public:
    // `window` is the parent of the main menu and its entries.
    QuintarTitleBar(QWidget* parent, QWidget* window);
    ~QuintarTitleBar() override;

    // The About entry, whose font follows the language.
    QAction* AboutAction() const { return m_pActAbout; }
    void Retranslate();
    // The buttons' images.
    void ApplyLook();

signals:
    void SigMinimizeClicked();
    void SigExitClicked();
    void SigSystemSetClicked();
    void SigManualClicked();
    void SigAboutClicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildMainMenu(QWidget* window);
    void RefreshCpuDisplay();

    std::unique_ptr<CPUDetectThread> m_pCpuThread;
    QLabel* m_pLabelIcon = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QProgressBar* m_pCpuBar = nullptr;
    QLabel* m_pLabelTitleDivide = nullptr;
    CSkinButton* m_pBtnMainMenu = nullptr;
    CSkinButton* m_pBtnMini = nullptr;
    CSkinButton* m_pBtnExit = nullptr;
    QMenu* m_pMainMenu = nullptr;
    QAction* m_pActSystemSet = nullptr;
    QAction* m_pActUserManual = nullptr;
    QAction* m_pActAbout = nullptr;
    int m_nCpuTimerId = 0;
};
