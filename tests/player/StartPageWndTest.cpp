// The start page: where its pieces stand on pages of several sizes, when the open list shows and
// hides, what each button asks for, and that the texts follow the language.
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "StartPageWnd.h"

namespace {

QWidget* Child(StartPageWnd& page, const char* name)
{
    // findChild searches at any depth and returns null for an unknown name. The callers use the
    // result without a check, so every name passed here must match an object name the page gives
    // its widgets.
    return page.findChild<QWidget*>(name);
}

// The open list: the page's unnamed child widget that holds the two entries.
QWidget* OpenList(StartPageWnd& page)
{
    // The list has no object name of its own, so it is reached as the parent of one of its
    // entries.
    return Child(page, "m_pBtnOpenFolder")->parentWidget();
}

}  // namespace

// Each test builds its own page, but the language parser is one shared instance, so a test that
// loads other strings has to load set 1 again before it ends.
class StartPageWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placesItsPieces_data();
    void placesItsPieces();
    void listOpensUnderTheButtonAndClosesOnPress();
    void openFileKeepsTheListOpenAndEntriesCloseIt();
    void listClosesWhenTheMouseLeaves();
    void textsFollowTheLanguage();
    void coversThePictureUnderIt();
};

void StartPageWndTest::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariants, so a pointer type has to be registered
    // before a spy can record it.
    qRegisterMetaType<QMouseEvent*>();
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

// The container is centred: (1000 - 520) / 2 = 240 and (600 - 328) / 2 = 136. The right label
// starts 203 pixels before the page's right edge. The list starts at the container's x plus 171
// and its y plus 268 + 38 + 1, which gives 411 and 443.
void StartPageWndTest::placesItsPieces_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QPoint>("container");
    QTest::addColumn<QPoint>("rightLabel");
    QTest::addColumn<QPoint>("list");
    QTest::newRow("1000x600") << QSize(1000, 600) << QPoint(240, 136) << QPoint(797, 0)
                              << QPoint(411, 443);
    // One pixel too small each way: (519 - 520) / 2 truncates to 0, so the container still starts
    // at the corner.
    QTest::newRow("519x327") << QSize(519, 327) << QPoint(0, 0) << QPoint(316, 0)
                             << QPoint(171, 307);
    // Two pixels too small: (518 - 520) / 2 is -1, so the container starts off the page and takes
    // the list along with it.
    QTest::newRow("518x326 cut") << QSize(518, 326) << QPoint(-1, -1) << QPoint(315, 0)
                                 << QPoint(170, 306);
}

void StartPageWndTest::placesItsPieces()
{
    QFETCH(QSize, page);
    QFETCH(QPoint, container);
    QFETCH(QPoint, rightLabel);
    QFETCH(QPoint, list);
    StartPageWnd wnd(nullptr);
    QVERIFY(wnd.Init());
    wnd.resize(page);
    wnd.show();
    // The window system may apply the size only after show() returns, so the positions are
    // compared once it has settled.
    QTRY_COMPARE_WITH_TIMEOUT(wnd.size(), page, 10000);
    QCOMPARE(Child(wnd, "m_pCenterImgContainer")->pos(), container);
    QCOMPARE(Child(wnd, "m_pCenterImgContainer")->size(), QSize(520, 328));
    QCOMPARE(Child(wnd, "m_pLabelLeftTop")->geometry(), QRect(0, 0, 148, 44));
    QCOMPARE(Child(wnd, "m_pLabelRightTop")->pos(), rightLabel);
    // These two geometries are relative to the container, so they are the same for every page
    // size. The arrow starts where the button ends, at 171 + 171 = 342.
    QCOMPARE(Child(wnd, "m_pBtnOpenFile")->geometry(), QRect(171, 268, 171, 38));
    QCOMPARE(Child(wnd, "m_pBtnDropMenu")->geometry(), QRect(342, 268, 33, 38));
    QVERIFY(!OpenList(wnd)->isVisible());  // the first resize closed it
    QVERIFY(wnd.ShowOpenMenu(true));
    QCOMPARE(OpenList(wnd)->geometry(), QRect(list, QSize(204, 64)));
}

void StartPageWndTest::listOpensUnderTheButtonAndClosesOnPress()
{
    StartPageWnd wnd(nullptr);
    QVERIFY(wnd.Init());
    wnd.resize(1000, 600);
    wnd.show();
    QSignalSpy presses(&wnd, &StartPageWnd::Sig_MousePressEvent);
    QTest::mouseClick(qobject_cast<QPushButton*>(Child(wnd, "m_pBtnDropMenu")), Qt::LeftButton);
    QVERIFY(wnd.IsOpenMenuShown());
    QTest::mouseClick(qobject_cast<QPushButton*>(Child(wnd, "m_pBtnDropMenu")), Qt::LeftButton);
    QVERIFY(wnd.IsOpenMenuShown());  // the arrow again leaves it open
    // This point is on the bare page, left of the container, which starts at x = 240. The single
    // press counted below also shows that the two clicks on the arrow did not raise the signal.
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, QPoint(20, 580));
    QVERIFY(!wnd.IsOpenMenuShown());
    QCOMPARE(presses.count(), 1);
}

