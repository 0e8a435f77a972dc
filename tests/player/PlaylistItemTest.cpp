// The play-list row: its size and duration texts, the played/total text, the progress band it
// paints, the invalid and encrypted looks, and what it keeps of the record it is given.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CPlaylistItem.h"
#include "SkinManager.h"

class PlaylistItemTest : public QObject {
    Q_OBJECT
private slots:
    void sizeTexts_data();
    void sizeTexts();
    void durationTexts_data();
    void durationTexts();
    void rowShowsNameTimeAndSize();
    void streamRowHidesThePassword();
    void progressTextAndBand_data();
    void progressTextAndBand();
    void invalidAndEncryptedLooks();
    void removeButtonReportsTheRow();
    void keepsAllButThumbnailAndProgress();
};

void PlaylistItemTest::sizeTexts_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << quint64(0) << "";
    QTest::newRow("bytes") << quint64(1023) << "1023 B";
    QTest::newRow("one KB") << quint64(1024) << "1.00 KB";
    QTest::newRow("just under a MB") << quint64(1048575) << "1024.00 KB";
    QTest::newRow("one MB") << quint64(1048576) << "1.00 MB";
    QTest::newRow("one GB") << quint64(1073741824) << "1.00 GB";
    QTest::newRow("beyond 32 bits") << quint64(5) * 1073741824 + 536870912 << "5.50 GB";
}

void PlaylistItemTest::sizeTexts()
{
    QFETCH(quint64, size);
    QFETCH(QString, text);
    QCOMPARE(CPlaylistItem::FileSizeText(size), text);
}

void PlaylistItemTest::durationTexts_data()
{
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0u << "00:00:00";
    QTest::newRow("hour minute second") << 3661u << "01:01:01";
    QTest::newRow("a hundred hours") << 360000u << "100:00:00";
}

void PlaylistItemTest::durationTexts()
{
    QFETCH(uint, seconds);
    QFETCH(QString, text);
    QCOMPARE(CPlaylistItem::DurationText(seconds), text);
}

void PlaylistItemTest::rowShowsNameTimeAndSize()
{
    CPlaylistItem row;
    auto* name = row.findChild<QLabel*>("m_pLabFileName");
    auto* time = row.findChild<QLabel*>("m_pLabFileTime");
    auto* size = row.findChild<QLabel*>("m_pLabFileSize");
    QVERIFY(name && time && size);
    QCOMPARE(time->text(), QString("00:00:00"));
    QVERIFY(size->text().isEmpty());
    Item_FileInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/cam/a.mp4";
    info.nDuration = 3661;
    info.nFileSize = 2048;
    QVERIFY(row.SetFileInfo(&info));
    QCOMPARE(name->text(), QString("a.mp4"));
    QCOMPARE(row.toolTip(), QString("a.mp4"));
    QCOMPARE(time->text(), QString("01:01:01"));
    QCOMPARE(size->text(), QString("2.00 KB"));
    QVERIFY(!row.SetFileInfo(nullptr));
}

void PlaylistItemTest::streamRowHidesThePassword()
{
    CPlaylistItem row;
    Item_FileInfo info;
    info.nMediaType = 2;
    info.strPath = "rtsp://admin:s3cret@127.0.0.1:8554/live";
    QVERIFY(row.SetFileInfo(&info));
    QCOMPARE(row.toolTip(), QString("rtsp://admin@127.0.0.1:8554/live"));
    QCOMPARE(row.GetFilePath(), info.strPath);
    KNTR4_SYSTEM_TIME range[2];
    QVERIFY(!row.GetGlobalTimeRange(range));
}

void PlaylistItemTest::progressTextAndBand_data()
{
    QTest::addColumn<uint>("played");
    QTest::addColumn<uint>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("playedPercent");  // -1: no band
    QTest::newRow("half") << 30u << 60u << "00:00:30/00:01:00" << 50;
    QTest::newRow("nothing played") << 0u << 60u << "00:00:10" << 0;
    QTest::newRow("no total") << 5u << 0u << "00:00:05/00:00:00" << -1;
    QTest::newRow("past the total") << 70u << 60u << "00:01:10/00:01:00" << -1;
}

