/*
 * Lets the user choose between searching by text and by time, and turns a search click into a
 * signal carrying the input. Init builds the widgets, names and labels them, connects them,
 * selects the name mode and registers for skin changes, in that order, since each step uses what
 * the earlier ones made. The two mode buttons lead to SwitchSearchMode, which swaps the bars and
 * cancels the previous search. The two search buttons read their field and emit it; no search
 * result comes back here.
 */
#include "PlayListSearchBar.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyleOption>
#include <QVBoxLayout>

#include "LanguageText.h"
#include "NonModalMessageBox.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

constexpr int kSkinGroup = 12;

// An input bar: a field and its 24 x 24 search button, margins 3, 7, 3, 4, no spacing.
QHBoxLayout* InputBarLayout(QWidget* bar, const char* name)
{
    // Constructing the layout with the bar installs it there, so the bar owns it.
    auto* layout = new QHBoxLayout(bar);
    layout->setObjectName(name);
    layout->setSpacing(0);
    layout->setContentsMargins(3, 7, 3, 4);
    bar->setFocusPolicy(Qt::NoFocus);
    return layout;
}

// Without a focus policy, a click on the button leaves the keyboard focus in the input field.
QPushButton* FixedButton(QWidget* parent, const char* name, int width, int height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(width, height);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

PlayListSearchBar::PlayListSearchBar(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint) {}

// The observer entry is a bare pointer to this widget, so it must go before the widget does; the
// manager may already be gone by then, hence the null test.
PlayListSearchBar::~PlayListSearchBar()
{
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

// The mode starts at -1, so SwitchSearchMode(0) counts as a real change here: it hides the time
// bar and emits Sig_SearchShowAllFiles once during Init. False means some step failed; steps
// already done are not undone.
bool PlayListSearchBar::Init()
{
    if (!SetupUi(this) || !SetObjectNames() || !RetranslateUi() || !ConnectSignals() ||
        !SwitchSearchMode(0) || m_pEditSearchName == nullptr)
        return false;
    // None of these may be part of a file name.
    m_pEditSearchName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"([^\\|/|:|"|<|>||]*)"), this));
    if (m_pBtnSearchName == nullptr || m_pBtnSearchTime == nullptr)
        return false;
    // Both buttons can share Return because Qt does not trigger the shortcut of a hidden widget,
    // and only one of the bars is shown at a time.
    m_pBtnSearchName->setShortcut(Qt::Key_Return);
    m_pBtnSearchTime->setShortcut(Qt::Key_Return);
    m_pEditSearchName->setContextMenuPolicy(Qt::NoContextMenu);
    m_pSearchTimeEdit->setContextMenuPolicy(Qt::NoContextMenu);
    SkinManager* skin = SkinManager::GetInstance();
    return skin != nullptr && skin->AddObserver(this);
}

