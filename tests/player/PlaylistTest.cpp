// The play list on its own (rows added directly, so the worker's queue stays as the list leaves
// it): the 200-row cap, path look-ups, re-queuing, progress, removal, double-click, drops, and the
// name and recorder-time searches.
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CPlaylist.h"
#include "CPlaylistItem.h"

Q_DECLARE_METATYPE(OpenInfo*)

namespace {

Item_FileInfo Record(const QString& path, int type = 1)
{
    Item_FileInfo info;
    info.nMediaType = type;
    info.strPath = path;
    return info;
}

OpenInfo Stream(const QString& url)
{
    OpenInfo info;
    info.nMediaType = 2;
    info.strPath = url;
    return info;
}

QStringList ShownNames(CPlaylist& list)
{
    QStringList names;
    for (int row = 0; row < list.count(); ++row) {
        if (!list.item(row)->isHidden())
            names << list.RowWidget(list.item(row))->GetFilePath().section('/', -1);
    }
    return names;
}

// Hands a drop straight to the list, as the drag-and-drop machinery would.
class DropTarget : public CPlaylist {
public:
    using CPlaylist::dropEvent;
};

}  // namespace

class PlaylistTest : public QObject {
    Q_OBJECT
private slots:
    void capAtTwoHundredRows();
    void pathsAreFoundOnce();
    void openInfoByRow();
    void reexaminingQueuesOnlyLocalFiles_data();
    void reexaminingQueuesOnlyLocalFiles();
    void timeRangeAsksTheWorkerOnlyBeforeExamination();
    void progressSkipsFilesWithoutRow();
    void removalAndClearing();
    void doubleClickOpensWithTheKey();
    void dropsAddLocalFilesOnly();
    void thumbnailFromThePlayWindow();
    void nameSearch_data();
    void nameSearch();
    void keywordPieces();
    void timeSearch();
};

void PlaylistTest::capAtTwoHundredRows()
{
    CPlaylist list;
    for (int i = 0; i < CPlaylist::kMaxRows - 1; ++i) {
        OpenInfo info = Stream(QString("rtsp://127.0.0.1/%1").arg(i));
        QVERIFY(list.AddNetStream(&info));
    }
    OpenInfo last = Stream("rtsp://127.0.0.1/last");
    QVERIFY(list.AddNetStream(&last));
    QCOMPARE(list.count(), 200);
    OpenInfo more = Stream("rtsp://127.0.0.1/more");
    QVERIFY(!list.AddNetStream(&more));
    OpenInfo file;
    file.strPath = "/tmp/a.mp4";
    QVERIFY(!list.AddFile(&file));
    Item_FileInfo record = Record("/tmp/b.mp4");
    QVERIFY(!list.AddItem(&record));
    QCOMPARE(list.count(), 200);
    QVERIFY(list.ThumbThread().QueuedPaths().isEmpty());
}

void PlaylistTest::pathsAreFoundOnce()
{
    CPlaylist list;
    OpenInfo file;
    file.strPath = "/no/such/dir/a.mp4";
    QVERIFY(list.AddFile(&file));
    file.strPath = "\\no\\such\\dir\\a.mp4";
    QVERIFY(list.AddFile(&file));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.FindRowByPath("\\no\\such\\dir\\a.mp4"), 0);
    OpenInfo stream = Stream("rtsp://127.0.0.1/x");
    QVERIFY(list.AddNetStream(&stream));
    QVERIFY(list.AddNetStream(&stream));
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.FindRowByPath(""), -1);
    QCOMPARE(list.FindRowByPath("/no/such/dir/A.mp4"), -1);
    QVERIFY(list.FindItemByPath("") == nullptr);
    OpenInfo wrongKind = Stream("/x.mp4");
    QVERIFY(!list.AddFile(&wrongKind));
    QVERIFY(!list.AddFile(nullptr));
    file.nMediaType = 1;
    QVERIFY(!list.AddNetStream(&file));
}

