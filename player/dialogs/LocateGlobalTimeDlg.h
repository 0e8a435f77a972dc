// Asks for an absolute date and time inside the file's absolute time range; the chosen time is
// reported through Sig_PlayLocateByGlobalTime only when it lies in the range. Times are compared at
// whole seconds, which is what the edit offers. GUI thread.
#pragma once

#include "CustomDialog.h"
#include "Kinetra.h"

class QDateTimeEdit;
class QGridLayout;
class QLabel;

class LocateGlobalTimeDlg : public CustomDialog {
    Q_OBJECT

public:
    explicit LocateGlobalTimeDlg(QWidget* parent);
    ~LocateGlobalTimeDlg() override;

    // Builds the dialog; false at the first step that fails, or without a skin manager.
    bool Init();
    // The range the time must lie in; the edit starts at its begin. False for a null bound.
    bool SetTimeRange(const KNTR4_SYSTEM_TIME* begin, const KNTR4_SYSTEM_TIME* end);
    bool UnInit();

    bool ConnectSignals() override;
    bool InitBkgs() override;
    void UpdateSkin() override;

signals:
    // The record lives only while the signal is delivered.
    void Sig_PlayLocateByGlobalTime(KNTR4_SYSTEM_TIME* time);

public slots:
    bool On_OK() override;

private:
    bool SetupUi(QWidget* area);
    bool RetranslateUi();

    KNTR4_SYSTEM_TIME m_stRangeBegin{};
    KNTR4_SYSTEM_TIME m_stRangeEnd{};
    QGridLayout* m_pClientGLayout = nullptr;
    QLabel* m_pLabelRangeBegin = nullptr;
    QLabel* m_pLabelRangeEnd = nullptr;
    QDateTimeEdit* m_pDateTimeEdit = nullptr;
    QLabel* m_pLabelPleaseInput = nullptr;
};
