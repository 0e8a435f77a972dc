// The play-list search bar: the name field's validator, the two modes and their signals, the name
// and time searches, and Return running the search of the bar that is shown.
#include <cstring>

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "PlayListSearchBar.h"

// Lets QSignalSpy record the time search's argument. The spy keeps only the pointer, so the test
// that checks the contents copies them in a slot.
Q_DECLARE_METATYPE(KNTR4_SYSTEM_TIME*)

class PlayListSearchBarTest : public QObject {
    Q_OBJECT
private slots:
    void initShowsTheNameBar();
    void validator_data();
    void validator();
    void typingAndPastingForbiddenCharacters();
    void switchingModes();
    void nameSearch();
    void timeSearchToTheSecond();
    void returnSearchesTheShownBar();
};

namespace {

// Finds the field by its object name. It exists only once Init() has built the bar, so callers run
// that first.
QLineEdit* NameField(PlayListSearchBar& bar)
{
    return bar.findChild<QLineEdit*>("m_pEditSearchName");
}

}  // namespace

void PlayListSearchBarTest::initShowsTheNameBar()
{
    PlayListSearchBar bar;
    // The spy must exist before Init(), which itself sends the signal once.
    QSignalSpy showAll(&bar, &PlayListSearchBar::Sig_SearchShowAllFiles);
    QCOMPARE(bar.SearchMode(), -1);
    QVERIFY(!bar.SwitchSearchMode(0));  // nothing built yet
    QVERIFY(bar.Init());
    QCOMPARE(showAll.count(), 1);
    QCOMPARE(bar.SearchMode(), 0);
    QCOMPARE(bar.objectName(), QString("PlayListSearchBar"));
    QCOMPARE(bar.height(), 71);
    // isHidden() is used because the bar is never shown here: isVisible() would be false for both
    // halves.
    QVERIFY(!bar.findChild<QWidget*>("m_pSearchNameBar")->isHidden());
    QVERIFY(bar.findChild<QWidget*>("m_pSearchTimeBar")->isHidden());
    QVERIFY(bar.findChild<QPushButton*>("m_pBtnShowNameBar")->isDown());
    QCOMPARE(bar.findChild<QPushButton*>("m_pBtnShowTimeBar")->text(), QString("Global Time"));
}

void PlayListSearchBarTest::validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "cam 01.mp4" << true;
    QTest::newRow("wildcards") << "a*b?c" << true;
    QTest::newRow("empty") << "" << true;
    // Seven characters that file names may not contain, each inside an otherwise valid name. The
    // wildcards * and ? stay allowed for searching.
    for (const char* bad : {"a\\b", "a/b", "a:b", "a\"b", "a<b", "a>b", "a|b"})
        QTest::newRow(bad) << bad << false;
}

void PlayListSearchBarTest::validator()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    PlayListSearchBar bar;
    QVERIFY(bar.Init());
    int position = 0;
    const QValidator* validator = NameField(bar)->validator();
    QVERIFY(validator != nullptr);
    // Only Acceptable counts as accepted; an Intermediate answer is treated as a refusal.
    QCOMPARE(validator->validate(text, position) == QValidator::Acceptable, accepted);
}

void PlayListSearchBarTest::typingAndPastingForbiddenCharacters()
{
    PlayListSearchBar bar;
    QVERIFY(bar.Init());
    QLineEdit* field = NameField(bar);
    // Typed keys are checked one by one, so just the slash and the colon are dropped and the rest
    // stays.
    QTest::keyClicks(field, "ab/c:d*e");
    QCOMPARE(field->text(), QString("abcd*e"));
    field->insert("x<y");  // a paste goes through here: refused whole
    QCOMPARE(field->text(), QString("abcd*e"));
}

