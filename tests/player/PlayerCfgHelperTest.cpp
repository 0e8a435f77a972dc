// The player's configuration file: a full round trip, how hand-edited and damaged files read, and
// how keys and stream passwords are kept out of the file's clear text.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "PlayerCfgHelper.h"

namespace {

class PlayerCfgHelperTest : public ::testing::Test {
protected:
    QString ConfigPath() const { return m_dir.filePath("PlayerConfig.xml"); }
    QString KeyPath() const { return m_dir.filePath("keys/user.key"); }

    void WriteRaw(const QByteArray& text) const
    {
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray ReadRaw() const
    {
        QFile file(ConfigPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    PlayerCfgHelper m_helper{KeyPath()};
};

PlaylistFileConfig Entry(int type, const QString& path, const QString& key, int progress)
{
    PlaylistFileConfig entry;
    entry.MediaType = type;
    entry.FilePath = path;
    entry.IsEncrypt = !key.isEmpty();
    entry.DecryptKey = key;
    entry.TransmitMode = type == 2 ? 1 : 0;
    entry.Port = type == 2 ? 8554 : 0;
    entry.FilePlayProgress = progress;
    return entry;
}

void ExpectSameEntries(const std::vector<PlaylistFileConfig>& a,
                       const std::vector<PlaylistFileConfig>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].MediaType, b[i].MediaType) << i;
        EXPECT_EQ(a[i].FilePath, b[i].FilePath) << i;
        EXPECT_EQ(a[i].IsEncrypt, b[i].IsEncrypt) << i;
        EXPECT_EQ(a[i].DecryptKey, b[i].DecryptKey) << i;
        EXPECT_EQ(a[i].TransmitMode, b[i].TransmitMode) << i;
        EXPECT_EQ(a[i].Port, b[i].Port) << i;
        EXPECT_EQ(a[i].FilePlayProgress, b[i].FilePlayProgress) << i;
    }
}

TEST_F(PlayerCfgHelperTest, RoundTripKeepsEveryFieldAndHidesSecrets)
{
    PlayerConfig cfg;
    PlayerSettingConfig& s = cfg.setting;
    s.Language = 0;
    s.Skin = 2;
    s.PlayLocateMode = 0;
    s.ExitKeepPlaylistFiles = false;
    s.KeepPlayProgress = true;
    s.AutoAddSimilarFileName = true;
    s.SartHardDecodeEngine = true;
    for (int slot = 0; slot < HOTKEY_COUNT; ++slot)
        s.HotKeys[slot] = 1000 + slot;
    s.CapPicFolder = QString::fromUtf8("/home/u/截图 & <pics>/");
    s.CapPicSaveType = 0;
    s.ConCapPicMode = 1;
    s.ConCapPicGap = 7;
    s.MaxConCapPicNum = 250;
    cfg.playlist = {Entry(1, QString::fromUtf8("/media/录像/a.rec"), "secret-key-16byt", 42),
                    Entry(2, "rtsp://admin:pa55word@127.0.0.1:8554/live", "", 0),
                    Entry(1, "/media/b.mp4", "", 0)};
    cfg.urlRecords = {"rtsp://viewer:hunter2@127.0.0.1/cam", "http://127.0.0.1/x.m3u8"};

    ASSERT_TRUE(m_helper.WriteConfigFile(ConfigPath(), &cfg));

    const QByteArray raw = ReadRaw();
    EXPECT_TRUE(raw.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << raw.constData();
    EXPECT_FALSE(raw.contains("secret-key-16byt"));
    EXPECT_FALSE(raw.contains("pa55word"));
    EXPECT_FALSE(raw.contains("hunter2"));
    EXPECT_TRUE(raw.contains("<FisheyeExpansion>1018</FisheyeExpansion>"));
    EXPECT_LT(raw.indexOf("<RepeatAB>"), raw.indexOf("<Exit>"));
    EXPECT_TRUE(raw.contains("<SrcDir></SrcDir>") || raw.contains("<SrcDir/>"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(ConfigPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(KeyPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    PlayerConfig back;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &back));
    const PlayerSettingConfig& r = back.setting;
    EXPECT_EQ(r.Language, 0);
    EXPECT_EQ(r.Skin, 2);
    EXPECT_EQ(r.PlayLocateMode, 0);
    EXPECT_FALSE(r.ExitKeepPlaylistFiles);
    EXPECT_TRUE(r.KeepPlayProgress);
    EXPECT_TRUE(r.AutoAddSimilarFileName);
    EXPECT_TRUE(r.SartHardDecodeEngine);
    for (int slot = 0; slot < HOTKEY_COUNT; ++slot)
        EXPECT_EQ(r.HotKeys[slot], 1000 + slot) << kHotKeySlots[slot].element;
    EXPECT_EQ(r.CapPicFolder, s.CapPicFolder);
    EXPECT_EQ(r.CapPicSaveType, 0);
    EXPECT_EQ(r.ConCapPicMode, 1);
    EXPECT_EQ(r.ConCapPicGap, 7);
    EXPECT_EQ(r.MaxConCapPicNum, 250);
    ExpectSameEntries(back.playlist, cfg.playlist);
    EXPECT_EQ(back.urlRecords, cfg.urlRecords);

    // Another user's key cannot open the protected key: it is not taken for the key either.
    PlayerCfgHelper stranger(m_dir.filePath("other/user.key"));
    PlayerConfig foreign;
    ASSERT_TRUE(stranger.ReadConfigFile(ConfigPath(), &foreign));
    ASSERT_EQ(foreign.playlist.size(), 3u);
    EXPECT_NE(foreign.playlist[0].DecryptKey, "secret-key-16byt");
}

TEST_F(PlayerCfgHelperTest, DefaultsMatchTheTables)
{
    const PlayerSettingConfig s;
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(s.PlayLocateMode, 1);
    EXPECT_TRUE(s.ExitKeepPlaylistFiles);
    EXPECT_EQ(s.CapPicSaveType, 1);
    EXPECT_EQ(s.MaxConCapPicNum, 100);
    EXPECT_EQ(s.HotKeys[HOTKEY_OPEN_FILES], 67108943);
    EXPECT_EQ(s.HotKeys[HOTKEY_PLAY_OR_PAUSE], 32);
    EXPECT_EQ(s.HotKeys[HOTKEY_FISHEYE_EXPANSION], 67108944);
}

// Files the reader must refuse without touching the record.
TEST_F(PlayerCfgHelperTest, UnreadableFilesLeaveTheRecord)
{
    const struct {
        const char* name;
        const char* text;  // null: no file
    } cases[] = {
        {"missing file", nullptr},
        {"broken XML", "<Config><PlayerSetting><Common><Skin>3</Skin></Common>"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        QFile::remove(ConfigPath());
        if (c.text != nullptr)
            WriteRaw(c.text);
        PlayerConfig cfg;
        cfg.setting.Skin = 9;
        EXPECT_FALSE(m_helper.ReadConfigFile(ConfigPath(), &cfg)) << c.name;
        EXPECT_EQ(cfg.setting.Skin, 9) << c.name;
        EXPECT_TRUE(cfg.playlist.empty()) << c.name;
    }
    PlayerConfig cfg;
    EXPECT_FALSE(m_helper.ReadConfigFile("", &cfg));
    EXPECT_FALSE(m_helper.ReadConfigFile(ConfigPath(), nullptr));
}

// How single values read: the C library's decimal reading, clamped to the int range.
TEST_F(PlayerCfgHelperTest, ValuesReadLikeDecimalText)
{
    const struct {
        const char* text;
        int gap;        // ConCapPicGap, default 1
        bool keepList;  // ExitKeepPlaylistFiles, default true
    } cases[] = {
        {"5", 5, true},
        {"true", 0, false},
        {"  -12abc", -12, true},
        {"99999999999", 2147483647, true},
        {"-99999999999", -2147483647 - 1, true},
        {"0", 0, false},
    };
    for (const auto& c : cases) {
        WriteRaw(QByteArray("<Config><PlayerSetting><Common><ExitKeepPlaylistFiles>") + c.text +
                 "</ExitKeepPlaylistFiles></Common><CapPic><ConCapPicGap>" + c.text +
                 "</ConCapPicGap></CapPic></PlayerSetting></Config>");
        PlayerConfig cfg;
        ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &cfg)) << c.text;
        EXPECT_EQ(cfg.setting.ConCapPicGap, c.gap) << c.text;
        EXPECT_EQ(cfg.setting.ExitKeepPlaylistFiles, c.keepList) << c.text;
    }
    // An empty element keeps the value it had.
    WriteRaw("<Config><PlayerSetting><CapPic><ConCapPicGap/></CapPic></PlayerSetting></Config>");
    PlayerConfig cfg;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &cfg));
    EXPECT_EQ(cfg.setting.ConCapPicGap, 1);
}

TEST_F(PlayerCfgHelperTest, HandEditedFileReadsWhatItKnows)
{
    QByteArray text =
        "<Root><Unknown><Skin>7</Skin></Unknown>"
        "<PlayerSetting><HotKeys><Exit>5</Exit><OpenFiles>6</OpenFiles><Bogus>1</Bogus>"
        "<Exit>8</Exit></HotKeys><Common><Skin>3</Skin></Common></PlayerSetting>"
        "<PlaylistFiles><Item><FilePath>/a.mp4</FilePath><DecryptKey>plain-old</DecryptKey>"
        "<IsEncrypt>1</IsEncrypt></Item>"
        "<Item><MediaType>1</MediaType></Item><Item><FilePath></FilePath></Item>"
        "<Other><FilePath>/x.mp4</FilePath></Other>"
        "<Item><FilePath>/a.mp4</FilePath></Item></PlaylistFiles>"
        "<URLRecords><Item><URL></URL></Item><Bad><URL>rtsp://h/1</URL></Bad>";
    for (int i = 0; i < 40; ++i)
        text += "<Item><URL>rtsp://127.0.0.1/" + QByteArray::number(i) + "</URL></Item>";
    text +=
        "</URLRecords><TrimovaToolConfig><Other/><Item><SrcDir>/s</SrcDir></Item>"
        "</TrimovaToolConfig></Root>";
    WriteRaw(text);

    PlayerConfig cfg;
    cfg.tool.SrcDir = "/before";
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &cfg));
    EXPECT_EQ(cfg.setting.Skin, 3);
    EXPECT_EQ(cfg.setting.HotKeys[HOTKEY_EXIT], 8);
    EXPECT_EQ(cfg.setting.HotKeys[HOTKEY_OPEN_FILES], 6);
    EXPECT_EQ(cfg.setting.HotKeys[HOTKEY_FISHEYE_EXPANSION], 67108944);
    ASSERT_EQ(cfg.playlist.size(), 2u);
    EXPECT_EQ(cfg.playlist[0].DecryptKey, "plain-old");
    EXPECT_TRUE(cfg.playlist[0].IsEncrypt);
    EXPECT_EQ(cfg.playlist[1].FilePath, "/a.mp4");
    EXPECT_EQ(cfg.urlRecords.size(), 40u);
    EXPECT_EQ(cfg.tool.SrcDir, "/before");  // first child is not an item: nothing read

    // The next save protects the old plain key and writes the tool's folders of the file (none).
    ASSERT_TRUE(m_helper.WriteConfigFile(ConfigPath(), &cfg));
    const QByteArray raw = ReadRaw();
    EXPECT_FALSE(raw.contains("plain-old"));
    EXPECT_TRUE(raw.contains("<FisheyeExpansion>67108944</FisheyeExpansion>"));
    PlayerConfig back;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &back));
    ASSERT_EQ(back.playlist.size(), 2u);
    EXPECT_EQ(back.playlist[0].DecryptKey, "plain-old");
    EXPECT_TRUE(back.tool.SrcDir.isEmpty());
}

