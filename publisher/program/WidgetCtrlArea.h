// The strip at the top of the publisher's main window: the Add button with its menu of the three
// task kinds, and the Delete and Clear buttons, which the task table enables while it has rows.
// It only emits requests. GUI thread.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "IObserverBase.h"
#include "probe/PublishTypes.h"

class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class SkinMergeButton;

using mediaprobe::EFILEITEMTYPE;

class WidgetCtrlArea : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    explicit WidgetCtrlArea(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~WidgetCtrlArea() override;

    bool Init();
    void UpdateSkin() override;

    SkinMergeButton* AddButton() const { return m_pBtnAdd; }
    QPushButton* DelButton() const { return m_pSkinBtnDel; }
    QPushButton* ClearButton() const { return m_pSkinBtnClear; }
    QMenu* AddMenu() const { return m_pMenuAdd; }

signals:
    void SigAddTask(EFILEITEMTYPE kind);
    void SigDel();
    void SigClear();

public slots:
    void OnAdd();
    void OnDel() { emit SigDel(); }
    void OnClear() { emit SigClear(); }
    void OnClickAddLocalFile() { emit SigAddTask(mediaprobe::FILE_ITEM_LOCAL_FILE); }
    void OnClickAddStream() { emit SigAddTask(mediaprobe::FILE_ITEM_NET_STREAM); }
    void OnClickAddDesktop() { emit SigAddTask(mediaprobe::FILE_ITEM_DESKTOP); }
    void OnCtrlDisable(bool disable);

private:
    bool SetupUI();
    bool CreateLayout();
    bool ConnectSignals();
    void Release();

    SkinMergeButton* m_pBtnAdd = nullptr;
    QPushButton* m_pSkinBtnDel = nullptr;
    QPushButton* m_pSkinBtnClear = nullptr;
    QMenu* m_pMenuAdd = nullptr;
    QHBoxLayout* m_pHLayout = nullptr;
    QAction* m_pActLocalFile = nullptr;
    QAction* m_pActStream = nullptr;
    QAction* m_pActDesktop = nullptr;
    QString m_strAddBkgPixmap;
    QString m_strAddPixmap1;
    QString m_strAddPixmap2;
    QString m_strAddPixmap3;
    QString m_strAddPixmap4;
    QColor m_colorAddText;
};
