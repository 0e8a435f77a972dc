/*
 * Builds the strip that holds the Add button, its popup menu and the two small row buttons, and
 * turns clicks into signals. Init creates the widgets, lays them out, connects them and then
 * registers for skin changes, in that order, because each step uses what the one before it made. A
 * click on Add opens the menu; the chosen action then emits the request with its task kind.
 * Nothing here touches a task: the owner reacts to the signals and reports back through
 * OnCtrlDisable.
 */
#include "WidgetCtrlArea.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include "CLanguageParser.h"
#include "CreateIfMissing.h"
#include "PublisherText.h"
#include "SkinManager.h"
#include "SkinMergeButton.h"
#include "SkinRole.h"

namespace {

constexpr int kToolbarRole = 28;
constexpr int kImageGroup = 23;

}  // namespace

WidgetCtrlArea::WidgetCtrlArea(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

WidgetCtrlArea::~WidgetCtrlArea()
{
    Release();
}

bool WidgetCtrlArea::Init()
{
    // The first step that fails stops the chain, and Release takes down whatever was already
    // built.
    if (!SetupUI() || !CreateLayout() || !ConnectSignals()) {
        Release();
        return false;
    }
    // Registration comes last, when the widgets that a skin change restyles exist.
    return ObserveSkin(this);
}

bool WidgetCtrlArea::SetupUI()
{
    if (!CreateIfMissing(m_pActLocalFile, this) || !CreateIfMissing(m_pActStream, this) ||
        !CreateIfMissing(m_pActDesktop, this) || !CreateIfMissing(m_pMenuAdd, this))
        return false;
    m_pMenuAdd->setFixedSize(104, 84);
    m_pMenuAdd->setObjectName("m_pMenuAdd");
    // The language string serves as the font family; 10 is the size in points.
    const QFont font(CLanguageParser::CurrentLanguageTypeStr(), 10);
    m_pActLocalFile->setText(PublisherText("IDS_RVH_LOCAL_FILE", "AddLocalFile"));
    m_pActStream->setText(PublisherText("IDS_RVH_STREAM", "AddStream"));
    m_pActDesktop->setText(PublisherText("IDS_RVH_DESKTOP", "AddDesktop"));
    m_pMenuAdd->addAction(m_pActLocalFile);
    m_pMenuAdd->addAction(m_pActStream);
    m_pMenuAdd->addAction(m_pActDesktop);
    if (!CreateIfMissing(m_pBtnAdd, this))
        return false;
    m_pBtnAdd->setFixedSize(60, 24);
    m_pBtnAdd->SetCenterWndText(PublisherText("IDS_FusendoDlg_AddFile", "Add"), font);
    // Holds references to the member pointers, so a button created in the loop below lands in the
    // member itself, not in a copy.
    const struct {
        QPushButton*& button;
        const char* name;
        const char* key;
        const char* english;
    } smallButtons[] = {{m_pSkinBtnDel, "m_pSkinBtnDel", "IDS_RVH_DEL", "Del"},
                        {m_pSkinBtnClear, "m_pSkinBtnClear", "IDS_RVH_CLEAR", "Clear"}};
    for (const auto& small : smallButtons) {
        if (!CreateIfMissing(small.button, this))
            return false;
        small.button->setFixedSize(16, 16);
        small.button->setObjectName(small.name);
        small.button->setToolTip(PublisherText(small.key, small.english));
        // Both buttons start disabled, as there is no row to act on yet; OnCtrlDisable(false)
        // turns them on.
        small.button->setEnabled(false);
    }
    return true;
}

bool WidgetCtrlArea::CreateLayout()
{
    if (!CreateIfMissing(m_pHLayout))
        return false;
    m_pHLayout->addSpacing(11);
    m_pHLayout->addWidget(m_pBtnAdd);
    // The stretch takes all spare width, which keeps Add at the left edge and Delete and Clear at
    // the right.
    m_pHLayout->addStretch();
    m_pHLayout->addWidget(m_pSkinBtnDel);
    m_pHLayout->addSpacing(20);
    m_pHLayout->addWidget(m_pSkinBtnClear);
    m_pHLayout->addSpacing(10);
    m_pHLayout->setContentsMargins(1, 0, 1, 0);
    setLayout(m_pHLayout);
    return true;
}

bool WidgetCtrlArea::ConnectSignals()
{
    // Each connection converts to false if it could not be made, and the chain stops there. Run it
    // once per set of widgets: a second run would make every click emit twice.
    return connect(m_pBtnAdd, &QPushButton::clicked, this, &WidgetCtrlArea::OnAdd) &&
           connect(m_pSkinBtnDel, &QPushButton::clicked, this, &WidgetCtrlArea::OnDel) &&
           connect(m_pSkinBtnClear, &QPushButton::clicked, this, &WidgetCtrlArea::OnClear) &&
           connect(m_pActLocalFile, &QAction::triggered, this,
                   &WidgetCtrlArea::OnClickAddLocalFile) &&
           connect(m_pActStream, &QAction::triggered, this, &WidgetCtrlArea::OnClickAddStream) &&
           connect(m_pActDesktop, &QAction::triggered, this, &WidgetCtrlArea::OnClickAddDesktop);
}

// Runs after a failed Init and again from the destructor, so it must cope with members that are
// already null. Deleting a child widget takes it off its parent's list, so QWidget does not delete
// it a second time.
void WidgetCtrlArea::Release()
{
    DeleteAndNull(m_pActLocalFile, m_pActDesktop, m_pActStream, m_pMenuAdd, m_pBtnAdd,
                  m_pSkinBtnClear, m_pSkinBtnDel, m_pHLayout);
    ForgetSkin(this);
}

void WidgetCtrlArea::OnAdd()
{
    if (m_pBtnAdd == nullptr)
        return;
    // The button's lower left corner in screen coordinates. For a 24 pixel high button at (100,
    // 50) that is (100, 74), and the menu opens at (110, 74). popup returns at once; the choice
    // arrives later through the actions' triggered signals.
    const QPoint corner = m_pBtnAdd->mapToGlobal(QPoint(0, m_pBtnAdd->height()));
    m_pMenuAdd->popup(corner + QPoint(10, 0));
}

// True greys out both buttons, false enables both; they change together or, while either is
// missing, not at all.
void WidgetCtrlArea::OnCtrlDisable(bool disable)
{
    if (m_pSkinBtnClear == nullptr || m_pSkinBtnDel == nullptr)
        return;
    m_pSkinBtnClear->setEnabled(!disable);
    m_pSkinBtnDel->setEnabled(!disable);
}

void WidgetCtrlArea::UpdateSkin()
{
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return;
    ApplyRoleStyleSheet(this, kToolbarRole);
    // Paths and colour are stored before the button is checked, so they are current even while
    // there is no button to paint.
    m_strAddBkgPixmap = skin->GetOtherResPath(kImageGroup, 4);
    m_strAddPixmap1 = skin->GetOtherResPath(kImageGroup, 5);
    m_strAddPixmap2 = skin->GetOtherResPath(kImageGroup, 6);
    m_strAddPixmap3 = skin->GetOtherResPath(kImageGroup, 7);
    m_strAddPixmap4 = skin->GetOtherResPath(kImageGroup, 8);
    m_colorAddText = skin->GetResColor(kImageGroup, 9);
    if (m_pBtnAdd == nullptr)
        return;
    m_pBtnAdd->SetCenterTextColor(m_colorAddText);
    m_pBtnAdd->SetBkgPixmap(m_strAddBkgPixmap);
    m_pBtnAdd->SetPixmap(m_strAddPixmap1, m_strAddPixmap2, m_strAddPixmap3, m_strAddPixmap4);
}
