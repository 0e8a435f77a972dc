// CustomMessageBox: which buttons each type shows, how each way of closing is reported, and the
// non-modal box that returns at once.
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "CSkinButton.h"
#include "CustomMessageBox.h"
#include "NonModalMessageBox.h"
#include "TestSkinFolder.h"

namespace {

// The visible skin buttons of the box's bottom row, left to right.
QList<CSkinButton*> VisibleBottomButtons(QDialog* box)
{
    QList<CSkinButton*> buttons;
    // isVisibleTo() leaves out buttons that exist but are hidden for this type, and does not need
    // the box itself to be on screen. The parent check leaves out the close button in the title
    // bar.
    for (CSkinButton* b : box->findChildren<CSkinButton*>()) {
        if (b->isVisibleTo(box) && b->parentWidget()->objectName() != "TitleBar")
            buttons << b;
    }
    // findChildren follows the object tree, not the screen, hence the sort by x. The box must have
    // been laid out for x to mean anything.
    std::sort(buttons.begin(), buttons.end(),
              [](CSkinButton* a, CSkinButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Returns null when the title bar shows no skin button; RunAndClick checks for that before
// clicking.
CSkinButton* CloseButton(QDialog* box)
{
    for (CSkinButton* b : box->findChildren<CSkinButton*>())
        if (b->isVisibleTo(box) && b->parentWidget()->objectName() == "TitleBar")
            return b;
    return nullptr;
}

// Runs MsgBox and, once it shows, clicks what `pick` chooses.
int RunAndClick(int type, const std::function<QAbstractButton*(QDialog*)>& pick)
{
    // MsgBox blocks until the box closes, so the click is queued beforehand and runs inside the
    // box's event loop. `pick` is captured by copy.
    QTimer::singleShot(0, [pick] {
        // MsgBox does not hand out its dialog, so the box is found as the active modal widget.
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QAbstractButton* button = pick(box);
        QVERIFY(button != nullptr);
        button->click();
    });
    return CustomMessageBox::MsgBox(nullptr, "Title", "Text", type);
}

}  // namespace

class CustomMessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_skin = std::make_unique<TestSkinFolder>(); }
    void cleanupTestCase() { m_skin.reset(); }

    void buttonsPerType_data();
    void buttonsPerType();
    void results_data();
    void results();
    void emptyMessageKeepsIconButtonsAndSize();
    void nonModalBoxReturnsAtOnceAndGoesWhenClosed();

private:
    std::unique_ptr<TestSkinFolder> m_skin;
};

void CustomMessageBoxTest::buttonsPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    QTest::newRow("information") << 0 << 1;
    QTest::newRow("type 1") << 1 << 1;
    QTest::newRow("confirmation") << 2 << 2;
}

void CustomMessageBoxTest::buttonsPerType()
{
    QFETCH(int, type);
    QFETCH(int, buttons);
    CustomMessageBox box("Title", "Message", nullptr, type);
    // Shown without a modal loop, so the test goes on at once with the buttons laid out.
    box.show();
    const QList<CSkinButton*> shown = VisibleBottomButtons(&box);
    QCOMPARE(shown.size(), buttons);
    for (CSkinButton* button : shown)
        QCOMPARE(button->size(), QSize(79, 24));
    // Right-aligned: the last button ends at the row's right edge (less the layout margin).
    QWidget* row = box.findChild<QWidget*>("ModalBtnsContainer");
    // QRect::right() is x + width - 1: a 79 wide button at x 200 ends at 278, and in a row 290
    // wide that leaves 12, under the limit of 20.
    QVERIFY(row->width() - shown.last()->geometry().right() < 20);
    QCOMPARE(box.findChild<QLabel*>("LabelTitle")->text(), QString("Title"));
    QCOMPARE(box.findChild<QLabel*>("LabelContent")->text(), QString("Message"));
}

void CustomMessageBoxTest::results_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("result");
    // "first" and "second" count from the left, so these rows also fix that OK stands left of
    // Cancel.
    QTest::newRow("OK of information") << 0 << "first" << 1;
    QTest::newRow("OK of confirmation") << 2 << "first" << 1;
    QTest::newRow("Cancel") << 2 << "second" << 0;
    QTest::newRow("close button") << 2 << "close" << 0;
    QTest::newRow("close button of information") << 0 << "close" << 0;
}

void CustomMessageBoxTest::results()
{
    QFETCH(int, type);
    QFETCH(QString, pressed);
    QFETCH(int, result);
    const int got = RunAndClick(type, [pressed](QDialog* box) -> QAbstractButton* {
        if (pressed == "close")
            return CloseButton(box);
        const QList<CSkinButton*> shown = VisibleBottomButtons(box);
        // value() gives null for an index past the end, so a missing button fails the check in
        // RunAndClick instead of reading outside the list.
        return shown.value(pressed == "first" ? 0 : 1);
    });
    QCOMPARE(got, result);
}

void CustomMessageBoxTest::emptyMessageKeepsIconButtonsAndSize()
{
    CustomMessageBox box("", "", nullptr, 2);
    // Read before show(), so the size comes from construction, even with no text to fit.
    QCOMPARE(box.size(), QSize(300, 150));
    box.show();
    QLabel* icon = box.findChild<QLabel*>("LabelPromptIcon");
    QVERIFY(icon && icon->isVisible());
    QCOMPARE(icon->size(), QSize(34, 34));
    QCOMPARE(VisibleBottomButtons(&box).size(), 2);
}

void CustomMessageBoxTest::nonModalBoxReturnsAtOnceAndGoesWhenClosed()
{
    QWidget parent;
    parent.show();
    // No click is queued here: the call has to return 0 by itself while the box stays open. The
    // box is then found as a child of `parent`.
    QCOMPARE(NonModalMessageBox::MsgBox(&parent, "Information", "Refused"), 0);
    auto* box = parent.findChild<NonModalMessageBox*>();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    // QPointer turns null when its object is destroyed, so the last check proves the box was
    // deleted and not merely hidden. QTRY_VERIFY keeps events running meanwhile, which a deferred
    // deletion needs.
    QPointer<NonModalMessageBox> guard(box);
    VisibleBottomButtons(box).first()->click();
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(CustomMessageBoxTest)
#include "CustomMessageBoxTest.moc"
