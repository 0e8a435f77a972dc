// The panel above the play list that narrows it by file name or by recorder time. Two mode buttons
// switch between a name bar and a time bar; the bar only emits what to search for, and the play
// list shows the matching rows. GUI thread only.
#pragma once

#include <QWidget>

#include "IObserverBase.h"
#include "Kinetra.h"

class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PlayListSearchBar : public QWidget, public IObserverBase {
    Q_OBJECT
public:
    explicit PlayListSearchBar(QWidget* parent = nullptr);
    ~PlayListSearchBar() override;

    bool Init();
    bool RetranslateUi();
    bool SetupUi(QWidget* form);
    bool SetObjectNames();
    bool ConnectSignals();
    // 0 name bar, 1 time bar; a real change makes the list show every row again.
    bool SwitchSearchMode(int mode);
    int SearchMode() const { return m_nSearchMode; }

    void UpdateSkin() override;

signals:
    void Sig_SearchByFileName(QString name);
    // The record lives only during the emission.
    void Sig_SearchByGlobalTime(KNTR4_SYSTEM_TIME* time);
    void Sig_SearchShowAllFiles();

public slots:
    bool On_ShowSearchNameBar() { return SwitchSearchMode(0); }
    bool On_ShowSearchTimeBar() { return SwitchSearchMode(1); }
    bool On_SearchByFileName();
    bool On_SearchByGlobalTime();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_pSearchTitleBar = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_pBtnShowNameBar = nullptr;
    QPushButton* m_pBtnShowTimeBar = nullptr;
    QWidget* m_pSearchNameBar = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLineEdit* m_pEditSearchName = nullptr;
    QPushButton* m_pBtnSearchName = nullptr;
    QWidget* m_pSearchTimeBar = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QDateTimeEdit* m_pSearchTimeEdit = nullptr;
    QPushButton* m_pBtnSearchTime = nullptr;
    QLabel* m_pLabelBottomShadows = nullptr;
    int m_nSearchMode = -1;
};
