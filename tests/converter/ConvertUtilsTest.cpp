// The helpers that name output files and fill the size and path cells.
#include <cstring>

#include <QTemporaryDir>
#include <QtTest>

#include "ConvertUtils.h"

// Qt Test runs each slot once for every row of the slot with the same name plus _data, and QFETCH
// reads the row's columns by name and type.
class ConvertUtilsTest : public QObject {
    Q_OBJECT

private slots:
    void formatFileSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("below a KB") << qint64(1023) << "1023 B";
        QTest::newRow("one KB") << qint64(1024) << "1.00 KB";
        // The unit is chosen from the byte count before rounding: 1048575 / 1024 is 1023.999,
        // which prints as 1024.00 but stays in KB because it is one byte short of a MB.
        QTest::newRow("last KB") << qint64(1048575) << "1024.00 KB";
        QTest::newRow("one MB") << qint64(1048576) << "1.00 MB";
        QTest::newRow("one and a half MB") << qint64(1572864) << "1.50 MB";
        QTest::newRow("one GB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("negative") << qint64(-5) << "-5 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
    }

    void formatFileSize()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FormatFileSize(size), text);
    }

    void truncateWithEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        const QString thirty = "/recordings/camera01/clip.mp4A";
        // The position includes the dots: 22 characters and three dots make 25. A text of exactly
        // 25 is left whole.
        QTest::newRow("30 at 25") << thirty << 25 << thirty.left(22) + "...";
        QTest::newRow("25 at 25 unchanged") << thirty.left(25) << 25 << thirty.left(25);
        QTest::newRow("24 at 25 unchanged") << thirty.left(24) << 25 << thirty.left(24);
        // Characters of several bytes are never cut in half.
        const QString wide = QString(30, QChar(0x5F55));
        // The position counts characters, not bytes: 20 characters and three dots make 23,
        // although each of these characters takes three bytes in UTF-8.
        QTest::newRow("CJK at 23") << wide << 23 << QString(20, QChar(0x5F55)) + "...";
    }

    void truncateWithEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, expected);
        // The zero fill supplies the terminator after the copied bytes. The longest row is 30
        // characters of three bytes, 90 in all, and fits.
        char field[256] = {};
        const QByteArray bytes = text.toUtf8();
        std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
        // A snapshot of the whole field, compared after the call to prove that shortening returns
        // a new text and leaves the caller's buffer as it was.
        char before[256];
        std::memcpy(before, field, sizeof(field));
        QCOMPARE(TruncateWithEllipsis(field, position), expected);
        QCOMPARE(std::memcmp(before, field, sizeof(field)), 0);
    }

    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("withoutExtension");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "/v/a/b.mp4"
                               << "/v/a/"
                               << "/v/a/b"
                               << "b.mp4";
        QTest::newRow("no folder") << "b.mp4"
                                   << ""
                                   << "b"
                                   << "b.mp4";
        // The dot of a folder is not an extension: the output stays in that folder.
        QTest::newRow("dotted folder") << "/v/a.b/clip"
                                       << "/v/a.b/"
                                       << "/v/a.b/clip"
                                       << "clip";
        // Only the part after the last dot is removed, so the earlier one stays in the name.
        QTest::newRow("two dots") << "/v/x.y.ts"
                                  << "/v/"
                                  << "/v/x.y"
                                  << "x.y.ts";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }

    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(QString, withoutExtension);
        QFETCH(QString, name);
        QCOMPARE(GetFileDir(path), dir);
        QCOMPARE(RemoveFileExtension(path), withoutExtension);
        QCOMPARE(GetFileName(path), name);
    }

    void fileSize()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("seven.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1234567");
        // Closing flushes the buffered bytes; the size is read through the path and could fall
        // short before that.
        file.close();
        QCOMPARE(GetFileSize(path), int64_t{7});
        // A missing file and an empty path both give 0, so a caller cannot tell them from an empty
        // file by the size.
        QCOMPARE(GetFileSize(dir.filePath("missing")), int64_t{0});
        QCOMPARE(GetFileSize(QString()), int64_t{0});
    }

    void textConversionsRespectTheCapacity()
    {
        const QString text = QString::fromUtf8("caf\xc3\xa9");  // 5 bytes in UTF-8
        char buffer[8] = {};
        // The capacity has to hold the terminator too: five bytes of text need six, so 5 is
        // refused and 6 accepted.
        QVERIFY(!WideToAnsi(&text, buffer, 5));
        QVERIFY(WideToAnsi(&text, buffer, 6));
        QCOMPARE(QByteArray(buffer), text.toUtf8());
        QVERIFY(!WideToAnsi(nullptr, buffer, 6));
        QString back;
        // Here the capacity counts characters: the five bytes decode to four, which with the
        // terminator need 5, so 4 is refused.
        QVERIFY(AnsiToWide(buffer, &back, 5));
        QCOMPARE(back, text);
        QVERIFY(!AnsiToWide(buffer, &back, 4));
        QVERIFY(!AnsiToWide(buffer, &back, 0));
    }

    void browseWithoutOwnerAsksNothing() { QVERIFY(BrowseForFolder(nullptr, "t").isEmpty()); }
};

QTEST_MAIN(ConvertUtilsTest)
#include "ConvertUtilsTest.moc"
