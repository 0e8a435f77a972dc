// The skin buttons: strip slicing per flag, the picture painted per state, the texts and the
// class-wide caption font.
#include <QtTest>

#include "CSkinButton.h"
#include "CTovSkinButton.h"
#include "SkinMergeButton.h"
#include "StretchSkinButton.h"
#include "TestSkinFolder.h"

namespace {

// One pixel is enough to name a slice, because WriteStrip fills each slice with a single solid
// colour. A 40 x 24 picture is sampled at (20, 12). The pixmap must not be null, as an empty image
// has no pixel to read, so the tests check that loading succeeded first.
QColor CenterColor(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Sends the enter event straight to the widget, so the hover state does not depend on where the
// real pointer is. No leave event follows: the button stays hovered through the later steps of a
// test.
void Hover(QWidget* button)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(button, &enter);
}

}  // namespace

class SkinButtonTest : public QObject {
    Q_OBJECT

private slots:
    // One folder serves all the test functions, so strips with different contents need different
    // file names. Its constructor also redirects the program folder, which the reset in
    // cleanupTestCase undoes.
    void initTestCase() { m_skin = std::make_unique<TestSkinFolder>(); }
    void cleanupTestCase() { m_skin.reset(); }

    void slicing_data();
    void slicing();
    void loadedPathIsNotReloaded();
    void unreadableStripFails();
    void stretchButtonKeepsItsWidth();
    void pixmapPerStateSetsPictures();
    void texts();
    void classWideFontReachesOnlyCSkinButtons();
    void tovButtonSizesAndShowsPressedAfterClick();
    void mergeButtonStates();

private:
    std::unique_ptr<TestSkinFolder> m_skin;
};

void SkinButtonTest::slicing_data()
{
    // The strip's slices are coloured 0, 1, 2, ... from the top; the columns say which slice each
    // state paints (-1: the state falls back as the painting rules say).
    QTest::addColumn<int>("slices");
    QTest::addColumn<int>("extraRows");
    QTest::addColumn<bool>("noDisabled");
    QTest::addColumn<bool>("noHover");
    QTest::addColumn<int>("sliceHeight");
    // The order matters: slicing() reads the list by position, 0 to 3, in the sequence in which it
    // puts the button through the states.
    QTest::addColumn<QList<int>>("paintedSlice");  // normal, hover, pressed, disabled
    QTest::newRow("four states") << 4 << 0 << false << false << 24 << QList<int>{0, 1, 2, 3};
    // A disabled button without a disabled picture follows the enabled rules (still hovered here).
    QTest::newRow("close strip: no disabled")
        << 3 << 0 << true << false << 30 << QList<int>{0, 1, 2, 1};
    // Without a hover slice the later ones move up by one, so pressed is slice 1 and disabled is
    // slice 2.
    QTest::newRow("no hover: hover paints normal")
        << 3 << 0 << false << true << 30 << QList<int>{0, 0, 1, 2};
    // Both fallbacks meet here: the disabled button is still hovered, hover has no slice of its
    // own, and so slice 0 is painted.
    QTest::newRow("neither") << 2 << 0 << true << true << 20 << QList<int>{0, 0, 1, 0};
    // The strip is 4 * 24 + 3 = 99 rows high. 99 / 4 gives 24 in whole numbers, and the 3 black
    // rows at the bottom belong to no slice.
    QTest::newRow("remainder rows are dropped")
        << 4 << 3 << false << false << 24 << QList<int>{0, 1, 2, 3};
}