void StartPageWndTest::openFileKeepsTheListOpenAndEntriesCloseIt()
{
    StartPageWnd wnd(nullptr);
    QVERIFY(wnd.Init());
    wnd.resize(1000, 600);
    wnd.show();
    QSignalSpy files(&wnd, &StartPageWnd::Sig_OpenFiles);
    QSignalSpy folders(&wnd, &StartPageWnd::Sig_OpenFolder);
    QSignalSpy urls(&wnd, &StartPageWnd::Sig_OpenURL);
    QVERIFY(wnd.ShowOpenMenu(true));
    QTest::mouseClick(qobject_cast<QPushButton*>(Child(wnd, "m_pBtnOpenFile")), Qt::LeftButton);
    QCOMPARE(files.count(), 1);
    QVERIFY(wnd.IsOpenMenuShown());

    // The lambda runs while the signal is being emitted, so it sees whether the list was already
    // hidden when the folder was asked for. Starting from false makes a signal that never comes
    // fail too.
    bool hiddenWhenAsked = false;
    connect(&wnd, &StartPageWnd::Sig_OpenFolder, this,
            [&] { hiddenWhenAsked = !wnd.IsOpenMenuShown(); });
    QTest::mouseClick(qobject_cast<QPushButton*>(Child(wnd, "m_pBtnOpenFolder")), Qt::LeftButton);
    QCOMPARE(folders.count(), 1);
    QVERIFY(hiddenWhenAsked);
    // The folder entry closed the list, so it is opened again to see the second entry close it.
    QVERIFY(wnd.ShowOpenMenu(true));
    QTest::mouseClick(qobject_cast<QPushButton*>(Child(wnd, "m_pBtnOpenStream")), Qt::LeftButton);
    QCOMPARE(urls.count(), 1);
    QVERIFY(!wnd.IsOpenMenuShown());
    QCOMPARE(files.count(), 1);
}

void StartPageWndTest::listClosesWhenTheMouseLeaves()
{
    StartPageWnd wnd(nullptr);
    QVERIFY(wnd.Init());
    wnd.resize(1000, 600);
    wnd.show();
    QVERIFY(wnd.ShowOpenMenu(true));
    // A hand-made event keeps the test independent of the real mouse pointer, and sendEvent
    // returns only after the page has handled it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&wnd, &leave);
    QVERIFY(!wnd.IsOpenMenuShown());
    QVERIFY(wnd.ShowOpenMenu(true));
    // A resize closes the list as well, but its event may arrive later, hence the wait.
    wnd.resize(900, 600);
    QTRY_VERIFY_WITH_TIMEOUT(!wnd.IsOpenMenuShown(), 10000);
}

void StartPageWndTest::textsFollowTheLanguage()
{
    StartPageWnd wnd(nullptr);
    QVERIFY(wnd.Init());
    auto text = [&](const char* name) {
        return qobject_cast<QPushButton*>(Child(wnd, name))->text();
    };
    QCOMPARE(text("m_pBtnOpenFile"), QString("Open File"));
    QCOMPARE(text("m_pBtnOpenFolder"), QString("Open Folder"));
    QCOMPARE(text("m_pBtnOpenStream"), QString("Open URL"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(0));
    // Read after the new strings are loaded but before the list opens. The last comparison shows
    // that loading alone did not change the button.
    const QString before = text("m_pBtnOpenFile");
    QVERIFY(wnd.ShowOpenMenu(true));  // every opening sets the texts again
    QString chinese;
    CLanguageParser::FindString("IDS_Global_OpenFile", chinese, "Open File");
    QCOMPARE(text("m_pBtnOpenFile"), chinese);
    QVERIFY(chinese != before);
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

QTEST_MAIN(StartPageWndTest)
#include "StartPageWndTest.moc"

// Shown over a play window that still holds its last picture, the page paints its own background.
void StartPageWndTest::coversThePictureUnderIt()
{
    // The red parent stands in for the play window. It also owns the page, which is therefore
    // created with new and not deleted here.
    QWidget picture;
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    picture.setPalette(red);
    picture.setAutoFillBackground(true);
    picture.resize(600, 400);
    auto* wnd = new StartPageWnd(&picture);
    QVERIFY(wnd->Init());
    wnd->resize(picture.size());
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));
    // At 600 pixels wide the container starts at x = 40 and the top left label ends above y = 44,
    // so this pixel shows only background. Red here would mean the parent shines through.
    QCOMPARE(picture.grab().toImage().pixelColor(10, 200), QColor(0, 28, 39));
}
