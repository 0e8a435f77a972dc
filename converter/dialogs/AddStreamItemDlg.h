// The add-task wizard's device-stream page: the device's address, port, channel, stream type and
// login; Test probes the device (Online/Offline and the stream's format and codecs, on the
// session's worker, so the window stays live); the package size and the saving folder of the
// recording. It fills one task record that the wizard takes after Next. Owned by the wizard's
// stacked widget for one wizard run; GUI thread.
#pragma once

#include <memory>

#include <QStringList>
#include <QWidget>

#include "ConvertTaskRecords.h"
#include "DeviceSessionPtr.h"

class CSkinButton;
struct DeviceProbe;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

class AddStreamItemDlg : public QWidget {
    Q_OBJECT

public:
    explicit AddStreamItemDlg(QWidget* parent = nullptr);
    // Releases the widgets; the session's destruction closes whatever the device still holds.
    ~AddStreamItemDlg() override;

    // Creates the session, builds the form, connects it and styles it; false (nothing built)
    // when a step fails.
    bool InitDialog();
    // The Next check: a tested, reachable device whose stream was detected with the form as it
    // is now, and a usable saving folder.
    bool CheckStreamInput();
    // Completes the record (output file and package size) and copies it to `info`.
    void GetStreamItemInfo(STREAM_ITEM_INFO* info);
    // The session that probes the device (tests shorten its bounds).
    DeviceStreamSession* GetSession() const { return m_pSession.get(); }

public slots:
    void OnBtnDetectClicked();
    void OnBtnTargetClicked();
    void OnSliderGranularityChanged();
    void OnEditGranularityChanged();

private:
    bool SetupUI();
    void SetupPromptBar();
    void SetupDeviceGrid();
    void SetupDeviceInfoBox();
    void SetupPackageRow();
    void SetupPathRow();
    void ReTranslateUI();
    bool ConnectSignals();
    bool InitStyleSheets();
    void ReleaseWidgets();
    bool DetectDevice();
    void OnDetectFinished(const DeviceProbe& probe);
    void ShowDeviceState();
    void ShowStreamMediaInfo();
    bool CheckDeviceInput();
    // The connection fields as typed now, in one list to compare with the tested ones.
    QStringList ConnectionForm() const;
    void ShowTip(const char* key);

    QVBoxLayout* m_pMainVLayout = nullptr;
    QWidget* m_pPromptContainer = nullptr;
    QLabel* m_pLabelPromptIcon = nullptr;
    QLabel* m_pLabelPrompt = nullptr;
    QGridLayout* m_pDeviceGridLayout = nullptr;
    QLabel* m_pLabelIpAddress = nullptr;
    QLineEdit* m_pEditIpAddress = nullptr;
    QLabel* m_pLabelPort = nullptr;
    QLineEdit* m_pEditPort = nullptr;
    QLabel* m_pLabelChannel = nullptr;
    QLineEdit* m_pEditChannel = nullptr;
    QLabel* m_pLabelStreamType = nullptr;
    QComboBox* m_pComboStreamType = nullptr;
    QLabel* m_pLabelUsername = nullptr;
    QLineEdit* m_pEditUsername = nullptr;
    QLabel* m_pLabelPassword = nullptr;
    QLineEdit* m_pEditPassword = nullptr;
    CSkinButton* m_pBtnDetect = nullptr;
    QWidget* m_pDeviceInfoContainer = nullptr;
    QLabel* m_pLabelState = nullptr;
    QLabel* m_pLabelStateIcon = nullptr;
    QLabel* m_pLabelStateText = nullptr;
    QLabel* m_pLabelSystemType = nullptr;
    QLabel* m_pLabelSystemValue = nullptr;
    QLabel* m_pLabelVideoType = nullptr;
    QLabel* m_pLabelVideoValue = nullptr;
    QLabel* m_pLabelAudioType = nullptr;
    QLabel* m_pLabelAudioValue = nullptr;
    QLabel* m_pLabelGranularity = nullptr;
    QSlider* m_pSliderGranularity = nullptr;
    QLineEdit* m_pEditGranularity = nullptr;
    QLabel* m_pLabelUnit = nullptr;
    QLabel* m_pLabelOutputDir = nullptr;
    QLineEdit* m_pEditOutputDir = nullptr;
    CSkinButton* m_pBtnTarget = nullptr;

    QString m_strSelectFolderTip;
    STREAM_ITEM_INFO m_stItemInfo{};
    DeviceSessionPtr m_pSession;
    bool m_bTested = false;
    // The last probe found the stream's header and filled the source parameters.
    bool m_bDetected = false;
    // The connection fields of the last Test: a task is only made from what was tested.
    QStringList m_testedForm;
    QString m_strFormatName;
    QString m_strVideoName;
    QString m_strAudioName;
};
