// The eliding label: what it paints at a given width, its tool tip, and how far a layout may
// shrink it.
#include <QtTest>

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

#include "ElidedLabel.h"

namespace {

const QString kUrl = QStringLiteral("rtsp://192.168.100.200:8554/live/front-door-camera");

}  // namespace

class ElidedLabelTest : public QObject {
    Q_OBJECT

private slots:
    void shownTextAtWidth_data();
    void shownTextAtWidth();
    void toolTipHoldsTheWholeTextOnlyWhenShortened();
    void layoutMayShrinkItBelowTheText();
};

void ElidedLabelTest::shownTextAtWidth_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::newRow("wide: whole") << int(Qt::ElideMiddle) << true << kUrl << kUrl;
    QTest::newRow("middle keeps scheme and name")
        << int(Qt::ElideMiddle) << false << QStringLiteral("rtsp://") << QStringLiteral("camera");
    QTest::newRow("right keeps the start")
        << int(Qt::ElideRight) << false << QStringLiteral("rtsp://") << QStringLiteral("…");
    QTest::newRow("left keeps the end")
        << int(Qt::ElideLeft) << false << QStringLiteral("…") << QStringLiteral("camera");
}

void ElidedLabelTest::shownTextAtWidth()
{
    QFETCH(int, mode);
    QFETCH(bool, wide);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    ElidedLabel label(static_cast<Qt::TextElideMode>(mode));
    label.setStyleSheet(QStringLiteral("QLabel { margin: 0px 0px 0px 16px; }"));
    label.setText(kUrl);
    label.ensurePolished();
    const int full = label.fontMetrics().horizontalAdvance(kUrl) + 16;
    label.resize(wide ? full + 4 : full / 2, 20);

    const QString shown = label.ShownText();
    QCOMPARE(label.text(), kUrl);  // the whole text stays readable to callers
    QCOMPARE(label.IsElided(), !wide);
    QVERIFY2(shown.startsWith(head) && shown.endsWith(tail), qPrintable(shown));
    // The shortened text fits beside the style sheet's left margin.
    QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width());
    QVERIFY(wide || shown.contains(QStringLiteral("…")));
}

void ElidedLabelTest::toolTipHoldsTheWholeTextOnlyWhenShortened()
{
    ElidedLabel label;
    label.setText(kUrl);
    label.resize(label.fontMetrics().horizontalAdvance(kUrl) / 3, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    const auto ask = [&label] {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&label, &help);
    };
    ask();
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), kUrl, 10000);

    QToolTip::hideText();
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
    label.resize(label.fontMetrics().horizontalAdvance(kUrl) + 10, 20);
    ask();
    QVERIFY(!QToolTip::isVisible());

    // A tool tip set by the owner wins, shortened or not.
    label.resize(20, 20);
    label.setToolTip(QStringLiteral("own"));
    ask();
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("own"), 10000);
    QToolTip::hideText();
}

void ElidedLabelTest::layoutMayShrinkItBelowTheText()
{
    // Two long labels side by side in a box narrower than both texts: each gets a share and
    // paints inside it, instead of the pair running out of the box.
    QWidget box;
    auto* layout = new QHBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ElidedLabel left;
    ElidedLabel right;
    left.setText(QStringLiteral("Audio Encoding:G711A"));
    right.setText(QStringLiteral("Video Bitrate:Unknown"));
    layout->addWidget(&left);
    layout->addWidget(&right);
    const int needed = left.sizeHint().width() + right.sizeHint().width();
    QVERIFY(box.minimumSizeHint().width() < needed / 2);
    box.resize(needed - 40, 30);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(right.geometry().right() < box.width());
    QVERIFY(left.IsElided() || right.IsElided());
    for (const ElidedLabel* label : {&left, &right})
        QVERIFY(label->fontMetrics().horizontalAdvance(label->ShownText()) <=
                label->contentsRect().width());
}

QTEST_MAIN(ElidedLabelTest)
#include "ElidedLabelTest.moc"