// Each block is guarded by its own null test, so a second call builds nothing twice. The widgets
// are children of the form and are deleted with it. The order of the blocks is the order from top
// to bottom.
bool PlayListSearchBar::SetupUi(QWidget* form)
{
    if (form == nullptr)
        return false;
    // The height is the sum of the parts: title bar 33, one input bar 35 (7 + 24 + 4) and shadow 3
    // make 71. This holds because one input bar is hidden; change a part and this number must
    // follow.
    form->setMinimumSize(0, 71);
    form->setMaximumSize(16777215, 71);
    if (verticalLayout == nullptr) {
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
    }
    if (m_pSearchTitleBar == nullptr) {
        m_pSearchTitleBar = new QWidget(form);
        m_pSearchTitleBar->setObjectName("m_pSearchTitleBar");
        m_pSearchTitleBar->setFixedHeight(33);
        m_pSearchTitleBar->setFocusPolicy(Qt::NoFocus);
        verticalLayout->addWidget(m_pSearchTitleBar);
        horizontalLayout = new QHBoxLayout(m_pSearchTitleBar);
        horizontalLayout->setObjectName("horizontalLayout");
        // The top margin of 9 and the 24 pixel buttons fill the title bar's 33 exactly.
        horizontalLayout->setContentsMargins(20, 9, 20, 0);
        m_pBtnShowNameBar = FixedButton(m_pSearchTitleBar, "m_pBtnShowNameBar", 84, 24);
        m_pBtnShowTimeBar = FixedButton(m_pSearchTitleBar, "m_pBtnShowTimeBar", 84, 24);
        horizontalLayout->addWidget(m_pBtnShowNameBar);
        horizontalLayout->addWidget(m_pBtnShowTimeBar);
    }
    if (m_pSearchNameBar == nullptr) {
        m_pSearchNameBar = new QWidget(form);
        m_pSearchNameBar->setObjectName("m_pSearchNameBar");
        verticalLayout->addWidget(m_pSearchNameBar);
        horizontalLayout_2 = InputBarLayout(m_pSearchNameBar, "horizontalLayout_2");
        m_pEditSearchName = new QLineEdit(m_pSearchNameBar);
        m_pEditSearchName->setFixedHeight(24);
        m_pEditSearchName->setFocusPolicy(Qt::ClickFocus);
        m_pBtnSearchName = FixedButton(m_pSearchNameBar, "m_pBtnSearchName", 24, 24);
        horizontalLayout_2->addWidget(m_pEditSearchName);
        horizontalLayout_2->addWidget(m_pBtnSearchName);
    }
    if (m_pSearchTimeBar == nullptr) {
        m_pSearchTimeBar = new QWidget(form);
        m_pSearchTimeBar->setObjectName("m_pSearchTimeBar");
        verticalLayout->addWidget(m_pSearchTimeBar);
        horizontalLayout_3 = InputBarLayout(m_pSearchTimeBar, "horizontalLayout_3");
        m_pSearchTimeEdit = new QDateTimeEdit(m_pSearchTimeBar);
        m_pSearchTimeEdit->setObjectName("m_pSearchTimeEdit");
        m_pSearchTimeEdit->setFixedHeight(24);
        m_pSearchTimeEdit->setFocusPolicy(Qt::ClickFocus);
        m_pSearchTimeEdit->setCalendarPopup(true);
        m_pSearchTimeEdit->setDisplayFormat("yyyy/M/d HH:mm:ss");
        m_pBtnSearchTime = FixedButton(m_pSearchTimeBar, "m_pBtnSearchTime", 24, 24);
        horizontalLayout_3->addWidget(m_pSearchTimeEdit);
        horizontalLayout_3->addWidget(m_pBtnSearchTime);
    }
    if (m_pLabelBottomShadows == nullptr) {
        m_pLabelBottomShadows = new QLabel(form);
        m_pLabelBottomShadows->setObjectName("m_pLabelBottomShadows");
        m_pLabelBottomShadows->setFixedHeight(3);
        verticalLayout->addWidget(m_pLabelBottomShadows);
    }
    return true;
}

// Names the two objects SetupUi leaves unnamed, so it fails until SetupUi has run. Style sheets
// can select widgets by these names.
bool PlayListSearchBar::SetObjectNames()
{
    setObjectName("PlayListSearchBar");
    if (m_pEditSearchName == nullptr)
        return false;
    m_pEditSearchName->setObjectName("m_pEditSearchName");
    return true;
}

// Looks each text up anew, so it can run again after a language change; it needs the buttons from
// SetupUi.
bool PlayListSearchBar::RetranslateUi()
{
    if (m_pBtnShowNameBar == nullptr || m_pBtnShowTimeBar == nullptr ||
        m_pBtnSearchName == nullptr || m_pBtnSearchTime == nullptr)
        return false;
    m_pBtnShowNameBar->setText(LanguageText("IDS_FileInfoDlg_FileName", "File Name"));
    m_pBtnShowTimeBar->setText(LanguageText("IDS_Global_GlobalTime", "Global Time"));
    m_pBtnSearchName->setToolTip(LanguageText("IDS_Global_Search", "Search"));
    m_pBtnSearchTime->setToolTip(LanguageText("IDS_Global_Search", "Search"));
    return true;
}

