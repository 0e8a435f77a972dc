/*
 * Shows the properties of one media file in a dialog built on CustomDialog. Init builds the
 * labels, writes the captions and registers for skin changes; ShowFileInfo can then be called for
 * each file to fill in the values. Picture size and frame rate come from the caller's PictureInfo,
 * the duration is passed in, and the container and codecs come from analysing the file. Static
 * helpers turn numbers and codes into text. ShowFileInfo writes to labels that Init creates, so
 * Init must run first.
 */
#include "CFileInfoDlg.h"

#include <map>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "CPlayHelper.h"
#include "CSkinButton.h"
#include "DialogSupport.h"
#include "FileAnalysisInfo.h"

namespace {

constexpr int kSkinGroup = 4;
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * 1024;

// Looks a code up in one of the tables below and passes its name through tr. An unknown code gives
// an empty string, so its label is blank rather than wrong.
QString NameOf(const std::map<int, const char*>& names, int code)
{
    const auto found = names.find(code);
    return found == names.end() ? QString() : CFileInfoDlg::tr(found->second);
}

QLabel* NamedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// Picks the largest unit that fits, with units of 1024: 1023 gives "1023 B", 1536 gives "1.50 KB"
// and 1048576 gives "1.00 MB". MB is the top unit, so 5 GiB reads "5120.00 MB".
QString CFileInfoDlg::SizeText(uint64_t bytes)
{
    if (bytes >= kMiB)
        return QString::asprintf("%.2f MB", double(bytes) / double(kMiB));
    if (bytes >= kKiB)
        return QString::asprintf("%.2f KB", double(bytes) / double(kKiB));
    return QString::number(bytes) + " B";
}

QString CFileInfoDlg::DurationText(uint32_t seconds)
{
    // The remainder is taken before the division, so 3725 seconds give 1, 125 / 60 = 2 and 5:
    // "01:02:05". Hours do not wrap at a day and may take more than two digits, as in "100:00:00"
    // for 360000.
    return QString::asprintf("%02u:%02u:%02u", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

QString CFileInfoDlg::ContainerName(int code)
{
    // Built on the first call and kept, as are the two tables below. Code 0 has an entry of its
    // own and so shows a word, unlike an unknown code.
    static const std::map<int, const char*> names{{0, "no"}, {1, "tov"}, {2, "PS"},
                                                  {3, "TS"}, {4, "RTP"}, {5, "MP4"}};
    return NameOf(names, code);
}

QString CFileInfoDlg::VideoName(int code)
{
    // The codes are not contiguous (0x100 follows 6), which is why this is a map and not an array.
    static const std::map<int, const char*> names{{0, "No"},    {1, "H264"},      {2, "MPEG2"},
                                                  {3, "MPEG4"}, {4, "MJPEG"},     {5, "H265"},
                                                  {6, "SVAC"},  {0x100, "AVC264"}};
    return NameOf(names, code);
}

QString CFileInfoDlg::AudioName(int code)
{
    static const std::map<int, const char*> names{
        {0, "No"},          {0x2000, "MPEG"},   {0x2001, "AAC"},  {0x3000, "AMR"}, {0x7001, "PCM"},
        {0x7110, "G711_U"}, {0x7111, "G711_A"}, {0x7221, "G722"}, {0x7260, "G726"}};
    return NameOf(names, code);
}

CFileInfoDlg::CFileInfoDlg(QWidget* parent) : CustomDialog(parent) {}

CFileInfoDlg::~CFileInfoDlg()
{
    // Ends the skin registration, so a dialog being destroyed is no longer told of skin changes.
    UnInit();
}

bool CFileInfoDlg::Init()
{
    // The widgets come first: InitBkgs and RetranslateUi work on buttons and labels that must
    // already exist. Following the skin comes last, and its result is what Init returns.
    SetupUI(this);
    SetupUi(GetClientWidget());
    InitBkgs();
    ConnectSignals();
    RetranslateUi();
    return dialogs::FollowSkin(this);
}

bool CFileInfoDlg::UnInit()
{
    return dialogs::StopFollowingSkin(this);
}

// Lays out three blocks from top to bottom: the header with thumbnail, name, duration and size, a
// line one pixel high, and a grid of caption and value pairs. Every widget gets a parent, so Qt
// deletes it with the dialog.
void CFileInfoDlg::SetupUi(QWidget* area)
{
    verticalLayout = new QVBoxLayout(area);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_pFileThumbContainer = new QWidget(area);
    m_pFileThumbContainer->setObjectName("m_pFileThumbContainer");
    m_pFileThumbContainer->setFixedHeight(100);
    auto* header = new QHBoxLayout(m_pFileThumbContainer);
    header->setSpacing(20);
    // The right margin of -1 is left to the widget style.
    header->setContentsMargins(25, 5, -1, 10);
    m_pLabelThumb = NamedLabel(m_pFileThumbContainer, "m_pLabelThumb");
    m_pLabelThumb->setFixedSize(70, 54);
    m_pFileNameContainer = new QWidget(m_pFileThumbContainer);
    m_pFileNameContainer->setObjectName("m_pFileNameContainer");
    verticalLayout_2 = new QVBoxLayout(m_pFileNameContainer);
    verticalLayout_2->setSpacing(3);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    m_pLabelValue_FileName = NamedLabel(m_pFileNameContainer, "m_pLabelValue_FileName");
    // The fixed width keeps a long file name from widening the dialog; ShowFileInfo puts the whole
    // name in the tool tip.
    m_pLabelValue_FileName->setFixedWidth(180);
    m_pLabelValue_FileTime = NamedLabel(m_pFileNameContainer, "m_pLabelValue_FileTime");
    m_pLabelValue_FileTime->setFixedHeight(20);
    m_pLabelValue_FileDiskSize = NamedLabel(m_pFileNameContainer, "m_pLabelValue_FileDiskSize");
    m_pLabelValue_FileDiskSize->setFixedHeight(20);
    verticalLayout_2->addWidget(m_pLabelValue_FileName);
    verticalLayout_2->addWidget(m_pLabelValue_FileTime);
    verticalLayout_2->addWidget(m_pLabelValue_FileDiskSize);
    header->addWidget(m_pLabelThumb);
    header->addWidget(m_pFileNameContainer);

    m_pLabelSpaceLine_3 = NamedLabel(area, "m_pLabelSpaceLine_3");
    m_pLabelSpaceLine_3->setFixedHeight(1);

    m_pPackageInfoContainer = new QWidget(area);
    m_pPackageInfoContainer->setObjectName("m_pPackageInfoContainer");
    gridLayout_2 = new QGridLayout(m_pPackageInfoContainer);
    gridLayout_2->setHorizontalSpacing(9);
    gridLayout_2->setVerticalSpacing(3);
    gridLayout_2->setContentsMargins(30, 10, 30, 20);
    // Each row names the caption's member and the value's member, with the object name for each.
    // The loop creates the labels and stores them through these addresses, so a label missing here
    // would leave its member null when texts are set.
    const std::pair<QLabel**, const char*> rows[][2] = {
        {{&m_pLabelName_FileType, "m_pLabelName_FileType"},
         {&m_pLabelValue_FileType, "m_pLabelValue_FileType"}},
        {{&m_pLabelName_Resolution, "m_pLabelName_Resolution"},
         {&m_pLabelValue_Resolution, "m_pLabelValue_Resolution"}},
        {{&m_pLabelName_VideoType, "m_pLabelName_VideoType"},
         {&m_pLabelValue_VideoType, "m_pLabelValue_VideoType"}},
        {{&m_pLabelName_FrameRate, "m_pLabelName_FrameRate"},
         {&m_pLabelValue_FrameRate, "m_pLabelValue_FrameRate"}},
        {{&m_pLabelName_SoundType, "m_pLabelName_SoundType"},
         {&m_pLabelValue_SoundType, "m_pLabelValue_SoundType"}},
        {{&m_pLabelName_FilePath, "m_pLabelName_FilePath"},
         {&m_pLabelValue_FilePath, "m_pLabelValue_FilePath"}},
    };
    // The bound is written out, so it has to change together with the number of rows in the table.
    for (int row = 0; row < 6; ++row) {
        // Stores the new label in the class member and in the local pointer at once.
        QLabel* name = *rows[row][0].first =
            NamedLabel(m_pPackageInfoContainer, rows[row][0].second);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The first caption keeps its natural size; the others are limited to 80 by 90.
        if (row > 0)
            name->setMaximumSize(80, 90);
        QLabel* value = *rows[row][1].first =
            NamedLabel(m_pPackageInfoContainer, rows[row][1].second);
        gridLayout_2->addWidget(name, row, 0);
        gridLayout_2->addWidget(value, row, 1);
    }
    // Has to follow the loop, which creates this label. As with the file name, a long path cannot
    // widen the dialog.
    m_pLabelValue_FilePath->setFixedWidth(220);

    verticalLayout->addWidget(m_pFileThumbContainer, 0);
    verticalLayout->addWidget(m_pLabelSpaceLine_3, 0);
    verticalLayout->addWidget(m_pPackageInfoContainer, 0);
}

// Leaves OK as the only one of the base dialog's OK, Cancel and Apply buttons that is not hidden
// here, as there is nothing to cancel or apply.
bool CFileInfoDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    m_pBtnBaseCancel->setVisible(false);
    m_pBtnBaseApply->setVisible(false);
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    // The skin's buttons take no focus, so Enter confirms only through the default button.
    m_pBtnBaseOK->setDefault(true);
    return true;
}

// Writes the title and captions only. The values stay as ShowFileInfo left them, including a
// frame-rate message in the language of that time.
void CFileInfoDlg::RetranslateUi()
{
    ReTranslateUI(this);
    SetTitleText(dialogs::Text("IDS_Global_FileInfo", "File Info"));
    m_pLabelName_FileType->setText(dialogs::Text("IDS_FileInfoDlg_FileType", "File Type"));
    m_pLabelName_Resolution->setText(dialogs::Text("IDS_FileInfoDlg_Resolution", "Resolution"));
    m_pLabelName_VideoType->setText(dialogs::Text("IDS_FileInfoDlg_VideoFormat", "Video Format"));
    m_pLabelName_FrameRate->setText(dialogs::Text("IDS_FileInfoDlg_VideoFrameRate", "Frame Rate"));
    m_pLabelName_SoundType->setText(dialogs::Text("IDS_FileInfoDlg_AudioFormat", "Audio Format"));
    m_pLabelName_FilePath->setText(dialogs::Text("IDS_FileInfoDlg_FilePath", "File Path"));
}

// Gathers everything before it writes to the first label, so a null picture or a failed analysis
// returns false with the previous file's values still shown in full.
bool CFileInfoDlg::ShowFileInfo(const PictureInfo* picture, uint32_t durationSeconds,
                                const QPixmap* thumbnail)
{
    if (!picture)
        return false;
    _FA_FILE_INFO_ facts;
    if (!CPlayHelper::AnalyzeFileInfo(picture->strFilePath, &facts))
        return false;
    const QString name = CPlayHelper::GetFileNameFormPath(picture->strFilePath);
    uint64_t bytes = 0;
    // A size that cannot be read shows nothing rather than a made-up 0 B.
    const QString size =
        CPlayHelper::GetFileDiskSize(picture->strFilePath, bytes) ? SizeText(bytes) : QString();
    // A rate below 1 is shown as a sentence, because the number itself would tell the user little.
    const QString frameRate =
        picture->nFrameRate >= 1
            ? QString::number(picture->nFrameRate)
            : dialogs::Text("IDS_FileInfoDlg_FrameRateLessThan1", "Frame rate is less than 1 fps.");
    // Without a thumbnail the label keeps the picture it had, possibly that of the file shown
    // before.
    if (thumbnail)
        m_pLabelThumb->setPixmap(*thumbnail);
    // The label may show a shortened name, so the tool tip carries the full one; the path below is
    // treated the same way.
    CPlayHelper::SetTextLabelElidedText(m_pLabelValue_FileName, name);
    m_pLabelValue_FileName->setToolTip(name);
    m_pLabelValue_FileType->setText(ContainerName(facts.nSystemFormat));
    // Despite its name, this label shows the playing time passed in by the caller, not a file
    // date.
    m_pLabelValue_FileTime->setText(DurationText(durationSeconds));
    m_pLabelValue_FileDiskSize->setText(size);
    m_pLabelValue_SoundType->setText(AudioName(facts.nAudioCodec));
    // Gives, for example, "1920 * 1080".
    m_pLabelValue_Resolution->setText(
        QString("%1 * %2").arg(picture->nWidth).arg(picture->nHeight));
    m_pLabelValue_VideoType->setText(VideoName(facts.nVideoCodec));
    m_pLabelValue_FrameRate->setText(frameRate);
    CPlayHelper::SetTextLabelElidedText(m_pLabelValue_FilePath, picture->strFilePath);
    m_pLabelValue_FilePath->setToolTip(picture->strFilePath);
    return true;
}

void CFileInfoDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    // Applied after the base class has updated itself, so this dialog's own style sheet is set
    // last.
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
