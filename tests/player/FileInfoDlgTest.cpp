// The file-information window: size, duration and code names, and a generated recording analysed
// for real.
#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include "CFileInfoDlg.h"
#include "CLanguageParser.h"
#include "TestEnv.h"

namespace {

QString Value(CFileInfoDlg& dlg, const char* name)
{
    return dlg.findChild<QLabel*>(QString("m_pLabelValue_") + name)->text();
}

}  // namespace

class FileInfoDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void size_data();
    void size();
    void duration_data();
    void duration();
    void codeNames_data();
    void codeNames();
    void generatedRecording();
    void unreadableFileLeavesValuesEmpty();
    void lowFrameRateAndLongNames();
};

void FileInfoDlgTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void FileInfoDlgTest::size_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << quint64(0) << "0 B";
    QTest::newRow("1023") << quint64(1023) << "1023 B";
    QTest::newRow("1024") << quint64(1024) << "1.00 KB";
    QTest::newRow("1048575") << quint64(1048575) << "1024.00 KB";
    QTest::newRow("1048576") << quint64(1048576) << "1.00 MB";
    QTest::newRow("5 GiB") << quint64(5) * 1024 * 1024 * 1024 << "5120.00 MB";
}

void FileInfoDlgTest::size()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(CFileInfoDlg::SizeText(bytes), shown);
}

void FileInfoDlgTest::duration_data()
{
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0u << "00:00:00";
    QTest::newRow("3599") << 3599u << "00:59:59";
    QTest::newRow("3661") << 3661u << "01:01:01";
    QTest::newRow("100 hours") << 360000u << "100:00:00";
}

void FileInfoDlgTest::duration()
{
    QFETCH(quint32, seconds);
    QFETCH(QString, shown);
    QCOMPARE(CFileInfoDlg::DurationText(seconds), shown);
}

void FileInfoDlgTest::codeNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("no container") << "container" << 0 << "no";
    QTest::newRow("PS") << "container" << 2 << "PS";
    QTest::newRow("MP4 (and 3GP)") << "container" << 5 << "MP4";
    QTest::newRow("unknown container") << "container" << 6 << "";
    QTest::newRow("no video") << "video" << 0 << "No";
    QTest::newRow("H265") << "video" << 5 << "H265";
    QTest::newRow("video 7") << "video" << 7 << "";
    QTest::newRow("video 255") << "video" << 255 << "";
    QTest::newRow("AVC264") << "video" << 256 << "AVC264";
    QTest::newRow("no audio") << "audio" << 0 << "No";
    QTest::newRow("G711_A") << "audio" << 0x7111 << "G711_A";
    QTest::newRow("audio 0x7112") << "audio" << 0x7112 << "";
}

void FileInfoDlgTest::codeNames()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, name);
    const QString shown = kind == "container" ? CFileInfoDlg::ContainerName(code)
                          : kind == "video"   ? CFileInfoDlg::VideoName(code)
                                              : CFileInfoDlg::AudioName(code);
    QCOMPARE(shown, name);
}

void FileInfoDlgTest::generatedRecording()
{
    const QString path = QString::fromStdString(testenv::Fixture("recording_h264_ext.rec"));
    CFileInfoDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    dlg.resize(400, 320);
    PictureInfo picture{path, 25, 320, 240};
    QPixmap thumb(70, 54);
    thumb.fill(Qt::darkCyan);
    QVERIFY(dlg.ShowFileInfo(&picture, 3725, &thumb));
    QCOMPARE(Value(dlg, "FileType"), QString("PS"));
    QCOMPARE(Value(dlg, "VideoType"), QString("H264"));
    QCOMPARE(Value(dlg, "SoundType"), QString("No"));
    QCOMPARE(Value(dlg, "Resolution"), QString("320 * 240"));
    QCOMPARE(Value(dlg, "FrameRate"), QString("25"));
    QCOMPARE(Value(dlg, "FileTime"), QString("01:02:05"));
    QCOMPARE(Value(dlg, "FileDiskSize"), CFileInfoDlg::SizeText(QFileInfo(path).size()));
    QCOMPARE(dlg.findChild<QLabel*>("m_pLabelValue_FileName")->toolTip(),
             QString("recording_h264_ext.rec"));
    QCOMPARE(dlg.findChild<QLabel*>("m_pLabelValue_FilePath")->toolTip(), path);
    QVERIFY(!dlg.findChild<QLabel*>("m_pLabelThumb")->pixmap().isNull());
}

void FileInfoDlgTest::unreadableFileLeavesValuesEmpty()
{
    QTemporaryFile junk;
    QVERIFY(junk.open());
    junk.write(QByteArray(4096, 'z'));
    junk.flush();
    CFileInfoDlg dlg(nullptr);
    dlg.Init();
    PictureInfo picture{junk.fileName(), 25, 320, 240};
    QVERIFY(!dlg.ShowFileInfo(&picture, 10, nullptr));
    QVERIFY(!dlg.ShowFileInfo(nullptr, 10, nullptr));
    for (const char* name : {"FileType", "FileTime", "FileDiskSize", "Resolution", "FilePath"})
        QVERIFY(Value(dlg, name).isEmpty());
}

void FileInfoDlgTest::lowFrameRateAndLongNames()
{
    // A long folder name that the 220-pixel path label has to shorten.
    QTemporaryDir dir(QDir::tempPath() + "/" + QString(60, 'd') + "XXXXXX");
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString(80, 'n') + ".rec");
    QVERIFY(QFile::copy(QString::fromStdString(testenv::Fixture("recording_h264_ext.rec")), path));
    CFileInfoDlg dlg(nullptr);
    dlg.Init();
    dlg.resize(400, 320);
    PictureInfo picture{path, 0, 320, 240};
    QVERIFY(dlg.ShowFileInfo(&picture, 1, nullptr));
    QCOMPARE(Value(dlg, "FrameRate"), QString("Frame rate is less than 1 fps."));
    QVERIFY(Value(dlg, "FilePath").size() < path.size());
    QCOMPARE(dlg.findChild<QLabel*>("m_pLabelValue_FilePath")->toolTip(), path);
    QVERIFY(Value(dlg, "FileName").size() < QFileInfo(path).fileName().size());
}

QTEST_MAIN(FileInfoDlgTest)
#include "FileInfoDlgTest.moc"