void PlayListSearchBarTest::switchingModes()
{
    PlayListSearchBar bar;
    QVERIFY(bar.Init());
    QSignalSpy showAll(&bar, &PlayListSearchBar::Sig_SearchShowAllFiles);
    NameField(bar)->setText("abc");
    auto* editor = bar.findChild<QDateTimeEdit*>("m_pSearchTimeEdit");
    // An old date, so that the check below proves the switch sets the editor to the present time.
    editor->setDateTime(QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1)));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    bar.findChild<QPushButton*>("m_pBtnShowTimeBar")->click();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(bar.SearchMode(), 1);
    QCOMPARE(showAll.count(), 1);
    QVERIFY(bar.findChild<QWidget*>("m_pSearchNameBar")->isHidden());
    QVERIFY(!bar.findChild<QWidget*>("m_pSearchTimeBar")->isHidden());
    // The lower bound is cut to the full second, since the editor may not keep milliseconds:
    // 12:00:05.700 becomes 12:00:05.000.
    QVERIFY(editor->dateTime() >= before.addMSecs(-before.time().msec()) &&
            editor->dateTime() <= after);
    bar.findChild<QPushButton*>("m_pBtnShowTimeBar")->click();  // already shown
    QCOMPARE(showAll.count(), 1);
    // Going back lists all files again and clears the "abc" typed before.
    QVERIFY(bar.On_ShowSearchNameBar());
    QCOMPARE(showAll.count(), 2);
    QVERIFY(NameField(bar)->text().isEmpty());
}

void PlayListSearchBarTest::nameSearch()
{
    PlayListSearchBar bar;
    QVERIFY(bar.Init());
    QSignalSpy searched(&bar, &PlayListSearchBar::Sig_SearchByFileName);
    QVERIFY(!bar.On_SearchByFileName());  // empty: refused with a message, nothing searched
    QCOMPARE(searched.count(), 0);
    // Blanks are not an empty name: they are searched for as typed, without trimming.
    NameField(bar)->setText("  ");
    QVERIFY(bar.On_SearchByFileName());
    QCOMPARE(searched.takeFirst().at(0).toString(), QString("  "));
}

void PlayListSearchBarTest::timeSearchToTheSecond()
{
    PlayListSearchBar bar;
    QVERIFY(bar.Init());
    // The switch comes first because it sets the editor to the current time and would overwrite
    // the value set below.
    QVERIFY(bar.On_ShowSearchTimeBar());
    bar.findChild<QDateTimeEdit*>("m_pSearchTimeEdit")
        ->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500)));
    KNTR4_SYSTEM_TIME seen{};
    // Copies the structure while the signal is being delivered, so nothing depends on how long the
    // pointer stays valid.
    connect(&bar, &PlayListSearchBar::Sig_SearchByGlobalTime, this,
            [&seen](KNTR4_SYSTEM_TIME* time) { seen = *time; });
    QVERIFY(bar.On_SearchByGlobalTime());
    // The 500 ms given to the editor are missing here: the last field must be 0.
    const KNTR4_SYSTEM_TIME expected{2024, 5, 6, 7, 8, 9, 0};
    QCOMPARE(std::memcmp(&seen, &expected, sizeof seen), 0);
}

void PlayListSearchBarTest::returnSearchesTheShownBar()
{
    PlayListSearchBar bar;
    QVERIFY(bar.Init());
    QSignalSpy byName(&bar, &PlayListSearchBar::Sig_SearchByFileName);
    QSignalSpy byTime(&bar, &PlayListSearchBar::Sig_SearchByGlobalTime);
    bar.show();
    bar.activateWindow();
    // Shortcuts fire only in the active window, so the key has to wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&bar));
    NameField(bar)->setText("cam");
    NameField(bar)->setFocus();
    // A shortcut clicks its button after the button's short pressed look.
    QTest::keyClick(NameField(bar), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(byName.count(), 1, 10000);
    QVERIFY(bar.On_ShowSearchTimeBar());
    // The key goes to the bar itself, as the name field is hidden now. The name search must stay
    // at one run.
    QTest::keyClick(&bar, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(byTime.count(), 1, 10000);
    QCOMPARE(byName.count(), 1);
}

QTEST_MAIN(PlayListSearchBarTest)
#include "PlayListSearchBarTest.moc"