TEST_F(PlayerCfgHelperTest, OldPlainUrlPasswordIsProtectedAtTheNextSave)
{
    WriteRaw(
        "<Config><URLRecords><Item><URL>rtsp://u:open-pass@127.0.0.1/a</URL></Item>"
        "</URLRecords></Config>");
    PlayerConfig cfg;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &cfg));
    ASSERT_EQ(cfg.urlRecords.size(), 1u);
    EXPECT_EQ(cfg.urlRecords[0], "rtsp://u:open-pass@127.0.0.1/a");
    ASSERT_TRUE(m_helper.WriteConfigFile(ConfigPath(), &cfg));
    EXPECT_FALSE(ReadRaw().contains("open-pass"));
    PlayerConfig back;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &back));
    EXPECT_EQ(back.urlRecords, cfg.urlRecords);
}

// Only the password is exchanged: the rest of each URL keeps its exact text.
TEST_F(PlayerCfgHelperTest, StreamUrlsKeepTheirExactText)
{
    PlayerConfig cfg;
    cfg.urlRecords = {"RTSP://User:p%40ss:w@Host:554/a b?x=1@2", "rtsp://nopass@127.0.0.1/a",
                      "http://127.0.0.1/list.m3u8?a:b@c", "rtsp://u:@127.0.0.1/"};
    cfg.playlist = {Entry(2, "rtsp://u:pw@[::1]:8554/s", "", 0)};
    ASSERT_TRUE(m_helper.WriteConfigFile(ConfigPath(), &cfg));
    const QByteArray raw = ReadRaw();
    EXPECT_FALSE(raw.contains("p%40ss"));
    EXPECT_FALSE(raw.contains("u:pw@"));
    EXPECT_TRUE(raw.contains("http://127.0.0.1/list.m3u8?a:b@c"));
    PlayerConfig back;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &back));
    EXPECT_EQ(back.urlRecords, cfg.urlRecords);
    ExpectSameEntries(back.playlist, cfg.playlist);
}