void PlaylistItemTest::progressTextAndBand()
{
    QFETCH(uint, played);
    QFETCH(uint, total);
    QFETCH(QString, text);
    QFETCH(int, playedPercent);
    QVERIFY(SkinManager::GetInstance() != nullptr);
    const QColor band = SkinManager::GetInstance()->GetResColor(13, 9);
    const QColor progress = SkinManager::GetInstance()->GetResColor(13, 10);
    QVERIFY(band.isValid() && progress.isValid());

    CPlaylistItem row;
    row.resize(240, 75);
    Item_FileInfo info;
    info.strPath = "/a.mp4";
    info.nDuration = 10;
    row.SetFileInfo(&info);
    PlayProgressInfo value;
    value.nPlayedTime = played;
    value.nTotalTime = total;
    QVERIFY(row.SetPlayProgress(&value));
    QCOMPARE(row.findChild<QLabel*>("m_pLabFileTime")->text(), text);
    QVERIFY(!row.SetPlayProgress(nullptr));

    // Along the row's bottom edge (below the labels): the played part, then the rest of the band.
    const QImage image = row.grab().toImage();
    const int y = image.height() - 8;
    const QColor left = image.pixelColor(2, y);
    const QColor right = image.pixelColor(image.width() - 3, y);
    if (playedPercent < 0) {
        QVERIFY(left != progress && right != band);
        return;
    }
    QCOMPARE(right, band);
    QCOMPARE(left, playedPercent > 0 ? progress : band);
    if (playedPercent > 0) {
        QCOMPARE(image.pixelColor(image.width() * playedPercent / 100 - 3, y), progress);
        QCOMPARE(image.pixelColor(image.width() * playedPercent / 100 + 3, y), band);
    }
}

void PlaylistItemTest::invalidAndEncryptedLooks()
{
    CPlaylistItem row;
    auto* name = row.findChild<QLabel*>("m_pLabFileName");
    auto* clip = row.findChild<QLabel*>("m_pLabFirstFrameClip");
    Item_FileInfo info;
    info.strPath = "/a.rec";
    row.SetFileInfo(&info);
    const QImage plain = clip->pixmap().toImage();
    const QString normalSheet = name->styleSheet();
    QVERIFY(!plain.isNull());

    info.bInvalid = true;
    row.SetFileInfo(&info);
    QVERIFY(name->styleSheet() != normalSheet);
    QVERIFY(clip->pixmap().toImage() != plain);  // the word drawn on the default image
    info.bInvalid = false;
    row.SetFileInfo(&info);
    QCOMPARE(name->styleSheet(), normalSheet);
    QCOMPARE(clip->pixmap().toImage(), plain);

    info.bEncrypted = true;
    row.SetFileInfo(&info);
    const QImage noKey = clip->pixmap().toImage();
    QVERIFY(noKey != plain);
    QVERIFY(row.SetDecryptKey("k"));
    QCOMPARE(row.GetDecryptKey(), QString("k"));
    QVERIFY(clip->pixmap().toImage() != noKey);

    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(row.SetThumbnail(&picture));
    QVERIFY(picture.isNull());  // swapped with the empty thumbnail the row had
    std::unique_ptr<QPixmap> copy(row.GetThumbnail());
    QVERIFY(copy && !copy->isNull());
}

void PlaylistItemTest::removeButtonReportsTheRow()
{
    CPlaylistItem row;
    QSignalSpy removed(&row, &CPlaylistItem::Sig_DeleteHoverItem);
    auto* button = row.findChild<QPushButton*>("m_pBtnRemoveItem");
    QVERIFY(button != nullptr);
    QVERIFY(button->isHidden());
    button->click();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).value<CPlaylistItem*>(), &row);
}

void PlaylistItemTest::keepsAllButThumbnailAndProgress()
{
    CPlaylistItem row;
    Item_FileInfo info;
    info.nMediaType = 1;
    info.strPath = "/r.rec";
    info.bEncrypted = true;
    info.bEncryptChecked = true;
    info.stBeginTime = {2024, 5, 6, 7, 8, 9, 0};
    info.stEndTime = {2024, 5, 6, 7, 9, 9, 0};
    info.nDuration = 60;
    info.nFileSize = 77;
    info.strKey = "key";
    info.imgThumbnail = QImage(4, 4, QImage::Format_RGB32);
    info.stPlayProgress.nPlayedTime = 5;
    row.SetFileInfo(&info);
    Item_FileInfo out;
    QVERIFY(row.GetFileInfo(&out));
    QVERIFY(out.imgThumbnail.isNull());
    QCOMPARE(out.stPlayProgress.nPlayedTime, 0u);
    QCOMPARE(out.strKey, QString("key"));
    QCOMPARE(out.nFileSize, quint64(77));
    QVERIFY(row.IsEncrypted() && row.IsEncryptKnown());
    KNTR4_SYSTEM_TIME range[2];
    QVERIFY(row.GetGlobalTimeRange(range));
    QCOMPARE(range[1].dwMin, 9);
    info.stEndTime.dwMon = 13;  // an impossible end
    row.SetFileInfo(&info);
    QVERIFY(!row.GetGlobalTimeRange(range));
}

QTEST_MAIN(PlaylistItemTest)
#include "PlaylistItemTest.moc"
