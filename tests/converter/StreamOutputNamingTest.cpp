// Where device-stream recordings go: the device address as one safe file-name component, the file
// a new task proposes, the check that a path stays in its folder, and a started recording's claimed
// name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "StreamOutputNaming.h"

namespace {

struct ComponentCase {
    const char* name;
    const char* address;
    const char* component;
};

class SafeComponent : public testing::TestWithParam<ComponentCase> {};

TEST_P(SafeComponent, KeepsTheNameInOneComponent)
{
    EXPECT_EQ(SafeFileNameComponent(QString::fromUtf8(GetParam().address)).toStdString(),
              GetParam().component);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SafeComponent,
    testing::Values(ComponentCase{"Ipv4", "192.168.1.64", "192.168.1.64"},
                    ComponentCase{"HostName", "cam-01.site_a", "cam-01.site_a"},
                    ComponentCase{"ParentFolders", "../../etc/x", "___.._etc_x"},
                    ComponentCase{"DotDot", "..", "__"},
                    ComponentCase{"LeadingDot", ".hidden", "_hidden"},
                    ComponentCase{"Separators", "a/b\\c", "a_b_c"},
                    ComponentCase{"Ipv6", "fe80::1%eth0", "fe80__1_eth0"},
                    ComponentCase{"NonAscii", "kamera\xc3\xa4", "kamera_"},
                    ComponentCase{"Empty", "", "device"}),
    [](const testing::TestParamInfo<ComponentCase>& info) { return std::string(info.param.name); });

TEST(StreamItemOutputPath, OneSeparatorBetweenFolderAndName)
{
    EXPECT_EQ(StreamItemOutputPath("/rec", "10.0.0.5").toStdString(), "/rec/10.0.0.5.mp4");
    EXPECT_EQ(StreamItemOutputPath("/rec/", "10.0.0.5").toStdString(), "/rec/10.0.0.5.mp4");
    EXPECT_EQ(StreamItemOutputPath("/", "10.0.0.5").toStdString(), "/10.0.0.5.mp4");
    // A typed address never leaves the chosen folder.
    const QString escaped = StreamItemOutputPath("/rec/out", "../../home/u/.bashrc");
    EXPECT_TRUE(IsPathInsideFolder(escaped, "/rec/out")) << escaped.toStdString();
}

struct InsideCase {
    const char* name;
    const char* path;
    const char* folder;
    bool inside;
};

class InsideFolder : public testing::TestWithParam<InsideCase> {};

TEST_P(InsideFolder, Judges)
{
    EXPECT_EQ(IsPathInsideFolder(GetParam().path, GetParam().folder), GetParam().inside)
        << GetParam().path << " in " << GetParam().folder;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InsideFolder,
    testing::Values(InsideCase{"Direct", "/rec/a.mp4", "/rec", true},
                    InsideCase{"FolderWithSlash", "/rec/a.mp4", "/rec/", true},
                    InsideCase{"SubFolder", "/rec/sub/a.mp4", "/rec", true},
                    InsideCase{"ParentStep", "/rec/../a.mp4", "/rec", false},
                    InsideCase{"SiblingPrefix", "/recordings/a.mp4", "/rec", false},
                    InsideCase{"FolderItself", "/rec", "/rec", false},
                    InsideCase{"FolderWithSlashItself", "/rec/", "/rec", false},
                    InsideCase{"EmptyPath", "", "/rec", false},
                    InsideCase{"EmptyFolder", "/rec/a.mp4", "", false}),
    [](const testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.name); });

// The claim takes the name for good, with nothing under the name itself: an empty file beside it
// exists once the claim returns.
std::string Claim(const QTemporaryDir& dir, const char* task, const QDateTime& start,
                  const char* extension)
{
    const QString path = ClaimStreamRecordingPath(dir.filePath(QString::fromUtf8(task)), start,
                                                  QString::fromUtf8(extension));
    if (path.isEmpty() || QFileInfo::exists(path) || !QFileInfo::exists(path + ".part") ||
        QFileInfo(path + ".part").size() != 0) {
        return "unclaimed";
    }
    return QDir(dir.path()).relativeFilePath(path).toStdString();
}

TEST(ClaimStreamRecordingPath, TaskNameStartTimeAndTargetExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("rec.d"));
    const QDateTime start(QDate(2018, 5, 10), QTime(14, 30, 5));
    EXPECT_EQ(Claim(dir, "cam1.mp4", start, ".avi"), "cam1_20180510143005.avi");
    // A dot in a folder name is no extension.
    EXPECT_EQ(Claim(dir, "rec.d/cam1", start, ".ts"), "rec.d/cam1_20180510143005.ts");
    // Afternoon hours on the 24-hour clock.
    EXPECT_EQ(Claim(dir, "c.mp4", QDateTime(QDate(2020, 1, 2), QTime(23, 4, 5)), ".mp4"),
              "c_20200102230405.mp4");
}

// Recordings of one device started in the same second: each has a name of its own, and none is a
// name the conversion layer gives another recording's next files ("_1", "_2", ...), even where
// those exist already.
TEST(ClaimStreamRecordingPath, RecordingsOfOneSecondKeepApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime start(QDate(2018, 5, 10), QTime(14, 30, 5));
    EXPECT_EQ(Claim(dir, "cam1.mp4", start, ".mp4"), "cam1_20180510143005.mp4");
    QFile next(dir.filePath("cam1_20180510143005_1.mp4"));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    EXPECT_EQ(Claim(dir, "cam1.mp4", start, ".mp4"), "cam1_20180510143005-1.mp4");
    EXPECT_EQ(Claim(dir, "cam1.mp4", start, ".mp4"), "cam1_20180510143005-2.mp4");
    EXPECT_EQ(Claim(dir, "cam1.mp4", start.addSecs(1), ".mp4"), "cam1_20180510143006.mp4");
    EXPECT_EQ(Claim(dir, "missing/cam1.mp4", start, ".mp4"), "unclaimed");
}

}  // namespace
