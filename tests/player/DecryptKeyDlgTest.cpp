// The decryption-key dialog: its rows in path order, the key checks on OK, "Apply to all", and what
// the caller reads back.
#include <map>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "CGetDecryptKeyDlg.h"
#include "CLanguageParser.h"
#include "DialogTestSupport.h"

namespace {

using KeyMap = std::map<QString, QString>;

// Sorted by y, so index i is the i-th row from the top whatever order findChildren returns. Every
// line edit in the dialog is taken as a key field.
std::vector<QLineEdit*> KeyFields(CGetDecryptKeyDlg& dlg)
{
    std::vector<QLineEdit*> fields;
    for (QLineEdit* edit : dlg.findChildren<QLineEdit*>())
        fields.push_back(edit);
    std::sort(fields.begin(), fields.end(),
              [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
    return fields;
}

// Only direct children of the rows' container count, which keeps out push buttons elsewhere in the
// dialog. Hidden buttons are included, and the order matches KeyFields, so equal indexes mean the
// same row.
std::vector<QPushButton*> ApplyButtons(CGetDecryptKeyDlg& dlg)
{
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        if (button->parentWidget()->objectName() == "m_pItemsContainer")
            buttons.push_back(button);
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    return buttons;
}

// The value is deliberately not empty: tests can then see that it is not shown in a field, and
// that it comes back unchanged when no keys were accepted.
KeyMap Files(int count)
{
    KeyMap files;
    for (int i = 0; i < count; ++i)
        files[QString("/rec/cam%1.rvf").arg(i)] = "ignored";
    return files;
}

}  // namespace

// Each test builds its own dialog, calls Init() and then SetFileKeyMap(), and only then looks up
// the row widgets. On_OK() and On_Cancel() are called directly, so no modal loop runs.
class DecryptKeyDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void rowsFollowPathOrderWithFileNames();
    void singleFileHasNoApplyToAll();
    void keysAreMaskedAndNeverCopied();
    void keyChecksOnOk_data();
    void keyChecksOnOk();
    void refusalKeepsTypedKeysAndFirstFailureWins();
    void applyToAllCopiesTheRowKey();
    void acceptedKeysReachTheCaller();
    void cancelLeavesTheFilesAsGiven();
    void dialogHeight_data();
    void dialogHeight();
};

void DecryptKeyDlgTest::initTestCase()
{
    // The expected labels and refusal messages are the English texts, so the string table must be
    // loaded before any dialog is built.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void DecryptKeyDlgTest::cleanup()
{
    // Refusals left unread, for instance by a test that failed early, must not be counted by the
    // next test.
    dialogtest::TakeRefusals();
}

// The order is that of the full path, not of the file name: by name alone last.rvf would come
// before middle.rvf.
void DecryptKeyDlgTest::rowsFollowPathOrderWithFileNames()
{
    CGetDecryptKeyDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    dlg.SetFileKeyMap({{"/z/last.rvf", ""}, {"/a/first.rvf", ""}, {"/m/middle.rvf", ""}});
    std::vector<QLabel*> labels;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (label->parentWidget()->objectName() == "m_pItemsContainer")
            labels.push_back(label);
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QCOMPARE(labels.size(), size_t(3));
    const QStringList expected{"first.rvf", "middle.rvf", "last.rvf"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(labels[i]->text(), expected[i]);
        QCOMPARE(labels[i]->toolTip(), expected[i]);
        // Rows are 30 pixels apart and start at 25, so the three labels stand at y 25, 55 and 85.
        QCOMPARE(labels[i]->geometry(), QRect(20, 30 * i + 25, 140, 22));
    }
    for (QPushButton* button : ApplyButtons(dlg))
        QCOMPARE(button->text(), QString("Apply to all"));
}

void DecryptKeyDlgTest::singleFileHasNoApplyToAll()
{
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap(Files(1));
    QCOMPARE(ApplyButtons(dlg).size(), size_t(1));
    // The button still exists, so one per row is found. isVisible() would be false for any child
    // of a dialog that is not shown; isHidden() tells that this button itself was hidden.
    QVERIFY(ApplyButtons(dlg).front()->isHidden());
    QCOMPARE(KeyFields(dlg).front()->size(), QSize(200, 22));
}

void DecryptKeyDlgTest::keysAreMaskedAndNeverCopied()
{
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap(Files(2));
    for (QLineEdit* field : KeyFields(dlg)) {
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(field->text().isEmpty());  // the values handed in are not shown
    }
}

// An empty refusal means that the key is accepted and must come back exactly as typed.
void DecryptKeyDlgTest::keyChecksOnOk_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << ""
                           << "The key cannot be empty!";
    QTest::newRow("16 characters") << "0123456789abcdef"
                                   << "";
    QTest::newRow("17 characters") << "0123456789abcdefg"
                                   << "The key length exceeds the limit!";
    // The playback layer takes 16 bytes of UTF-8.
    QTest::newRow("8 two-byte characters, 16 bytes") << QString(8, QChar(0xE9)) << "";
    // Nine characters would pass a limit of 16 characters; the refusal shows that the encoded
    // length counts, 9 * 2 = 18 bytes.
    QTest::newRow("9 two-byte characters, 18 bytes")
        << QString(9, QChar(0xE9)) << "The key length exceeds the limit!";
    QTest::newRow("16 wide characters, 48 bytes")
        << QString(16, QChar(0x5BC6)) << "The key length exceeds the limit!";
    // Blanks are not trimmed, so a key made of them is neither empty nor changed.
    QTest::newRow("blanks only, kept as typed") << "   "
                                                << "";
}

void DecryptKeyDlgTest::keyChecksOnOk()
{
    QFETCH(QString, key);
    QFETCH(QString, refusal);
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap(Files(1));
    KeyFields(dlg).front()->setText(key);
    const bool accepted = dlg.On_OK();
    const QStringList shown = dialogtest::TakeRefusals();
    if (refusal.isEmpty()) {
        QVERIFY(accepted);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(shown.isEmpty());
        KeyMap keys;
        dlg.GetFileKeyMap(keys);
        // There is a single file, so the first entry is the one whose key was typed.
        QCOMPARE(keys.begin()->second, key);
    } else {
        QVERIFY(!accepted);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().contains(refusal), qPrintable(shown.front()));
        QVERIFY(shown.front().contains("Information"));
    }
}

