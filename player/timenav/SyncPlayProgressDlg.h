// The panel of synchronized playback in the windowed player: a time ruler of whole calendar days,
// one bar per synchronized file marking its recorder-time range, the file names, a red line with
// the absolute time of the play position, and a zoom slider. Dragging the red line seeks all the
// synchronized windows (through Sig_SyncPlayLocate, which the main window handles). GUI thread.
#pragma once

#include <vector>

#include "SyncRulerPanel.h"

class CCustomSlider;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SyncPlayHost;

class SyncPlayProgressDlg : public SyncRulerPanel {
    Q_OBJECT

public:
    explicit SyncPlayProgressDlg(QWidget* parent = nullptr);
    ~SyncPlayProgressDlg() override;

    bool SetMainWnd(SyncPlayHost* mainWnd);
    bool Init();
    bool RetranslateUi();
    // Takes a new synchronized set and shows it; false for a null range, a missing floating label,
    // or a ruler span that is empty or longer than synchronized playback allows.
    bool SetSyncInfo(const std::vector<SyncRulerFile>* files, const FILE_INFO_SYNC* first,
                     const FILE_INFO_SYNC* second);
    bool ResetSyncInfo();
    // Moves the red line to an absolute time; the time is kept but the line stays while the user
    // drags it.
    bool SetCurPlayTime(const KNTR4_SYSTEM_TIME* time);
    bool SetRulerScale(int zoom);
    bool ShowPlayPos(const KNTR4_SYSTEM_TIME* time);
    void UpdateSkin() override;

signals:
    // The user dropped the red line at `fraction` of the ruler span, at recorder time `time` (the
    // record belongs to the panel and is valid while the signal is delivered).
    void Sig_SyncPlayLocate(double fraction, KNTR4_SYSTEM_TIME* time);

public slots:
    bool On_VScrollBarValueChange(int value);
    bool On_HScrollBarValueChange(int value);
    bool On_RulerScaleChange(int value);
    bool On_RulerScalePlus();
    bool On_RulerScaleMinus();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool SetupUi();
    bool ConnectSignals();
    bool CreateFloatingLabels();
    void SetTitle();
    bool ShowFileLabels(int firstRow);
    void ResetZoomSlider();
    // The fraction and time of the ruler under `pos` (dialog coordinates); false off the ruler.
    bool LocateAt(QPoint pos, double* fraction, KNTR4_SYSTEM_TIME* time) const;

    KNTR4_SYSTEM_TIME m_stLocateTime{};
    bool m_bDragging = false;
    bool m_bCentrePending = false;

    QGridLayout* gridLayout = nullptr;
    QLabel* m_pLabelSyncPlayTitle = nullptr;
    QLabel* m_pLabelFileName[3] = {nullptr, nullptr, nullptr};
    QWidget* m_pSliderRulerContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_pBtnRulerMinus = nullptr;
    CCustomSlider* m_pSliderRulerScale = nullptr;
    QPushButton* m_pBtnRulerPlus = nullptr;
    QLabel* m_pLabelPlayPosSysTime = nullptr;
};
