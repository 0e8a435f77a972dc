// The main window's play-list commands over the real layers on the generated media: clearing asks
// first, removing invalid files keeps rows the worker has not examined and every stream, deleting a
// playing row closes its window, the key command asks only for encrypted rows, and the folder
// command wants exactly one row; a row shows the whole length of recordings joined end to end.
#include <QFile>
#include <QLabel>
#include <QtTest>

#include "CDlgShow.h"
#include "CGetDecryptKeyDlg.h"
#include "CMirovoDlg.h"
#include "CPlaylist.h"
#include "CPlaylistItem.h"
#include "CustomMessageBox.h"
#include "ItemFileInfo.h"
#include "MainWndCase.h"
#include "MainWndTestSupport.h"
#include "ModalDriver.h"
#include "OpenInfo.h"

using mainwndtest::Fixture;
using mainwndtest::kWaitMs;

namespace {

QStringList RowPaths(CPlaylist* list)
{
    QStringList paths;
    for (int row = 0; row < list->count(); ++row) {
        OpenInfo info;
        if (list->GetOpenInfoByRow(row, &info))
            paths << info.strPath;
    }
    return paths;
}

Item_FileInfo RowInfo(CPlaylist* list, const QString& path)
{
    Item_FileInfo info;
    if (const CPlaylistItem* row = list->RowWidget(list->FindItemByPath(path)))
        row->GetFileInfo(&info);
    return info;
}

void SelectRows(CPlaylist* list, const QStringList& paths)
{
    list->clearSelection();
    for (const QString& path : paths)
        list->FindItemByPath(path)->setSelected(true);
}

}  // namespace

class MirovoDlgPlaylistOpsTest : public mainwndtest::MainWndCase {
    Q_OBJECT

private slots:
    void ClearAsksAndCancelKeepsEverything()
    {
        CMirovoDlg main;
        ShowMainWindow(main);
        {
            ModalDriver driver;
            QVERIFY(!main.On_ClearPlaylist());
            QVERIFY(driver.Seen().isEmpty());  // an empty list asks nothing
        }
        const QStringList paths{Fixture("h264.ts"), Fixture("h264_aac.mp4")};
        QVERIFY(main.AddFilesToPlaylist(paths));
        CDlgShow* area = main.PlayArea();
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
        {
            ModalDriver cancel;
            QVERIFY(!main.On_ClearPlaylist());
            QCOMPARE(cancel.Seen(), QStringList{"CustomMessageBox"});
            QCOMPARE(RowPaths(main.Playlist()), paths);
            QCOMPARE(area->GetWndPlayState(0), 1);
        }
        ModalDriver confirm([](QDialog* box) { box->accept(); });
        QVERIFY(main.On_ClearPlaylist());
        QCOMPARE(confirm.Seen(), QStringList{"CustomMessageBox"});
        QCOMPARE(main.Playlist()->count(), 0);
        QCOMPARE(area->GetWndPlayState(0), 0);
    }

