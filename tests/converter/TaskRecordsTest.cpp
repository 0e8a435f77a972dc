// The task records travel by value through QVariant rows and queued signals, and their text fields
// must always end inside the field.
#include <cstring>

#include <QtTest>

#include "ConvertTaskRecords.h"

// Checks what the rest of the program relies on when it copies task records as plain memory.
// Records go into a QVariant and come back compared with memcmp, a zeroed record must read as a
// valid empty task, and CopyRecordText() is tried on both sides of the field's limit. The types
// are registered once, before the first test.
class TaskRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterTaskRecordTypes(); }

    void itemSurvivesVariantByteForByte()
    {
        ITEM_INFO item;
        // Clears the padding as well as the fields, since memcmp below compares both.
        std::memset(&item, 0, sizeof(item));
        // All eight bytes differ, so a shortened or reordered copy would show.
        item.llFileSize = 0x1122334455667788LL;
        QVERIFY(CopyRecordText(item.szSrcPath, sizeof(item.szSrcPath), "/v/clip.ps"));
        item.stDstPara.fFrameRate = 12.5f;
        item.nEncryptFlag = 2;
        item.nState = FILE_TASK_FINISHED;
        const QVariant variant = QVariant::fromValue(item);
        QCOMPARE(QString(variant.typeName()), QString("ITEM_INFO"));
        const ITEM_INFO back = variant.value<ITEM_INFO>();
        QCOMPARE(std::memcmp(&back, &item, sizeof(item)), 0);
    }

    void streamItemSurvivesVariantByteForByte()
    {
        STREAM_ITEM_INFO item;
        std::memset(&item, 0, sizeof(item));
        item.nPackageSize = 2047;
        item.nStreamType = 1;
        item.stSrcPara.nAudioType = AUDIO_INDEX_NONE;
        const STREAM_ITEM_INFO back = QVariant::fromValue(item).value<STREAM_ITEM_INFO>();
        QCOMPARE(std::memcmp(&back, &item, sizeof(item)), 0);
        QVERIFY(QMetaType::fromName("STREAM_ITEM_INFO").isValid());
    }

    void zeroRecordIsAnEmptyNotStartedTask()
    {
        ITEM_INFO item;
        std::memset(&item, 0, sizeof(item));
        // Holds only while these enumerators are 0; putting another one first would change what a
        // zeroed record means.
        QCOMPARE(item.nState, static_cast<int32_t>(FILE_TASK_NOT_STARTED));
        QCOMPARE(item.nEncryptFlag, 0);
        QCOMPARE(item.stSrcPara.nFormat, static_cast<int32_t>(FORMAT_PS));
        QCOMPARE(QByteArray(item.szSrcName), QByteArray());
    }

    void textFieldsAlwaysEndInside_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        QTest::newRow("255 bytes fit with the zero") << 255 << true;
        QTest::newRow("256 bytes are refused") << 256 << false;
        QTest::newRow("empty") << 0 << true;
    }

    void textFieldsAlwaysEndInside()
    {
        QFETCH(int, length);
        QFETCH(bool, fits);
        ITEM_INFO item;
        // Leaves no zero anywhere in the field, so an end found later was written by the copy.
        std::memset(&item.szSrcPath, 'x', sizeof(item.szSrcPath));
        QCOMPARE(CopyRecordText(item.szSrcPath, sizeof(item.szSrcPath), QByteArray(length, 'a')),
                 fits);
        // A refused text leaves the field empty, not cut: 256 bytes give length 0, while 255 give
        // 255.
        QCOMPARE(static_cast<int>(strnlen(item.szSrcPath, sizeof(item.szSrcPath))),
                 fits ? length : 0);
    }
};

QTEST_GUILESS_MAIN(TaskRecordsTest)
#include "TaskRecordsTest.moc"
