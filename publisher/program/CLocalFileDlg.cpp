/*
 * Lets the user pick a recording and checks it before it is published. The class adds a file row
 * to the form of NewTaskDlg: CreateSourceControls makes the widgets, and SetupLayout and
 * ConnectControls need them to exist. OnAddFile writes the chosen path into the edit, and
 * ConfirmPublish later reads it back from there, tests it against the chosen protocol and explains
 * a refusal.
 */
#include "CLocalFileDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CPlayHelper.h"
#include "CreateIfMissing.h"
#include "CustomMessageBox.h"
#include "PublisherText.h"
#include "TaskResultMessage.h"
#include "TaskUrl.h"
#include "engine/LocalFileCheck.h"
#include "probe/PublishCapability.h"

namespace {

const NewTaskDlg::Traits kTraits = {0,
                                    25,
                                    24,
                                    "IDS_RVH_NEWTASK_FILESTREAM",
                                    "LocalFile",
                                    "IDS_RVH_GLOBAL_PROTOCOL",
                                    "m_pComboBoxProtocolType",
                                    "TaskUrl",
                                    "IDS_FILE_TASK",
                                    "fileTask-",
                                    false};

}  // namespace

CLocalFileDlg::CLocalFileDlg(QWidget* parent) : NewTaskDlg(kTraits, parent) {}

CLocalFileDlg::~CLocalFileDlg()
{
    CLocalFileDlg::Release();
}

bool CLocalFileDlg::CreateSourceControls()
{
    // The null test keeps a repeated call from making a second caption.
    if (m_pLabelFilePath == nullptr)
        m_pLabelFilePath = MakeCaption("IDS_RVH_LOCALFILE_FILEPATH", "FilePath");
    if (m_pLabelFilePath == nullptr || !CreateIfMissing(m_pLiEdFilePath, this) ||
        !CreateIfMissing(m_pBtnAddFilePath, this) || !CreateIfMissing(m_pLabelFilePathTip, this))
        return false;
    m_pLiEdFilePath->setObjectName("m_pLiEdFilePath");
    m_pLiEdFilePath->setFixedSize(250, RowHeight());
    m_pLiEdFilePath->setContextMenuPolicy(Qt::NoContextMenu);
    m_pBtnAddFilePath->setObjectName("m_pBtnAddFilePath");
    m_pBtnAddFilePath->setFixedSize(60, 24);
    m_pBtnAddFilePath->setText(PublisherText("IDS_RVH_LOCALFILE_ADDFILEPATH", "Add"));
    m_pLabelFilePathTip->setObjectName("m_pLabelFilePathTip");
    m_pLabelFilePathTip->setFixedHeight(RowHeight());
    return true;
}

bool CLocalFileDlg::SetupLayout()
{
    // Only the file row's layout is made here; the base's form takes it together with its widgets
    // and both tip labels.
    return CreateIfMissing(m_pHLayoutFilePath) &&
           SetupFormLayout(m_pHLayoutFilePath,
                           {m_pLabelFilePath, m_pLiEdFilePath, m_pBtnAddFilePath}, 4,
                           {m_pLabelFilePathTip, m_pLabelTaskNameTip});
}

bool CLocalFileDlg::ConnectControls()
{
    // OnChangedFilePath is driven by the task name edit, whatever its name says; text changes in
    // the path edit are not connected here.
    return CustomDialog::ConnectSignals() &&
           connect(m_pBtnCancel, &QPushButton::pressed, this, &CLocalFileDlg::OnCancel) &&
           connect(m_pBtnPublish, &QPushButton::pressed, this, &CLocalFileDlg::OnPublish) &&
           connect(m_pBtnAddFilePath, &QPushButton::pressed, this, &CLocalFileDlg::OnAddFile) &&
           connect(m_pComboProtocol, &QComboBox::currentIndexChanged, this,
                   &CLocalFileDlg::OnProtocolChanged) &&
           connect(m_pLiEdTaskName, &QLineEdit::textChanged, this,
                   &CLocalFileDlg::OnChangedFilePath) &&
           connect(&m_timerTip, &QTimer::timeout, this, &CLocalFileDlg::OnTimerFilePath) &&
           connect(&m_timerExist, &QTimer::timeout, this, &CLocalFileDlg::OnExistTimer);
}