void PlaylistTest::openInfoByRow()
{
    CPlaylist list;
    Item_FileInfo record = Record("/a.rec");
    record.bEncrypted = true;
    record.bEncryptChecked = true;
    record.strKey = "k1";
    QVERIFY(list.AddItem(&record));
    OpenInfo out;
    out.bHardDecode = true;
    QVERIFY(!list.GetOpenInfoByRow(-1, &out));
    QVERIFY(!list.GetOpenInfoByRow(list.count(), &out));
    QVERIFY(!list.GetOpenInfoByRow(0, nullptr));
    QVERIFY(list.GetOpenInfoByRow(0, &out));
    QCOMPARE(out.strPath, QString("/a.rec"));
    QCOMPARE(out.strKey, QString("k1"));
    QVERIFY(out.bEncrypted && out.bEncryptChecked && out.bHardDecode);
    bool encrypted = false;
    QVERIFY(list.GetEncryptFlag("/a.rec", &encrypted));
    QVERIFY(encrypted);
    QVERIFY(!list.GetEncryptFlag("/b.rec", &encrypted));
    QVERIFY(list.SetDecryptKey("/a.rec", "k2"));
    QVERIFY(!list.SetDecryptKey("", "k2"));
    QVERIFY(list.GetOpenInfoByRow(0, &out));
    QCOMPARE(out.strKey, QString("k2"));
    std::unique_ptr<QPixmap> thumbnail(list.GetThumbnail("/a.rec"));
    QVERIFY(thumbnail != nullptr);
    QVERIFY(list.GetThumbnail("/b.rec") == nullptr);
}

void PlaylistTest::reexaminingQueuesOnlyLocalFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("queued");
    QTest::newRow("local file") << "/m/a.mp4" << 1 << true;
    QTest::newRow("local name holding rtsp:") << "/m/rtsp:cam.mp4" << 1 << true;
    QTest::newRow("rtsp stream") << "RTSP://127.0.0.1/a" << 2 << false;
    QTest::newRow("http live list") << "http://127.0.0.1/live.M3U8" << 2 << false;
}

void PlaylistTest::reexaminingQueuesOnlyLocalFiles()
{
    QFETCH(QString, path);
    QFETCH(int, type);
    QFETCH(bool, queued);
    CPlaylist list;
    Item_FileInfo other = Record("/m/first.mp4");
    Item_FileInfo record = Record(path, type);
    record.bInvalid = true;
    QVERIFY(list.AddItem(&other));
    QVERIFY(list.AddItem(&record));
    list.ThumbThread().AddTask("/m/first.mp4", "");
    QVERIFY(list.MarkInvalidFile(path, false));
    const QStringList expected =
        queued ? QStringList{path, "/m/first.mp4"} : QStringList{"/m/first.mp4"};
    QCOMPARE(list.ThumbThread().QueuedPaths(), expected);
    Item_FileInfo out;
    list.RowWidget(list.item(1))->GetFileInfo(&out);
    QVERIFY(!out.bInvalid);
    QVERIFY(list.MarkInvalidFile(path, true));
    list.RowWidget(list.item(1))->GetFileInfo(&out);
    QVERIFY(out.bInvalid);
    QVERIFY(!list.MarkInvalidFile("/m/none.mp4", true));
    QVERIFY(!list.MarkInvalidFile("", true));
}

void PlaylistTest::timeRangeAsksTheWorkerOnlyBeforeExamination()
{
    CPlaylist list;
    Item_FileInfo fresh = Record("/m/fresh.mp4", 0);
    Item_FileInfo examined = Record("/m/plain.mp4");
    examined.bEncryptChecked = true;
    Item_FileInfo timed = Record("/m/timed.rec");
    timed.bEncryptChecked = true;
    timed.stBeginTime = {2024, 5, 6, 7, 8, 9, 0};
    timed.stEndTime = {2024, 5, 6, 8, 0, 0, 0};
    QVERIFY(list.AddItem(&fresh) && list.AddItem(&examined) && list.AddItem(&timed));
    KNTR4_SYSTEM_TIME range[2];
    QVERIFY(!list.GetGlobalTimeRange("/m/plain.mp4", range));
    QVERIFY(!list.GetGlobalTimeRange("/m/plain.mp4", range));
    QVERIFY(list.ThumbThread().QueuedPaths().isEmpty());
    QVERIFY(!list.GetGlobalTimeRange("/m/fresh.mp4", range));
    QCOMPARE(list.ThumbThread().QueuedPaths(), QStringList{"/m/fresh.mp4"});
    QVERIFY(list.GetGlobalTimeRange("/m/timed.rec", range));
    QCOMPARE(range[0].dwSec, 9);
    QCOMPARE(range[1].dwHour, 8);
    QVERIFY(!list.GetGlobalTimeRange("/m/none.rec", range));
}