    void RemoveInvalidKeepsUnexaminedRowsAndStreams()
    {
        const QString folder = m_folder.Path();
        const QString gone = folder + "/gone.ts";
        const QString broken = folder + "/broken.ts";
        const QString unexamined = folder + "/unexamined.ts";
        QVERIFY(QFile::copy(Fixture("h264.ts"), gone));
        QVERIFY(QFile::copy(Fixture("h264.ts"), unexamined));
        QFile text(broken);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a recording at all\n");
        text.close();
        const QString stream = "rtsp://127.0.0.1:9/never-reachable";

        CMirovoDlg main;
        QVERIFY(main.Init());
        CPlaylist* list = main.Playlist();
        for (const QString& path : {gone, broken, Fixture("h264.ts")}) {
            OpenInfo file;
            file.strPath = path;
            QVERIFY(list->AddFile(&file));
        }
        // A row as the list holds it before its worker has looked at it.
        Item_FileInfo fresh;
        fresh.strPath = unexamined;
        QVERIFY(list->AddItem(&fresh));
        OpenInfo net;
        net.nMediaType = 2;
        net.strPath = stream;
        QVERIFY(list->AddNetStream(&net));
        QTRY_VERIFY_WITH_TIMEOUT(RowInfo(list, broken).bInvalid, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(RowInfo(list, Fixture("h264.ts")).nMediaType, 1, kWaitMs);
        QVERIFY(QFile::remove(gone));
        QCOMPARE(RowInfo(list, unexamined).nMediaType, 0);

        QVERIFY(main.On_ClearInvalidFiles());
        QCOMPARE(RowPaths(list), (QStringList{Fixture("h264.ts"), unexamined, stream}));
    }

    void DeletingAPlayingRowClosesItsWindow()
    {
        CMirovoDlg main;
        ShowMainWindow(main);
        const QStringList paths{Fixture("h264.ts"), Fixture("h264_aac.mp4")};
        QVERIFY(main.AddFilesToPlaylist(paths));
        CDlgShow* area = main.PlayArea();
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
        SelectRows(main.Playlist(), {paths[1]});
        QVERIFY(main.On_DelSelFiles());
        QCOMPARE(RowPaths(main.Playlist()), QStringList{paths[0]});
        QCOMPARE(area->GetWndPlayState(0), 1);  // another row's window stays
        SelectRows(main.Playlist(), {paths[0]});
        QVERIFY(main.On_DelSelFiles());
        QCOMPARE(main.Playlist()->count(), 0);
        QCOMPARE(area->GetWndPlayState(0), 0);
    }

    void EnterKeyAsksOnlyForSelectedEncryptedRows()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        const QString plain = Fixture("h264.ts");
        const QString enc1 = Fixture("recording_h264_enc.rec");
        const QString enc2 = Fixture("recording_h265_enc.rec");
        CPlaylist* list = main.Playlist();
        for (const QString& path : {plain, enc1, enc2}) {
            OpenInfo file;
            file.strPath = path;
            QVERIFY(list->AddFile(&file));
        }
        QTRY_VERIFY_WITH_TIMEOUT(RowInfo(list, enc1).bEncrypted && RowInfo(list, enc2).bEncrypted,
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(RowInfo(list, plain).bEncryptChecked, kWaitMs);

        // Types a key for every file the dialog lists and confirms.
        std::map<QString, QString> asked;
        ModalDriver driver([&](QDialog* dlg) {
            auto* keys = qobject_cast<CGetDecryptKeyDlg*>(dlg);
            if (keys == nullptr) {
                dlg->reject();
                return;
            }
            keys->GetFileKeyMap(asked);
            std::map<QString, QString> typed = asked;
            for (auto& entry : typed)
                entry.second = "0123456789abcdef";
            keys->SetFileKeyMap(typed);
            dlg->accept();
        });
        SelectRows(list, {plain});
        QVERIFY(!main.On_ShowInputKeyDlg());
        QVERIFY(driver.Seen().isEmpty());

        SelectRows(list, {plain, enc2});
        QVERIFY(main.On_ShowInputKeyDlg());
        QCOMPARE(driver.Seen(), QStringList{"CGetDecryptKeyDlg"});
        QCOMPARE(asked.size(), size_t{1});
        QCOMPARE(asked.begin()->first, enc2);
        QCOMPARE(RowInfo(list, enc2).strKey, QString("0123456789abcdef"));
        QVERIFY(RowInfo(list, enc1).strKey.isEmpty());
    }

    void OpenFolderWantsExactlyOneRow()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        QVERIFY(main.AddFilesToPlaylist({Fixture("h264.ts"), Fixture("h264_aac.mp4")}));
        main.Playlist()->clearSelection();
        QVERIFY(!main.On_OpenCurFileFolder());
        SelectRows(main.Playlist(), {Fixture("h264.ts"), Fixture("h264_aac.mp4")});
        QVERIFY(!main.On_OpenCurFileFolder());
    }

    // Two 15 s recordings joined end to end, their time stamps starting over in the middle: the
    // row shows the 30 s the file plays, not the span of its last time stamps.
    void JoinedRecordingsShowTheirWholeLength()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        const QString path = Fixture("joined_h264.ts");
        QVERIFY(main.AddFilesToPlaylist({path}));
        CPlaylist* list = main.Playlist();
        QTRY_VERIFY_WITH_TIMEOUT(RowInfo(list, path).bEncryptChecked, kWaitMs);
        QCOMPARE(RowInfo(list, path).nDuration, 30u);
        auto* shown =
            list->RowWidget(list->FindItemByPath(path))->findChild<QLabel*>("m_pLabFileTime");
        QVERIFY(shown != nullptr);
        // The length alone, or the played time of it once the window plays the file.
        QVERIFY2(shown->text().endsWith("00:00:30"), qPrintable(shown->text()));
    }
};

QTEST_MAIN(MirovoDlgPlaylistOpsTest)
#include "MirovoDlgPlaylistOpsTest.moc"