// Row 1 is empty and row 2 too long. Checking from the top stops at row 1, so one message appears
// and it is the one for the empty key. The valid key in row 0 is not stored either: OK takes all
// the rows or none.
void DecryptKeyDlgTest::refusalKeepsTypedKeysAndFirstFailureWins()
{
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap(Files(3));
    auto fields = KeyFields(dlg);
    fields[0]->setText("good");
    fields[1]->setText("");
    fields[2]->setText(QString(20, 'x'));
    QVERIFY(!dlg.On_OK());
    const QStringList shown = dialogtest::TakeRefusals();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.front().contains("The key cannot be empty!"));
    QCOMPARE(fields[0]->text(), QString("good"));
    QCOMPARE(fields[2]->text(), QString(20, 'x'));
    KeyMap keys;
    dlg.GetFileKeyMap(keys);
    QCOMPARE(keys, Files(3));  // nothing typed reaches the record before an accepted OK
}

// Both vectors are fetched once and used across the clicks, so this also relies on the rows not
// being rebuilt by a click.
void DecryptKeyDlgTest::applyToAllCopiesTheRowKey()
{
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap(Files(3));
    auto fields = KeyFields(dlg);
    auto buttons = ApplyButtons(dlg);
    fields[1]->setText("secret");
    buttons[1]->click();
    for (QLineEdit* field : fields)
        QCOMPARE(field->text(), QString("secret"));
    // An empty key is copied like any other and clears the other rows; the check for empty keys
    // comes only with OK.
    fields[0]->clear();
    buttons[0]->click();
    for (QLineEdit* field : fields)
        QVERIFY(field->text().isEmpty());
}

void DecryptKeyDlgTest::acceptedKeysReachTheCaller()
{
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap({{"/b.rvf", ""}, {"/a.rvf", ""}});
    auto fields = KeyFields(dlg);
    // Row 0 belongs to /a.rvf although /b.rvf is listed first, because the map sorts by path.
    fields[0]->setText("ka");
    fields[1]->setText("kb");
    QVERIFY(dlg.On_OK());
    // The old entry must be gone afterwards: the dialog replaces the caller's map and does not
    // merge into it.
    KeyMap keys{{"/stale.rvf", "x"}};
    dlg.GetFileKeyMap(keys);
    QCOMPARE(keys, (KeyMap{{"/a.rvf", "ka"}, {"/b.rvf", "kb"}}));
}

void DecryptKeyDlgTest::cancelLeavesTheFilesAsGiven()
{
    CGetDecryptKeyDlg dlg(nullptr);
    dlg.Init();
    dlg.SetFileKeyMap(Files(2));
    KeyFields(dlg)[0]->setText("typed");
    QVERIFY(dlg.On_Cancel());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    KeyMap keys;
    dlg.GetFileKeyMap(keys);
    // The typed key is dropped and the values handed in come back.
    QCOMPARE(keys, Files(2));
}

// Up to six files the height is 185 + 30 per file, so 6 gives 185 + 180 = 365. Seven would need
// 395, but from there on the height stays at 375 and the rows scroll.
void DecryptKeyDlgTest::dialogHeight_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("height");
    QTest::newRow("1") << 1 << 215;
    QTest::newRow("6") << 6 << 365;
    QTest::newRow("7 scroll") << 7 << 375;
    QTest::newRow("30 scroll") << 30 << 375;
}

void DecryptKeyDlgTest::dialogHeight()
{
    QFETCH(int, files);
    QFETCH(int, height);
    QCOMPARE(CGetDecryptKeyDlg::DialogHeight(files), height);
}

QTEST_MAIN(DecryptKeyDlgTest)
#include "DecryptKeyDlgTest.moc"