void SkinButtonTest::slicing()
{
    QFETCH(int, slices);
    QFETCH(int, extraRows);
    QFETCH(bool, noDisabled);
    QFETCH(bool, noHover);
    QFETCH(int, sliceHeight);
    QFETCH(QList<int>, paintedSlice);
    // The row's tag becomes part of the file name, which gives each row its own strip. Spaces and
    // colons are replaced to keep the name valid: "close strip: no disabled" is written as
    // strip_close_strip__no_disabled.png.
    const QString path = m_skin->WriteStrip(
        QString("strip_%1.png").arg(QTest::currentDataTag()).replace(' ', '_').replace(':', '_'),
        40, sliceHeight, slices, extraRows);
    CSkinButton button;
    // The slice count is not passed on. It follows from the flags, four less one for each flag
    // set, so the row's "slices" has to agree with them.
    QVERIFY(button.SetBitmap(path, noDisabled, noHover));
    QCOMPARE(button.size(), QSize(40, sliceHeight));
    button.show();

    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(paintedSlice[0]));
    Hover(&button);
    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(paintedSlice[1]));
    // Selected wins over hover, which is still on from the step before.
    button.SetSelected(true);
    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(paintedSlice[2]));
    // The selection is taken back before disabling, so that the last check sees a disabled button
    // that is hovered but not pressed.
    button.SetSelected(false);
    button.setEnabled(false);
    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(paintedSlice[3]));
}

void SkinButtonTest::loadedPathIsNotReloaded()
{
    const QString path = m_skin->WriteStrip("reload.png", 30, 10, 4);
    CSkinButton button;
    QVERIFY(button.SetBitmap(path, false, false));
    QCOMPARE(button.size(), QSize(30, 10));
    // Selected between the two loads, so that a second SetBitmap that reset the button's state
    // would be noticed below.
    button.SetSelected(true);
    // Same path with other flags: true, nothing changes (three slices would give 13 rows).
    QVERIFY(button.SetBitmap(path, true, false));
    QCOMPARE(button.size(), QSize(30, 10));
    QVERIFY(button.IsSelected());
}

void SkinButtonTest::unreadableStripFails()
{
    CSkinButton button;
    QVERIFY(!button.SetBitmap(m_skin->Path() + "/missing.png", false, false));
    QVERIFY(button.CurrentStatePixmap().isNull());
    const QString tiny = m_skin->WriteStrip("tiny.png", 10, 1, 2);
    QVERIFY(!button.SetBitmap(tiny, false, false));  // 2 rows cannot hold 4 slices
}

void SkinButtonTest::stretchButtonKeepsItsWidth()
{
    StretchSkinButton button;
    button.resize(150, 40);
    QVERIFY(button.SetBitmap(m_skin->WriteStrip("stretch.png", 30, 12, 4), false, false));
    // Only the height follows the picture: 40 becomes the slice's 12, while the width of 150 stays
    // although the strip is 30 wide.
    QCOMPARE(button.size(), QSize(150, 12));
    // The stretching button goes by the plain button's object name, so a style sheet that selects
    // #CSkinButton matches both.
    QCOMPARE(button.objectName(), QString("CSkinButton"));
}

void SkinButtonTest::pixmapPerStateSetsPictures()
{
    const QString normal = m_skin->WriteStrip("p_n.png", 20, 16, 1);
    CSkinButton button;
    // An empty path for the disabled picture is accepted, whereas a normal picture that cannot be
    // read makes the call fail, as the last check shows.
    QVERIFY(button.SetPixmap(normal, normal, normal, ""));
    QCOMPARE(button.size(), QSize(20, 16));
    button.setEnabled(false);  // no disabled picture: painted like an enabled one
    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(0));
    QVERIFY(!button.SetPixmap(m_skin->Path() + "/none.png", "", "", ""));
}

void SkinButtonTest::texts()
{
    CSkinButton button;
    QVERIFY(button.SetBottomWndText("second", QRect(0, 0, 20, 10), QFont(), Qt::white, Qt::white,
                                    Qt::white, Qt::white));
    // A text rectangle needs a real area: a width of 0 is refused here and a height of -1 in the
    // custom text below.
    QVERIFY(!button.SetBottomWndText("other", QRect(0, 0, 0, 10), QFont(), Qt::white, Qt::white,
                                     Qt::white, Qt::white));
    QVERIFY(!button.SetCustomText("x", QRect(0, 0, 10, -1), QFont()));
    button.SetToolTipText("Play");
    // An empty tip does not clear the earlier one.
    button.SetToolTipText("");
    QCOMPARE(button.toolTip(), QString("Play"));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
}