void PlaylistTest::progressSkipsFilesWithoutRow()
{
    CPlaylist list;
    Item_FileInfo b = Record("/m/b.mp4");
    QVERIFY(list.AddItem(&b));
    QMap<QString, PlayProgressInfo> progress;
    QVERIFY(!list.UpdatePlayProgress(progress));
    progress["/m/a.mp4"] = PlayProgressInfo{10, 20, false};  // first in key order, no row
    progress["/m/b.mp4"] = PlayProgressInfo{30, 60, false};
    QVERIFY(!list.UpdatePlayProgress(progress));
    auto* time = list.RowWidget(list.item(0))->findChild<QLabel*>("m_pLabFileTime");
    QCOMPARE(time->text(), QString("00:00:30/00:01:00"));
    progress.remove("/m/a.mp4");
    QVERIFY(list.UpdatePlayProgress(progress));
}

void PlaylistTest::removalAndClearing()
{
    CPlaylist list;
    for (const char* path : {"/m/0.mp4", "/m/1.mp4", "/m/2.mp4", "/m/3.mp4"}) {
        Item_FileInfo record = Record(path);
        QVERIFY(list.AddItem(&record));
        list.ThumbThread().AddTask(path, "");
    }
    QSignalSpy closed(&list, &CPlaylist::Sig_CloseFile);
    list.item(2)->setSelected(true);
    // The remove button of row 1 removes row 1, not the selected row.
    list.RowWidget(list.item(1))->findChild<QPushButton*>("m_pBtnRemoveItem")->click();
    QCOMPARE(list.count(), 3);
    QCOMPARE(closed.takeFirst().at(0).toString(), QString("/m/1.mp4"));
    QCOMPARE(list.ThumbThread().QueuedPaths(), (QStringList{"/m/0.mp4", "/m/2.mp4", "/m/3.mp4"}));
    QVERIFY(!list.DeleteRow(3));
    QVERIFY(!list.DeleteRow(-1));
    QVERIFY(!list.DeleteItems({}));
    QVERIFY(list.ClearPlaylist());
    QCOMPARE(list.count(), 0);
    QCOMPARE(closed.count(), 3);
    QCOMPARE(closed.at(0).at(0).toString(), QString("/m/3.mp4"));
    QCOMPARE(closed.at(2).at(0).toString(), QString("/m/0.mp4"));
    QVERIFY(list.ThumbThread().QueuedPaths().isEmpty());
    QVERIFY(list.ClearPlaylist());
}

void PlaylistTest::doubleClickOpensWithTheKey()
{
    CPlaylist list;
    Item_FileInfo record = Record("/m/enc.rec");
    record.bEncryptChecked = true;
    record.bEncrypted = true;
    record.strKey = "fixture-key-0123";
    QVERIFY(list.AddItem(&record));
    OpenInfo seen;
    int emitted = 0;
    connect(&list, &CPlaylist::Sig_OpenFileInSelectedWnd, this, [&](OpenInfo* info) {
        seen = *info;
        ++emitted;
    });
    emit list.itemDoubleClicked(list.item(0));
    QCOMPARE(emitted, 1);
    QCOMPARE(seen.strPath, QString("/m/enc.rec"));
    QCOMPARE(seen.strKey, QString("fixture-key-0123"));
    QVERIFY(seen.bEncryptChecked && seen.bEncrypted && !seen.bHardDecode);
    QVERIFY(!list.On_ItemDoubleClick(nullptr));
}

void PlaylistTest::dropsAddLocalFilesOnly()
{
    DropTarget list;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/m/dropped.mp4"), QUrl("rtsp://127.0.0.1/x"),
                  QUrl::fromLocalFile("/m/dropped2.mp4")});
    QDropEvent drop(QPointF(10, 10), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    list.dropEvent(&drop);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.FindRowByPath("/m/dropped2.mp4"), 1);
}

void PlaylistTest::thumbnailFromThePlayWindow()
{
    CPlaylist list;
    OpenInfo stream = Stream("rtsp://127.0.0.1/cam");
    QVERIFY(list.AddNetStream(&stream));
    std::unique_ptr<QPixmap> before(list.GetThumbnail("rtsp://127.0.0.1/cam"));
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    list.On_UpdateThumbnail("rtsp://127.0.0.1/cam", picture, nullptr);
    std::unique_ptr<QPixmap> after(list.GetThumbnail("rtsp://127.0.0.1/cam"));
    QVERIFY(before && after);
    QVERIFY(after->toImage() != before->toImage());
    QCOMPARE(after->toImage().pixelColor(30, 25), QColor(Qt::red));
}

