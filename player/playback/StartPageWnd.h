// The page over an idle play area: two corner pictures and a centred picture with an "Open File"
// button and an arrow that drops down "Open Folder" and "Open URL". It opens nothing itself; it
// asks through its signals. Placed by hand, without a layout. GUI thread.
#pragma once

#include <QFrame>

#include "IObserverBase.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

class StartPageWnd : public QFrame, public IObserverBase {
    Q_OBJECT

public:
    explicit StartPageWnd(QWidget* parent);
    ~StartPageWnd() override;

    bool Init();
    void RetranslateUi();
    bool ShowOpenMenu(bool bShow);
    bool IsOpenMenuShown() const;

    void UpdateSkin() override;

signals:
    bool Sig_OpenFiles();
    bool Sig_OpenFolder();
    bool Sig_OpenURL();
    bool Sig_MousePressEvent(QMouseEvent* event);

public slots:
    bool On_ShowOpenMenu();
    bool On_OpenFiles();
    bool On_OpenFolder();
    bool On_OpenURL();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetupUi();
    void PlaceWidgets();

    QLabel* m_pLabelLeftTop = nullptr;
    QLabel* m_pLabelRightTop = nullptr;
    QWidget* m_pCenterImgContainer = nullptr;
    QPushButton* m_pBtnOpenFile = nullptr;
    QPushButton* m_pBtnDropMenu = nullptr;
    QWidget* m_pDropMenu = nullptr;
    QVBoxLayout* m_pDropMenuLayout = nullptr;
    QPushButton* m_pBtnOpenFolder = nullptr;
    QPushButton* m_pBtnOpenStream = nullptr;
};
