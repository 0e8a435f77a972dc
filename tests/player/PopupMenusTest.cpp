// The layout popup and the toolbox: selection per window count, what a click reports, captions and
// tool tips, hiding on focus loss and the skin's pictures per button.
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlayWndLayoutMenu.h"
#include "CSkinButton.h"
#include "CToolsMenu.h"
#include "SkinManager.h"

namespace {

constexpr int kWaitMs = 10000;

CSkinButton* Button(QWidget& popup, const char* name)
{
    return popup.findChild<CSkinButton*>(name);
}

const char* const kLayoutButtons[] = {"m_pBtn1Wnd", "m_pBtn4Wnd", "m_pBtn9Wnd", "m_pBtn16Wnd"};

}  // namespace

class PopupMenusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutSelection_data();
    void layoutSelection();
    void layoutClickReportsTheCount();
    void layoutTexts();
    void layoutPicturesPerButton();
    void toolsReportWithoutFile();
    void toolsTexts();
    void toolsPicturesFollowTheSkinOrder();
    void toolsPicturesLeaveTheCaptionClear();
    void toolsHideOnFocusLoss();
    void languageChangeRenewsTheTexts();
};

void PopupMenusTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PopupMenusTest::layoutSelection_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("4") << 4 << 1;
    QTest::newRow("9") << 9 << 2;
    QTest::newRow("16") << 16 << 3;
    QTest::newRow("6 selects none") << 6 << -1;
}

void PopupMenusTest::layoutSelection()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    CPlayWndLayoutMenu popup(nullptr);
    QVERIFY(popup.Init());
    popup.SetCurPlayWndNum(16);
    popup.SetCurPlayWndNum(count);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(Button(popup, kLayoutButtons[k])->IsSelected(), k == selected);
}

void PopupMenusTest::layoutClickReportsTheCount()
{
    CPlayWndLayoutMenu popup(nullptr);
    popup.Init();
    QSignalSpy spy(&popup, &CPlayWndLayoutMenu::Sig_ChangePlayWndNum);
    for (const char* name : kLayoutButtons)
        Button(popup, name)->click();
    QCOMPARE(spy.count(), 4);
    const int expected[] = {1, 4, 9, 16};
    for (int k = 0; k < 4; ++k)
        QCOMPARE(spy.at(k).at(0).toInt(), expected[k]);
}

void PopupMenusTest::layoutTexts()
{
    CPlayWndLayoutMenu popup(nullptr);
    popup.Init();
    QCOMPARE(Button(popup, "m_pBtn9Wnd")->toolTip(), QString("9-window"));
    QCOMPARE(Button(popup, "m_pBtn1Wnd")->toolTip(), QString("1 window"));
    QCOMPARE(Button(popup, "m_pBtn4Wnd")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Button(popup, "m_pBtn4Wnd")->size(), QSize(26, 33));
}

void PopupMenusTest::layoutPicturesPerButton()
{
    CPlayWndLayoutMenu popup(nullptr);
    popup.Init();
    SkinManager* skin = SkinManager::GetInstance();
    for (int k = 0; k < 4; ++k) {
        const QImage expected = QPixmap(skin->GetOtherResPath(16, 3 * k)).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(Button(popup, kLayoutButtons[k])->CurrentStatePixmap().toImage(), expected);
    }
}

void PopupMenusTest::toolsReportWithoutFile()
{
    CToolsMenu tools(nullptr);
    QVERIFY(tools.Init());
    QSignalSpy convert(&tools, &CToolsMenu::Sig_ShowFileConvertDlg);
    QSignalSpy merge(&tools, &CToolsMenu::Sig_ShowFusendoDlg);
    QSignalSpy clip(&tools, &CToolsMenu::Sig_ShowTrimovaDlg);
    QSignalSpy stream(&tools, &CToolsMenu::Sig_ShowRvhDlg);
    Button(tools, "m_pBtnConvert")->click();
    Button(tools, "m_pBtnMerge")->click();
    Button(tools, "m_pBtnCut")->click();
    Button(tools, "m_pBtnRvh")->click();
    for (QSignalSpy* spy : {&convert, &merge, &clip, &stream}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->front().at(0).toBool(), false);
    }
}

void PopupMenusTest::toolsTexts()
{
    CToolsMenu tools(nullptr);
    tools.Init();
    QCOMPARE(tools.findChild<QLabel*>("m_pLabelTitle")->text(), QString("Toolbox"));
    QCOMPARE(Button(tools, "m_pBtnCut")->toolTip(), QString("Clip"));
    QCOMPARE(Button(tools, "m_pBtnRvh")->toolTip(), QString("Streaming"));
    QCOMPARE(tools.focusPolicy(), Qt::ClickFocus);
}

void PopupMenusTest::toolsPicturesFollowTheSkinOrder()
{
    CToolsMenu tools(nullptr);
    tools.Init();
    SkinManager* skin = SkinManager::GetInstance();
    const std::pair<const char*, int> firstPicture[] = {
        {"m_pBtnCut", 0}, {"m_pBtnMerge", 3}, {"m_pBtnConvert", 6}, {"m_pBtnRvh", 9}};
    for (const auto& [name, picture] : firstPicture)
        QCOMPARE(Button(tools, name)->CurrentStatePixmap().toImage(),
                 QPixmap(skin->GetOtherResPath(17, picture)).toImage());
}

// The toolbox draws each caption in its buttons' rows from 49 down; the icon of every state ends a
// few rows above it, so caption and icon never touch.
void PopupMenusTest::toolsPicturesLeaveTheCaptionClear()
{
    constexpr int kCaptionTop = 49;
    constexpr int kGap = 4;
    CToolsMenu tools(nullptr);
    tools.Init();
    const QSize button = Button(tools, "m_pBtnCut")->size();
    for (int k = 0; k < 12; ++k) {
        const QString path = SkinManager::GetInstance()->GetOtherResPath(17, k);
        const QImage picture = QImage(path).scaled(button).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!picture.isNull(), qPrintable(path));
        int lastDrawnRow = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) != 0)
                    lastDrawnRow = y;
        QVERIFY2(lastDrawnRow > kCaptionTop / 2, qPrintable(path));
        QVERIFY2(lastDrawnRow < kCaptionTop - kGap,
                 qPrintable(path + ": drawn down to row " + QString::number(lastDrawnRow)));
    }
}

void PopupMenusTest::toolsHideOnFocusLoss()
{
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    CToolsMenu tools(nullptr);
    tools.Init();
    QSignalSpy lost(&tools, &CToolsMenu::Sig_focusOutEvent);
    tools.show();
    tools.activateWindow();
    tools.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(tools.hasFocus(), kWaitMs);
    other.activateWindow();
    other.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!tools.isVisible(), kWaitMs);
    QCOMPARE(lost.count(), 1);
}

void PopupMenusTest::languageChangeRenewsTheTexts()
{
    CPlayWndLayoutMenu popup(nullptr);
    popup.Init();
    CToolsMenu tools(nullptr);
    tools.Init();
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(0));
    popup.RetranslateUi(&popup);
    tools.RetranslateUi(&tools);
    const QString nine = Button(popup, "m_pBtn9Wnd")->toolTip();
    const QString clip = Button(tools, "m_pBtnCut")->toolTip();
    const QString title = tools.findChild<QLabel*>("m_pLabelTitle")->text();
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QCOMPARE(nine, QString::fromUtf8("9画面"));
    QCOMPARE(clip, QString::fromUtf8("剪辑"));
    QCOMPARE(title, QString::fromUtf8("工具箱"));
}

QTEST_MAIN(PopupMenusTest)
#include "PopupMenusTest.moc"
