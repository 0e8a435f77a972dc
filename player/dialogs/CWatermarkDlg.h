// The watermark window: the recording device's MAC address, serial number, channel, the absolute
// time stamped into the stream and two device codes, from the selected window's watermark record.
// While visible it asks once a second for fresh data (Sig_WatermarkTimer); the main window answers
// with ShowWatermarkInfo. Closing only hides it. GUI thread.
#pragma once

#include <QString>

#include "CustomDialog.h"

struct WatermarkInfo;
class QGridLayout;
class QLabel;
class QTimer;

// The six texts of a watermark record, in the window's row order.
struct WatermarkTexts {
    QString mac;
    QString deviceSN;
    QString chan;
    QString gTime;
    QString deviceInfo;
    QString deviceType;
};

class CWatermarkDlg : public CustomDialog {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 1000;

    // The texts of a record whose packed time is not 0.
    static WatermarkTexts Decode(const WatermarkInfo& info);

    explicit CWatermarkDlg(QWidget* parent);
    ~CWatermarkDlg() override;

    // Builds the window and starts its refresh timer; false when the timer cannot be wired or
    // without a skin manager.
    bool Init();
    bool UnInit();
    // Shows `info`; a packed time of 0 empties every value. False for null.
    bool ShowWatermarkInfo(const WatermarkInfo* info);

    bool InitBkgs() override;
    void UpdateSkin() override;
    // The title in the present language, after a change of language.
    void RetranslateUi();

signals:
    void Sig_WatermarkTimer();

public slots:
    bool On_WatermarkTimer();

private:
    void SetupUi(QWidget* area);

    QTimer* m_pTimer = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* m_pLabelName_Mac = nullptr;
    QLabel* m_pLabelValue_Mac = nullptr;
    QLabel* m_pLabelName_DeviceSN = nullptr;
    QLabel* m_pLabelValue_DeviceSN = nullptr;
    QLabel* m_pLabelName_Chan = nullptr;
    QLabel* m_pLabelValue_Chan = nullptr;
    QLabel* m_pLabelName_GTime = nullptr;
    QLabel* m_pLabelValue_GTime = nullptr;
    QLabel* m_pLabelName_DeviceInfo = nullptr;
    QLabel* m_pLabelValue_DeviceInfo = nullptr;
    QLabel* m_pLabelName_DeviceType = nullptr;
    QLabel* m_pLabelValue_DeviceType = nullptr;
};