// Call it once per object: a second call would connect every button again and each click would
// then run its slot twice. The chain stops at the first connection that fails.
bool PlayListSearchBar::ConnectSignals()
{
    return connect(m_pBtnShowNameBar, &QPushButton::clicked, this,
                   &PlayListSearchBar::On_ShowSearchNameBar) &&
           connect(m_pBtnShowTimeBar, &QPushButton::clicked, this,
                   &PlayListSearchBar::On_ShowSearchTimeBar) &&
           connect(m_pBtnSearchName, &QPushButton::clicked, this,
                   &PlayListSearchBar::On_SearchByFileName) &&
           connect(m_pBtnSearchTime, &QPushButton::clicked, this,
                   &PlayListSearchBar::On_SearchByGlobalTime);
}

// Asking for the current mode returns true without clearing the input or emitting. A value other
// than 0 or 1 leaves both bars as they are, yet is stored and announced.
bool PlayListSearchBar::SwitchSearchMode(int mode)
{
    if (m_pSearchNameBar == nullptr || m_pSearchTimeBar == nullptr ||
        m_pBtnShowNameBar == nullptr || m_pBtnShowTimeBar == nullptr ||
        m_pEditSearchName == nullptr || m_pSearchTimeEdit == nullptr)
        return false;
    if (mode == m_nSearchMode)
        return true;
    if (mode == 0) {
        m_pSearchNameBar->show();
        m_pSearchTimeBar->hide();
        // The down state merely shows which mode is active; setDown emits neither pressed nor
        // clicked, so it cannot re-enter this method.
        m_pBtnShowNameBar->setDown(true);
        m_pBtnShowTimeBar->setDown(false);
        m_pEditSearchName->clear();
    } else if (mode == 1) {
        m_pSearchNameBar->hide();
        m_pSearchTimeBar->show();
        m_pBtnShowNameBar->setDown(false);
        m_pBtnShowTimeBar->setDown(true);
        // The clock is read once, so date and time belong to the same moment even around midnight.
        const QDateTime now = QDateTime::currentDateTime();
        m_pSearchTimeEdit->setDate(now.date());
        m_pSearchTimeEdit->setTime(now.time());
    }
    // The old search no longer matches the visible bar, so the list is reset. SearchMode() still
    // returns the previous mode to a slot called directly from this signal.
    emit Sig_SearchShowAllFiles();
    m_nSearchMode = mode;
    return true;
}

// Empty text brings up the message and emits nothing. The text is not trimmed, so a single space
// counts as a keyword.
bool PlayListSearchBar::On_SearchByFileName()
{
    if (m_pEditSearchName == nullptr)
        return false;
    const QString text = m_pEditSearchName->text();
    if (text.isEmpty()) {
        // Over the window the bar sits in, which keeps the box when the bar is hidden.
        NonModalMessageBox::MsgBox(
            window(), LanguageText("IDS_Global_Information", "Information"),
            LanguageText("IDS_MainWnd_PleaseEnterSearchKeywords", "Please enter search keywords!"));
        return false;
    }
    emit Sig_SearchByFileName(text);
    return true;
}

bool PlayListSearchBar::On_SearchByGlobalTime()
{
    if (m_pSearchTimeEdit == nullptr)
        return false;
    const QDateTime when = m_pSearchTimeEdit->dateTime();
    // Zeroed first, so any member not filled below is 0. A field showing 08:07:09 gives dwHour 8,
    // dwMin 7 and dwSec 9; milliseconds are dropped.
    KNTR4_SYSTEM_TIME time{};
    time.dwYear = when.date().year();
    time.dwMon = when.date().month();
    time.dwDay = when.date().day();
    time.dwHour = when.time().hour();
    time.dwMin = when.time().minute();
    time.dwSec = when.time().second();
    // The pointer is to a local, so receivers need a direct connection and must copy what they
    // keep; a queued one would read it after this method has returned.
    emit Sig_SearchByGlobalTime(&time);
    return true;
}

// A plain QWidget subclass does not draw its style-sheet background by itself; this primitive
// does.
void PlayListSearchBar::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void PlayListSearchBar::UpdateSkin()
{
    ApplySkinStyleSheet(this, kSkinGroup);
}
