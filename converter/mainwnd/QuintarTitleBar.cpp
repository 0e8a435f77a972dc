/*
 * Builds the title bar's row of widgets and its main menu, and turns clicks and menu choices into
 * signals without acting on them itself. The constructor creates everything but leaves texts and
 * button images unset: Retranslate and ApplyLook supply them and can be called again later. A
 * repeating timer copies the load from the detector thread into the progress bar.
 */
#include "QuintarTitleBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimerEvent>

#include "CPUDetectThread.h"
#include "CSkinButton.h"
#include "LanguageTables.h"
#include "QuintarStyle.h"
#include "WidgetMakers.h"

namespace {

constexpr int kCpuRefreshMs = 3000;

}  // namespace

// The bar itself belongs to `parent`, while `window` is only handed on to own the menu and its
// entries.
QuintarTitleBar::QuintarTitleBar(QWidget* parent, QWidget* window) : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleBar"));
    // A QWidget subclass doesn't paint a style sheet background by itself; without this attribute
    // the #TitleBar colors would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(30);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 1, 3);
    m_pLabelIcon = widget_makers::Label(this, "Icon");
    m_pLabelIcon->setFixedSize(18, 18);
    m_pLabelTitle = widget_makers::Label(this, "LabelTitle");
    m_pCpuBar = new QProgressBar(this);
    m_pCpuBar->setObjectName(QStringLiteral("CPU"));
    m_pCpuBar->setRange(0, 100);
    m_pCpuBar->setFixedSize(70, 16);
    // %p is Qt's placeholder for the percentage. With the range 0 to 100 it equals the value, so
    // 42 reads "CPU:42%".
    m_pCpuBar->setFormat(QStringLiteral("CPU:%p%"));
    m_pCpuBar->setAlignment(Qt::AlignCenter);
    m_pLabelTitleDivide = widget_makers::Label(this, "LabelTitleDivide");
    m_pLabelTitleDivide->setFixedSize(1, 20);
    m_pBtnMainMenu = widget_makers::SkinButton(this, 24, "BtnMainMenu");
    m_pBtnMini = widget_makers::SkinButton(this, 24, "BtnMini");
    m_pBtnExit = widget_makers::SkinButton(this, 24, "BtnExit");
    layout->addWidget(m_pLabelIcon);
    layout->addWidget(m_pLabelTitle);
    // The stretch takes the spare width, keeping icon and title at the left and the rest at the
    // right edge.
    layout->addStretch();
    layout->addWidget(m_pCpuBar);
    layout->addWidget(m_pLabelTitleDivide);
    layout->addWidget(m_pBtnMainMenu);
    layout->addWidget(m_pBtnMini);
    layout->addWidget(m_pBtnExit);
    // Has to run after m_pBtnMainMenu is created, since it attaches the menu to it, and before the
    // connections below, which need the actions.
    BuildMainMenu(window);

    connect(m_pBtnMini, &QPushButton::clicked, this, &QuintarTitleBar::SigMinimizeClicked);
    connect(m_pBtnExit, &QPushButton::clicked, this, &QuintarTitleBar::SigExitClicked);
    connect(m_pActSystemSet, &QAction::triggered, this, &QuintarTitleBar::SigSystemSetClicked);
    connect(m_pActUserManual, &QAction::triggered, this, &QuintarTitleBar::SigManualClicked);
    connect(m_pActAbout, &QAction::triggered, this, &QuintarTitleBar::SigAboutClicked);

    // Starts the detector and fills the bar at once instead of waiting for the first timer tick.
    RefreshCpuDisplay();
    m_nCpuTimerId = startTimer(kCpuRefreshMs);
}

// Defined here because the header only declares CPUDetectThread, and destroying the unique_ptr
// needs the complete type.
QuintarTitleBar::~QuintarTitleBar() = default;

void QuintarTitleBar::BuildMainMenu(QWidget* window)
{
    m_pMainMenu = quintar_style::NewMenu(window);
    m_pActSystemSet = new QAction(window);
    m_pActUserManual = new QAction(window);
    m_pActAbout = new QAction(window);
    m_pMainMenu->addAction(m_pActSystemSet);
    m_pMainMenu->addSeparator();
    m_pMainMenu->addAction(m_pActUserManual);
    m_pMainMenu->addSeparator();
    m_pMainMenu->addAction(m_pActAbout);
    // With a menu set, a press on the button opens it, which is why this button has no clicked
    // connection. setMenu doesn't take ownership; the menu stays with `window`.
    m_pBtnMainMenu->setMenu(m_pMainMenu);
    quintar_style::RestyleMenu(m_pMainMenu);
}

void QuintarTitleBar::Retranslate()
{
    auto text = [](const char* key) { return GetLanguageText(QString::fromLatin1(key)); };
    m_pLabelTitle->setText(text("FMT_Quintar"));
    m_pBtnMainMenu->setToolTip(text("FMT_MainMenu"));
    m_pBtnMini->setToolTip(text("FMT_Mini"));
    m_pBtnExit->setToolTip(text("FMT_Exit"));
    m_pActSystemSet->setText(text("FMT_SystemSet"));
    m_pActUserManual->setText(text("FMT_UserManual"));
    m_pActAbout->setText(text("FMT_About"));
}

void QuintarTitleBar::ApplyLook()
{
    m_pBtnMini->SetBitmap(quintar_style::Image("head/head_mini.png"), true, false);
    m_pBtnMainMenu->SetBitmap(quintar_style::Image("head/head_set.png"), true, false);
    m_pBtnExit->SetBitmap(quintar_style::Image("head/head_close.png"), true, false);
}

// Compares the id so that another timer started on this widget doesn't trigger a refresh.
void QuintarTitleBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nCpuTimerId) {
        RefreshCpuDisplay();
    }
}

// The detector is created on the first call and reused afterwards. QProgressBar ignores a value
// outside its range, so a reading below 0 or above 100 would leave the former one on display.
void QuintarTitleBar::RefreshCpuDisplay()
{
    if (!m_pCpuThread) {
        m_pCpuThread = std::make_unique<CPUDetectThread>();
        m_pCpuThread->StartDetect();
    }
    m_pCpuBar->setValue(m_pCpuThread->GetCPUUsage());
}
