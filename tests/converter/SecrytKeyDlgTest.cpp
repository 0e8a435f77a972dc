// The decryption key dialog: which keys are delivered and how, which are refused, and how each way
// of closing ends exec().
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "LanguageTables.h"
#include "ModalAnswer.h"
#include "SecrytKeyDlg.h"

namespace {

// Finds the edit by its object name, which has to match the dialog's form. A renamed widget gives
// a null pointer, and the tests use the result without checking it.
QLineEdit* KeyEdit(SecrytKeyDlg& dlg)
{
    return dlg.findChild<QLineEdit*>("editKeyValue");
}

QPushButton* Button(SecrytKeyDlg& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(name);
}

// Runs exec() while `act` drives the shown dialog; `act` runs once it is the active modal window.
int Exec(SecrytKeyDlg& dlg, const std::function<void()>& act)
{
    // Queued before exec() because exec() returns only once the dialog has closed; the zero timer
    // fires inside the dialog's own event loop. Capturing `dlg` by reference is fine, as this
    // function stays on the stack until exec() ends.
    QTimer::singleShot(0, [&dlg, act] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == &dlg, 30000);
        act();
    });
    return dlg.exec();
}

}  // namespace

class SecrytKeyDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tables are loaded before a language is chosen, once for all tests of the class.
        LoadAllLanguageTables();
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void keyIsSimplifiedAndBoundedInBytes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("delivered");  // null: the buffer stays as it was
        // Blanks at both ends go and each inner run shrinks to one space, so the ten typed
        // characters become the four bytes "ab c".
        QTest::newRow("blanks") << "  ab   c\t " << QByteArray("ab c");
        // The longest key that is accepted: 31 bytes pass, while the 32 bytes of a later row are
        // refused.
        QTest::newRow("31 ascii") << QString(31, 'k') << QByteArray(31, 'k');
        QTest::newRow("30 bytes of two-byte characters")
            << QString(15, QChar(0x00FC)) << QString(15, QChar(0x00FC)).toUtf8();
        // Sixteen characters are well within what the edit takes, but U+00FC needs two bytes in
        // UTF-8, so the key has 32 bytes. The bound therefore counts bytes, not characters.
        QTest::newRow("32 bytes of two-byte characters")
            << QString(16, QChar(0x00FC)) << QByteArray();
        QTest::newRow("30 bytes of three-byte characters")
            << QString(10, QChar(0x4E2D)) << QString(10, QChar(0x4E2D)).toUtf8();
        QTest::newRow("33 bytes of three-byte characters")
            << QString(11, QChar(0x4E2D)) << QByteArray();
    }

    void keyIsSimplifiedAndBoundedInBytes()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, delivered);
        SecrytKeyDlg dlg;
        KeyEdit(dlg)->setText(typed);
        char buffer[SecrytKeyDlg::kKeyFieldSize];
        // A filler that no row types: it tells a buffer left alone from one that was cleared or
        // written only in part.
        std::memset(buffer, 'X', sizeof buffer);
        dlg.GetKeyValue(buffer);
        if (delivered.isNull()) {
            QCOMPARE(QByteArray(buffer, sizeof buffer), QByteArray(sizeof buffer, 'X'));
            return;
        }
        QByteArray expected = delivered;
        // Everything behind the key must be zero. For "ab c" that is four key bytes and then zeros
        // up to the end of the field, with no 'X' left over.
        expected.append(QByteArray(sizeof buffer - delivered.size(), '\0'));
        QCOMPARE(QByteArray(buffer, sizeof buffer), expected);
        // A null buffer has to be tolerated. There is nothing to compare; the call only has to
        // return.
        dlg.GetKeyValue(nullptr);
    }

    void theEditHoldsAtMost31Characters()
    {
        SecrytKeyDlg dlg;
        // Typed key by key, as a user would: 40 characters go in and the last nine are dropped.
        QTest::keyClicks(KeyEdit(dlg), QString(40, 'a'));
        QCOMPARE(KeyEdit(dlg)->text().size(), 31);
        QCOMPARE(KeyEdit(dlg)->echoMode(), QLineEdit::Password);
    }

    void waysOfClosing_data()
    {
        // The expected results are QDialog's codes: 1 for accepted, 0 for rejected.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("ok with key") << "secret"
                                     << "ok" << 1;
        QTest::newRow("return in the edit") << "secret"
                                            << "return" << 1;
        QTest::newRow("keypad enter in the edit") << "secret"
                                                  << "enter" << 1;
        QTest::newRow("cancel") << "secret"
                                << "cancel" << 0;
        QTest::newRow("title close") << "secret"
                                     << "close" << 0;
        QTest::newRow("escape") << "secret"
                                << "escape" << 0;
    }

    void waysOfClosing()
    {
        QFETCH(QString, key);
        QFETCH(QString, how);
        QFETCH(int, result);
        SecrytKeyDlg dlg;
        dlg.SetFileName("a.ps");
        const int code = Exec(dlg, [&] {
            KeyEdit(dlg)->setText(key);
            KeyEdit(dlg)->setFocus();
            // Return and the keypad's Enter are different key codes in Qt, so each has a branch.
            // Escape goes to the dialog itself and not to the edit.
            if (how == "ok")
                Button(dlg, "btnEnsure")->click();
            else if (how == "return")
                QTest::keyClick(KeyEdit(dlg), Qt::Key_Return);
            else if (how == "enter")
                QTest::keyClick(KeyEdit(dlg), Qt::Key_Enter, Qt::KeypadModifier);
            else if (how == "cancel")
                Button(dlg, "btnCancel")->click();
            else if (how == "close")
                Button(dlg, "btnClose")->click();
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        QCOMPARE(code, result);
    }

    void blankOrOverlongKeysKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("message");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "    " << false;
        // Eleven characters fit the edit but make 33 bytes, so this key gets as far as the byte
        // check and its message. Keys without any text are refused silently.
        QTest::newRow("33 bytes") << QString(11, QChar(0x4E2D)) << true;
    }

    void blankOrOverlongKeysKeepTheDialogOpen()
    {
        QFETCH(QString, key);
        QFETCH(bool, message);
        SecrytKeyDlg dlg;
        ModalAnswer answer;
        // The key dialog is modal too; it is exempted so that only a message on top of it is
        // counted.
        answer.Ignore(&dlg);
        bool stayedOpen = false;
        const int code = Exec(dlg, [&] {
            KeyEdit(dlg)->setText(key);
            Button(dlg, "btnEnsure")->click();
            // Read between the two clicks: after the refused OK and before Cancel, which is what
            // lets exec() return.
            stayedOpen = dlg.isVisible();
            Button(dlg, "btnCancel")->click();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(code, 0);
        QCOMPARE(answer.Seen().size(), message ? 1 : 0);
    }

    void dragOnlyFromTheTitleBar()
    {
        SecrytKeyDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg, 30000));
        const QPoint start = dlg.pos();
        QWidget* title = dlg.findChild<QWidget*>("wgTitle");
        QWidget* body = dlg.findChild<QWidget*>("widget_2");
        // The body comes first because it must leave the window where it is. Only then does the
        // title's drag also begin at `start` and end at exactly `start` plus (40, 30).
        for (QWidget* from : {body, title}) {
            const QPoint local(20, 10);
            const QPoint global = from->mapToGlobal(local);
            // The events go to the dialog, not to the child under the pointer, so the position
            // alone tells it whether the drag began on the title bar.
            QMouseEvent press(QEvent::MouseButtonPress, dlg.mapFromGlobal(global), global,
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &press);
            // A move has no button of its own; the held left button is passed in the button state.
            QMouseEvent move(QEvent::MouseMove, dlg.mapFromGlobal(global + QPoint(40, 30)),
                             global + QPoint(40, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, dlg.mapFromGlobal(global), global,
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &release);
            QCOMPARE(dlg.pos(), from == body ? start : start + QPoint(40, 30));
        }
    }
};

QTEST_MAIN(SecrytKeyDlgTest)
#include "SecrytKeyDlgTest.moc"