void PlaylistTest::nameSearch_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"xabcx.mp4", "ab_cd.mp4", "cd_ab.mp4", "OTHER.ps", "abcam"};
    QTest::newRow("empty") << "" << false << all;
    QTest::newRow("blanks only") << "   " << false << all;
    QTest::newRow("stars only") << " ** " << true << all;
    QTest::newRow("question mark") << "A?C" << true << QStringList{"xabcx.mp4", "abcam"};
    QTest::newRow("both words any order")
        << "cd  ab" << true << QStringList{"ab_cd.mp4", "cd_ab.mp4"};
    QTest::newRow("star in order") << "ab*cd" << true << QStringList{"ab_cd.mp4"};
    QTest::newRow("letter case") << "other" << true << QStringList{"OTHER.ps"};
    QTest::newRow("stream by whole URL") << "127.0.0.1" << true << QStringList{"abcam"};
    QTest::newRow("no match") << "zzz" << true << QStringList{};
}

void PlaylistTest::nameSearch()
{
    QFETCH(QString, keyword);
    QFETCH(bool, result);
    QFETCH(QStringList, shown);
    CPlaylist list;
    for (const char* path : {"/m/xabcx.mp4", "/m/ab_cd.mp4", "/m/cd_ab.mp4", "/m/OTHER.ps"}) {
        Item_FileInfo record = Record(path);
        QVERIFY(list.AddItem(&record));
    }
    OpenInfo stream = Stream("rtsp://127.0.0.1/abcam");
    QVERIFY(list.AddNetStream(&stream));
    QCOMPARE(list.On_SearchByFileName(keyword), result);
    QCOMPARE(ShownNames(list), shown);
    QVERIFY(list.On_SearchShowAllFiles());
    QCOMPARE(list.count(), ShownNames(list).size());
}

void PlaylistTest::keywordPieces()
{
    QCOMPARE(CPlaylist::NormalizeKeyword("  a   b  "), QString("a b"));
    QCOMPARE(CPlaylist::NormalizeKeyword("**a***b**"), QString("a*b"));
    QCOMPARE(CPlaylist::NormalizeKeyword("***"), QString("*"));
    QCOMPARE(CPlaylist::FindPattern("aab", "ab", 0), 1);
    QCOMPARE(CPlaylist::FindPattern("abc", "c", 3), -1);
    QCOMPARE(CPlaylist::FindPattern("abc", "c", -1), -1);
    QVERIFY(!CPlaylist::MatchKeyword("", "a"));
    QVERIFY(CPlaylist::MatchKeyword("abc", "*"));
}

void PlaylistTest::timeSearch()
{
    CPlaylist list;
    Item_FileInfo timed = Record("/m/timed.rec");
    timed.stBeginTime = {2024, 5, 6, 7, 0, 0, 0};
    timed.stEndTime = {2024, 5, 6, 8, 0, 0, 0};
    Item_FileInfo untimed = Record("/m/plain.mp4");
    Item_FileInfo invalid = timed;
    invalid.strPath = "/m/broken.rec";
    invalid.bInvalid = true;
    QVERIFY(list.AddItem(&timed) && list.AddItem(&untimed) && list.AddItem(&invalid));
    OpenInfo stream = Stream("rtsp://127.0.0.1/cam");
    QVERIFY(list.AddNetStream(&stream));

    const struct {
        KNTR4_SYSTEM_TIME time;
        bool shown;
    } cases[] = {
        {{2024, 5, 6, 7, 0, 0, 0}, true},   // the begin
        {{2024, 5, 6, 8, 0, 0, 0}, true},   // the end
        {{2024, 5, 6, 7, 30, 0, 0}, true},  // inside
        {{2024, 5, 6, 6, 59, 59, 0}, false}, {{2024, 5, 6, 8, 0, 1, 0}, false},
    };
    for (auto c : cases) {
        QVERIFY(list.On_SearchByGlobalTime(&c.time));
        QCOMPARE(ShownNames(list), c.shown ? QStringList{"timed.rec"} : QStringList{});
    }
}

QTEST_MAIN(PlaylistTest)
#include "PlaylistTest.moc"