TEST_F(PlayerCfgHelperTest, EachWriterCarriesOverTheOtherSections)
{
    TrimovaToolConfig tool{"/src", "/dst"};
    ASSERT_TRUE(m_helper.WriteTrimovaToolConfigFile(ConfigPath(), &tool));
    PlayerConfig cfg;
    cfg.setting.Skin = 4;
    cfg.urlRecords = {"rtsp://127.0.0.1/one"};
    ASSERT_TRUE(m_helper.WriteConfigFile(ConfigPath(), &cfg));
    TrimovaToolConfig other{"/s2", "/d2"};
    ASSERT_TRUE(m_helper.WriteTrimovaToolConfigFile(ConfigPath(), &other));

    PlayerConfig back;
    ASSERT_TRUE(m_helper.ReadConfigFile(ConfigPath(), &back));
    EXPECT_EQ(back.setting.Skin, 4);
    EXPECT_EQ(back.urlRecords, cfg.urlRecords);
    EXPECT_EQ(back.tool.SrcDir, "/s2");
    EXPECT_EQ(back.tool.DstDir, "/d2");
}

TEST_F(PlayerCfgHelperTest, FailedWriteKeepsTheOldFile)
{
    PlayerConfig cfg;
    EXPECT_FALSE(m_helper.WriteConfigFile("", &cfg));
    EXPECT_FALSE(m_helper.WriteConfigFile(ConfigPath(), nullptr));
    EXPECT_FALSE(m_helper.WriteConfigFile(m_dir.path(), &cfg));  // a folder is no file
    cfg.setting.Skin = 5;
    ASSERT_TRUE(m_helper.WriteConfigFile(ConfigPath(), &cfg));
    const QByteArray before = ReadRaw();
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0500), 0);
    cfg.setting.Skin = 6;
    const bool written = m_helper.WriteConfigFile(ConfigPath(), &cfg);
    chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
    if (getuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadRaw(), before);
}

}  // namespace
