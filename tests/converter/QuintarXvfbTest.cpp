// On a real X server (an Xvfb this test starts): the main window's drop-down lists and the Edit
// wizard it opens, as the screen shows them. The highlighted entry of a list is read off the
// screen, since only the X server's picture tells whether its text stands out from the highlight.
// The wizard and every open list are saved into the test's output folder, to be looked at.
#include <climits>
#include <cstdlib>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "AddTaskDlg.h"
#include "MainWindowKit.h"
#include "ModalDriver.h"
#include "ParaSetWidget.h"
#include "ScreenColours.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kBoundMs = 30000;
// Of 255: dark grey text on the dark highlight differs by under 20, white on it by over 150.
constexpr int kReadableContrast = 100;

int Luma(QRgb colour)
{
    return (299 * qRed(colour) + 587 * qGreen(colour) + 114 * qBlue(colour)) / 1000;
}

QRgb CommonestColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return commonest;
}

// How far the text of a highlighted entry stands out from the highlight: the luminance distance
// of its most distinct pixel (a glyph's core) from the highlight's colour, inside the box the
// highlight covers (the grabbed entry may reach past it into the list's own colour).
int TextContrast(const QImage& entry)
{
    const QRgb highlight = CommonestColour(entry);
    QRect box;
    for (int y = 0; y < entry.height(); ++y)
        for (int x = 0; x < entry.width(); ++x)
            if (entry.pixel(x, y) == highlight)
                box |= QRect(x, y, 1, 1);
    const int background = Luma(highlight);
    int most = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            most = std::max(most, std::abs(Luma(entry.pixel(x, y)) - background));
    return most;
}

QImage GrabScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

void Save(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUINTARA_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// `window` as the screen shows it once its title bar is there.
QImage GrabWhenShown(QWidget* window)
{
    const QRgb titleBar = qRgb(0, 45, 62);
    QImage shot;
    const QDeadlineTimer deadline(kBoundMs);
    do {
        QTest::qWait(50);
        shot = GrabScreen(window->frameGeometry());
    } while (CountColour(shot, titleBar) < 2000 && !deadline.hasExpired());
    return shot;
}

// What an opened list shows with the pointer on the entry after its current one.
struct OpenedList {
    QImage popup;
    QImage highlighted;  // the entry, once the screen shows it highlighted; null if never
    QString entry;
};

// Opens `list` with a click as the user does, rests the pointer on the entry after the current
// one and grabs the list from the screen once that entry is highlighted, then closes the list.
OpenedList OpenAndHighlight(QComboBox* list)
{
    OpenedList seen;
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitForWindowExposed(view->window(), kBoundMs))
        return seen;
    const QModelIndex next = view->model()->index((list->currentIndex() + 1) % list->count(), 0);
    seen.entry = next.data().toString();
    const QRect entry = view->visualRect(next);
    QTest::mouseMove(view->viewport(), entry.center());
    // The entry without its edges, which the list's frame may touch.
    const QRect inner = entry.adjusted(2, 2, -2, -2);
    const QRect onScreen(view->viewport()->mapToGlobal(inner.topLeft()), inner.size());
    const QRect popup = view->window()->frameGeometry();
    // Highlighted: the entry's colour is not the list's own, which most of the list shows.
    const auto highlighted = [&] {
        seen.popup = GrabScreen(popup);
        seen.highlighted = GrabScreen(onScreen);
        return CommonestColour(seen.highlighted) != CommonestColour(seen.popup);
    };
    const QDeadlineTimer deadline(kBoundMs);
    while (!highlighted() && !deadline.hasExpired())
        QTest::qWait(50);
    if (!highlighted())
        seen.highlighted = QImage();
    list->hidePopup();
    return seen;
}

// The label in front of `list` in its row, naming it in a report.
QString NameOf(QComboBox* list)
{
    const QWidget* parent = list->parentWidget();
    QString name = list->objectName();
    int nearest = INT_MAX;
    for (const QLabel* label : parent->findChildren<QLabel*>()) {
        const int gap = list->x() - label->geometry().right();
        if (label->isVisible() && !label->text().isEmpty() && gap > 0 && gap < nearest &&
            qAbs(label->geometry().center().y() - list->geometry().center().y()) < 8) {
            nearest = gap;
            name = label->text();
        }
    }
    return name;
}

}  // namespace

class QuintarXvfbTest : public MainWindowTest {
    Q_OBJECT

    // Every list of `lists` is opened: its highlighted entry reads clearly. Failures name the
    // list and the entry.
    QStringList UnreadableLists(const QList<QComboBox*>& lists, const QString& shotPrefix,
                                int* opened)
    {
        QStringList unreadable;
        int& number = *opened;
        number = 0;
        for (QComboBox* list : lists) {
            if (!list->isVisible() || list->count() < 2)
                continue;
            const OpenedList seen = OpenAndHighlight(list);
            Save(seen.popup, QStringLiteral("%1_list_%2").arg(shotPrefix).arg(++number));
            if (seen.highlighted.isNull()) {
                unreadable
                    << QStringLiteral("%1 (%2): not highlighted").arg(NameOf(list), seen.entry);
                continue;
            }
            const int contrast = TextContrast(seen.highlighted);
            if (contrast < kReadableContrast)
                unreadable << QStringLiteral("%1 (%2): contrast %3")
                                  .arg(NameOf(list), seen.entry)
                                  .arg(contrast);
        }
        return unreadable;
    }

private slots:
    void theMainWindowsFormatListShowsItsHighlightedEntryReadably()
    {
        AddRows({filetaskkit::Fixture("converter/clip_h264_aac.mp4")});
        m_dlg->FileTable()->setCurrentCell(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get(), kBoundMs));
        int opened = 0;
        const QStringList unreadable = UnreadableLists(m_dlg->findChildren<QComboBox*>(),
                                                       QStringLiteral("main_window"), &opened);
        QCOMPARE(opened, 1);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
    }

    // The Edit button opens the wizard on the current row; each of its lists opened
    // shows its highlighted entry readably.
    void theEditButtonOpensTheWizardAndItsListsAreReadable()
    {
        AddRows({filetaskkit::Fixture("converter/clip_h264_aac.mp4")});
        m_dlg->FileTable()->setCurrentCell(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get(), kBoundMs));
        QStringList unreadable;
        int lists = 0;
        ModalDriver user([&](QWidget* modal) {
            auto* wizard = qobject_cast<AddTaskDlg*>(modal);
            if (wizard == nullptr || !QTest::qWaitForWindowExposed(wizard, kBoundMs))
                return false;
            Save(GrabWhenShown(wizard), QStringLiteral("edit_wizard"));
            unreadable = UnreadableLists(wizard->ParameterPanel()->findChildren<QComboBox*>(),
                                         QStringLiteral("edit_wizard"), &lists);
            wizard->reject();
            return true;
        });
        QTest::mouseClick(m_dlg->findChild<QPushButton*>(QStringLiteral("BtnParaSetting")),
                          Qt::LeftButton);
        QVERIFY(user.Done());
        QVERIFY2(lists >= 6, qPrintable(QString::number(lists)));
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
    }
};

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<QuintarXvfbTest>(argc, argv, "1600x1000");
}

#include "QuintarXvfbTest.moc"
