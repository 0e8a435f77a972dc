// The file-information window: thumbnail, name, duration and size on disk of the selected window's
// file, then its container, resolution, video format, frame rate, audio format and path. The
// container and codecs come from analysing the file itself. GUI thread.
#pragma once

#include <cstdint>

#include <QString>

#include "CustomDialog.h"
#include "PictureInfo.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPixmap;
class QVBoxLayout;

class CFileInfoDlg : public CustomDialog {
    Q_OBJECT

public:
    // "1023 B", "1.00 KB", "1024.00 KB", "1.00 MB"...; MB is the largest unit.
    static QString SizeText(uint64_t bytes);
    // Hours, minutes and seconds, two digits each at least.
    static QString DurationText(uint32_t seconds);
    // The names of the analyser's codes; empty for a code without one.
    static QString ContainerName(int code);
    static QString VideoName(int code);
    static QString AudioName(int code);

    explicit CFileInfoDlg(QWidget* parent);
    ~CFileInfoDlg() override;

    // Builds the dialog; false only without a skin manager.
    bool Init();
    bool UnInit();
    // Fills the dialog for the file of `picture`; the thumbnail (caller's, may be null) is copied.
    // False for null or a file the analyser cannot read (the values then stay empty).
    bool ShowFileInfo(const PictureInfo* picture, uint32_t durationSeconds,
                      const QPixmap* thumbnail);

    bool InitBkgs() override;
    void UpdateSkin() override;

private:
    void SetupUi(QWidget* area);
    void RetranslateUi();

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_pFileThumbContainer = nullptr;
    QLabel* m_pLabelThumb = nullptr;
    QWidget* m_pFileNameContainer = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* m_pLabelValue_FileName = nullptr;
    QLabel* m_pLabelValue_FileTime = nullptr;
    QLabel* m_pLabelValue_FileDiskSize = nullptr;
    QLabel* m_pLabelSpaceLine_3 = nullptr;
    QWidget* m_pPackageInfoContainer = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* m_pLabelName_FileType = nullptr;
    QLabel* m_pLabelValue_FileType = nullptr;
    QLabel* m_pLabelName_Resolution = nullptr;
    QLabel* m_pLabelValue_Resolution = nullptr;
    QLabel* m_pLabelName_VideoType = nullptr;
    QLabel* m_pLabelValue_VideoType = nullptr;
    QLabel* m_pLabelName_FrameRate = nullptr;
    QLabel* m_pLabelValue_FrameRate = nullptr;
    QLabel* m_pLabelName_SoundType = nullptr;
    QLabel* m_pLabelValue_SoundType = nullptr;
    QLabel* m_pLabelName_FilePath = nullptr;
    QLabel* m_pLabelValue_FilePath = nullptr;
};