namespace {

struct Refusal {
    int code;
    const char* key;
    const char* english;
};

// Where the dialog can say more of the file than the task's result message does.
constexpr Refusal kFileRefusals[] = {
    {mediaprobe::PUBLISH_CHECK_NOT_RECOGNISED, "IDS_RVH_PUB_D_FILE_NOT_MEDIA",
     "The file is not a recording that can be published"},
    {mediaprobe::PUBLISH_CHECK_SYSTEM, "IDS_RVH_PUB_D_SYSTEM_NSUPPORT",
     "The file's stream format cannot be published"},
};

}  // namespace

bool CLocalFileDlg::ConfirmPublish()
{
    // The edit's text is checked, not what the picker returned, and the answer holds for this pair
    // of file and protocol.
    const int code = CheckLocalFile(m_pLiEdFilePath->text(),
                                    PublishTypeOfIndex(ProtocolCombo()->currentIndex()));
    if (mediaprobe::IsPublishAccepted(code))
        return true;
    // The text is settled in three steps, each able to override the last: a general wording, what
    // TaskResultMessage writes through the pointers, and the table's wording. For
    // PUBLISH_CHECK_SYSTEM the box thus ends with the stream format message, while the title stays
    // as the second step left it.
    QString title = PublisherText("IDS_RVH_PUB_FAILED", "Failed");
    QString text = PublisherText("IDS_RVH_PUB_D_ERROR", "Error");
    TaskResultMessage(code, &title, &text);
    for (const Refusal& refusal : kFileRefusals) {
        if (refusal.code == code)
            text = PublisherText(refusal.key, refusal.english);
    }
    CustomMessageBox::MsgBox(this, title, text, CustomMessageBox::MSGBOX_CONFIRM);
    return false;
}

void CLocalFileDlg::Release()
{
    // Deleting a layout leaves its widgets alone, so they are named as well. Deleted here, they
    // also leave their parent's list of children, and Qt does not delete them again.
    DeleteAndNull(m_pLabelFilePath, m_pLiEdFilePath, m_pBtnAddFilePath, m_pLabelFilePathTip,
                  m_pHLayoutFilePath);
    NewTaskDlg::Release();
}

QString CLocalFileDlg::OnAddFile()
{
    // The working directory serves until a file has been accepted; from then on it is that file's
    // folder.
    if (m_strLastFolder.isEmpty())
        m_strLastFolder = QDir::currentPath();
    // A set m_picker supplies the paths in place of the file dialog and gets neither folder nor
    // filter. The filter only narrows the view, since all files can be chosen too; ConfirmPublish
    // decides.
    const QStringList files =
        m_picker ? m_picker()
                 : QFileDialog::getOpenFileNames(
                       this, PublisherText("IDS_Global_OpenFile", "Open File"), m_strLastFolder,
                       // Only what can be published: MP4 files are read, yet no protocol
                       // takes their stream format.
                       PublisherText("IDS_RVH_PUBLISHABLE_FILES", "Recordings and streams") +
                           " (*.rec *.ps *.mpg *.mpeg *.ts *.rtp);;ALL File (*.*)");
    if (files.isEmpty())
        return QString();
    // The dialog allows several files, but only the first is used.
    const QString path = files.front();
    // Tested before anything is stored, so a refused path leaves the edit as it was. size() counts
    // UTF-16 units, not bytes, and a path of exactly kMaxPickedPath still passes.
    if (path.size() > kMaxPickedPath) {
        CustomMessageBox::MsgBox(
            this, PublisherText("IDS_Global_Information", "Information"),
            PublisherText("IDS_EXCEED_SUPPORT_ROAD_LENGTH", "The path is too long, more than 256"),
            CustomMessageBox::MSGBOX_CONFIRM);
        return QString();
    }
    m_strLastFolder = CPlayHelper::GetFolderFromPath(path);
    m_pLiEdFilePath->setText(path);
    return path;
}
