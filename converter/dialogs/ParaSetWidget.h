// The target parameter panel of the add-task wizard: container, video and audio parameters chosen
// within what the engine can write, recommended values per container, every later list narrowed
// when an earlier choice changes, input checks against the source, and a copy of the target
// parameters of an existing task. GUI thread.
#pragma once

#include <QWidget>
#include <vector>

#include "ConvertTaskRecords.h"
#include "ParaSetTables.h"

class ConvertEngine;
class CopyList;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One existing task offered by the copy list.
struct COPY_SOURCE {
    char szLabel[256];
    MEDIA_PARA stPara;
};

class ParaSetWidget : public QWidget {
    Q_OBJECT

public:
    explicit ParaSetWidget(QWidget* parent = nullptr);
    ~ParaSetWidget() override;

    bool InitDialog();
    // Every list rebuilt; ends on MPEG2-PS with its recommended parameters.
    void RefreshControls();
    void SetMediaPara(const MEDIA_PARA* source, const MEDIA_PARA* target);
    // Edit mode: both blocks copied and every control set from `target`.
    void SetModifyPara(const MEDIA_PARA* source, const MEDIA_PARA* target);
    bool SetExistingTasks(const std::vector<ITEM_INFO>* fileTasks,
                          const std::vector<STREAM_ITEM_INFO>* streamTasks);
    // The input check of the wizard's parameter step; `mode` 0 file, 1 folder, 2 stream, 3 edit.
    bool CheckPara(int mode);
    bool GetTargetPara(const MEDIA_PARA* source, MEDIA_PARA* target);
    bool GetTargetPara(MEDIA_PARA* target);

public slots:
    void OnComBoxTargetFormatChanged();
    void OnComBoxVideoTypeChanged();
    void OnComBoxAudioTypeChanged();
    void OnComBoxResolutionChanged();
    void OnComBoxTrackChanged();
    void OnComBoxSampleChanged();
    void OnComBoxBitRateChanged();
    void OnBtnRenewRecommendClicked();
    void OnComBoxFrameRateChanged();
    void OnComBoxCodeRateChanged();
    void OnBtnCopyClicked();
    void OnListCopyClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool SetupUI();
    QHBoxLayout* AddParamRow(QLabel*& label, QComboBox*& list);
    bool ConnectSignals();
    bool InitStyleSheets();
    void ReleaseWidgets();

    void InitRecommendTable();
    void ApplyRecommendPara();
    // Every list below the format, from the target block, in dependency order.
    void RebuildBelowFormat();
    void FillFormatList();
    void FillVideoList();
    void FillResolutionList();
    void FillVideoBitRateList();
    void FillFrameRateList();
    void FillAudioList();
    void FillTrackList();
    void FillSampleRateList();
    void FillAudioBitRateList();
    // The audio side below the codec: track, sample rate, audio bit rate.
    void RefillAudioDetails();
    // Sets every control from `para`, which is read only (the slots change the target block).
    void PositionControls(const MEDIA_PARA& para);
    bool CheckInput();
    void ShowTip(const char* key);

    ConvertEngine* m_pEngine = nullptr;
    int m_nVideoChoices[VIDEO_INDEX_COUNT];
    int m_nVideoCount = 0;
    int m_nResolutionIndex = 0;
    int m_nAudioChoices[AUDIO_INDEX_COUNT];
    int m_nAudioCount = 0;
    RECOMMEND_PARA m_recommend[PANEL_FORMAT_COUNT];
    MEDIA_PARA m_stTargetPara;
    MEDIA_PARA m_stSourcePara;
    std::vector<COPY_SOURCE> m_vecCopySources;

    // The form's widgets and layouts; all null before SetupUI and after ReleaseWidgets.
    struct Form {
        QVBoxLayout* m_pMainLayout = nullptr;
        QVBoxLayout* m_pContentLayout = nullptr;
        QHBoxLayout* m_pPromptLayout = nullptr;
        QWidget* m_pPromptContainer = nullptr;
        QHBoxLayout* m_pPromptInnerLayout = nullptr;
        QLabel* m_pLabelPromptIcon = nullptr;
        QLabel* m_pLabelPrompt = nullptr;
        QHBoxLayout* m_pFormatLayout = nullptr;
        QLabel* m_pLabelFormat = nullptr;
        QComboBox* m_pComboFormat = nullptr;
        QPushButton* m_pBtnRestore = nullptr;
        QPushButton* m_pBtnCopy = nullptr;
        QLabel* m_pLabelLine = nullptr;
        QVBoxLayout* m_pParamLayout = nullptr;
        QPushButton* m_pBtnVideo = nullptr;
        QLabel* m_pLabelVideo = nullptr;
        QComboBox* m_pComboVideo = nullptr;
        QLabel* m_pLabelResolution = nullptr;
        QComboBox* m_pComboResolution = nullptr;
        QLabel* m_pLabelWidth = nullptr;
        QLineEdit* m_pEditWidth = nullptr;
        QLabel* m_pLabelHeight = nullptr;
        QLineEdit* m_pEditHeight = nullptr;
        QLabel* m_pLabelCodeRate = nullptr;
        QComboBox* m_pComboCodeRate = nullptr;
        QLabel* m_pLabelKbps = nullptr;
        QLabel* m_pLabelFrameRate = nullptr;
        QComboBox* m_pComboFrameRate = nullptr;
        QLineEdit* m_pEditFrameRate = nullptr;
        QLabel* m_pLabelFps = nullptr;
        QPushButton* m_pBtnAudio = nullptr;
        QLabel* m_pLabelAudio = nullptr;
        QComboBox* m_pComboAudio = nullptr;
        QLabel* m_pLabelTrack = nullptr;
        QComboBox* m_pComboTrack = nullptr;
        QLabel* m_pLabelSampleRate = nullptr;
        QComboBox* m_pComboSampleRate = nullptr;
        QLabel* m_pLabelBitRate = nullptr;
        QComboBox* m_pComboBitRate = nullptr;
        QLabel* m_pLabelBps = nullptr;
        std::vector<QHBoxLayout*> m_rowLayouts;
        CopyList* m_pCopyList = nullptr;
    };
    Form m_ui;
};
