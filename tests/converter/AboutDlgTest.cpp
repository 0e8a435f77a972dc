// The about box: the build date as eight digits, the version line, and its release on Close.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "AboutDlg.h"
#include "LanguageTables.h"

class AboutDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoadAllLanguageTables();
        // The tables are loaded first, and both steps come before any dialog is built with its
        // texts.
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void formatBuildDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("digits");
        QTest::newRow("two-digit day") << "May 10 2018"
                                       << "20180510";
        // The date has the form of the compiler's __DATE__, which pads a one-digit day with a
        // space. Split at single spaces it has four parts, one of them empty, and the day must
        // come out as 03.
        QTest::newRow("one-digit day") << "Jan  3 2027"
                                       << "20270103";
        QTest::newRow("december") << "Dec 31 1999"
                                  << "19991231";
        QTest::newRow("unknown month passes") << "Foo 12 2020"
                                              << "2020Foo12";
        QTest::newRow("two parts") << "May 2018"
                                   << "";
        // Counting the empty part between the two spaces, this makes five parts. Any count other
        // than three or four gives an empty result.
        QTest::newRow("five parts") << "May  10 2018 x"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void formatBuildDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, digits);
        QCOMPARE(AboutDlg::FormatBuildDate(date), digits);
    }

    void versionLineCarriesTheBuildDate()
    {
        AboutDlg dlg;
        QVERIFY(dlg.InitDialog());
        QCOMPARE(dlg.size(), QSize(360, 200));
        // Anchored at both ends with exactly eight digits, so a build date that came out empty
        // would not match.
        const QRegularExpression version("^V4\\.2\\.0 Build\\d{8}$");
        bool found = false;
        for (QLabel* label : dlg.findChildren<QLabel*>())
            found = found || version.match(label->text()).hasMatch();
        QVERIFY(found);
    }

    void closeReleasesTheContentOnce()
    {
        auto dlg = std::make_unique<AboutDlg>();
        QVERIFY(dlg->InitDialog());
        // Queued before exec(), which blocks until the dialog closes; the lambda then runs inside
        // the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == dlg.get(), 30000);
            // The button is found by its size of 79 x 24 and its visibility, not by name, so a
            // change to either must be followed here.
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
                if (b->isVisibleTo(dlg.get()) && b->parentWidget() != nullptr &&
                    b->size() == QSize(79, 24))
                    b->click();
            }
        });
        dlg->exec();
        // The content is already gone when exec() returns, although the dialog object itself still
        // exists.
        QVERIFY(dlg->findChild<QLabel*>("LabelImage") == nullptr);
        // Carries out pending deleteLater() calls before the dialog is destroyed, so that content
        // released twice would show up here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dlg.reset();
    }
};

QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