void SkinButtonTest::classWideFontReachesOnlyCSkinButtons()
{
    CSkinButton plain;
    StretchSkinButton stretch;
    QFont own("Serif", 13);
    plain.SetCenterWndText("a", own, Qt::white, Qt::white, Qt::white, Qt::white);
    stretch.SetCenterWndText("b", own, Qt::white, Qt::white, Qt::white, Qt::white);
    QFont wide("Sans", 9);
    // Set on the class after both buttons have been given their own font, so the check on "plain"
    // shows that the class-wide font also overrides one set earlier.
    CSkinButton::SetFont(wide);
    QCOMPARE(CSkinButton::GetFont(), wide);

    // CaptionFont cannot be called from the test directly. Deriving from CSkinButton allows the
    // member pointer to be formed, and the pointer can then be applied to a CSkinButton or a class
    // derived from it.
    struct Probe : CSkinButton {
        static QFont Of(const CSkinButton& b) { return (b.*(&Probe::CaptionFont))(); }
    };
    QCOMPARE(Probe::Of(plain), wide);
    QCOMPARE(Probe::Of(stretch), own);
}

void SkinButtonTest::tovButtonSizesAndShowsPressedAfterClick()
{
    CTovSkinButton button;
    QVERIFY(button.SetBitmap(m_skin->WriteStrip("tov.png", 16, 16, 4), false, false));
    QVERIFY(button.SetBkBitmap(m_skin->WriteStrip("tov_bk.png", 50, 22, 4)));
    QFont font("Sans", 9);
    QVERIFY(button.SetCenterWndText("Text", Qt::white, font));
    // The height is that of a background slice, 22, and not the 16 of the other strip. The width
    // is the caption plus 32 pixels, measured with the same font here so that the check holds
    // whichever font the system supplies.
    QCOMPARE(button.size(), QSize(QFontMetrics(font).horizontalAdvance("Text") + 2 * 16, 22));
    button.show();
    // A full click, press and release: the button has to stay selected after the release, until
    // the leave event below ends it.
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.IsSelected());
    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!button.IsSelected());
}

void SkinButtonTest::mergeButtonStates()
{
    const QString normal = m_skin->WriteStrip("m_n.png", 16, 16, 1);
    // Two slices make this picture 32 rows high while the others have 16, so the height alone
    // tells at the end that the hover picture is the one in use.
    const QString hover = m_skin->WriteStrip("m_h.png", 16, 16, 2, 0);
    SkinMergeButton button;
    QVERIFY(!button.SetPixmap(m_skin->Path() + "/none.png", "", "", ""));
    QVERIFY(button.SetPixmap(normal, "", "", ""));
    QVERIFY(button.SetBkgPixmap(m_skin->WriteStrip("m_bg.png", 60, 24, 1)));
    QVERIFY(!button.SetBkgPixmap(m_skin->Path() + "/none.png"));
    QVERIFY(button.SetCenterWndText("Add", QFont()));
    QVERIFY(button.SetCenterTextColor(Qt::white));
    button.setEnabled(false);  // no disabled image: the normal one
    QCOMPARE(CenterColor(button.CurrentStatePixmap()), TestSkinFolder::SliceColor(0));
    // Replaces the pictures of the first call. The button is still disabled here and must be
    // enabled before the hover picture can show.
    QVERIFY(button.SetPixmap(normal, hover, normal, normal));
    button.setEnabled(true);
    button.show();
    Hover(&button);
    QCOMPARE(button.CurrentStatePixmap().height(), 32);
}

QTEST_MAIN(SkinButtonTest)
#include "SkinButtonTest.moc"
