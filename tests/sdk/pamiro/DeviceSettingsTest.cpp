// The layer's settings file: the stream path of a channel, the answer bound and the default login,
// which comes from the file only.
#include <gtest/gtest.h>

#include <string>

#include "Pamiro.h"
#include "SettingsFile.h"
#include "device/DeviceSettings.h"

using pamiro_test::SettingsFile;

TEST(DeviceSettings, ReadsEveryKeyAndKeepsDefaultsForBadValues)
{
    // The first key has a space before it and its value one behind it, while answer_timeout_ms has
    // none around its equals sign: the values expected below need both forms read alike, and the
    // comment line and the unknown key passed over.
    const SettingsFile file(
        "# comment\n url_path = /live/{channel}/{stream}.sdp \nanswer_timeout_ms=2500\n"
        "default_user = operator\ndefault_password = s3cret\nunknown = 1\n");
    const pamiro::DeviceSettings s = pamiro::DeviceSettings::LoadFile(file.Path());
    EXPECT_EQ(s.urlPath, "/live/{channel}/{stream}.sdp");
    EXPECT_EQ(s.answerTimeoutMs, 2500);
    EXPECT_EQ(s.defaultUser, "operator");
    EXPECT_EQ(s.defaultPassword, "s3cret");

    // Both values are refused, a path without a leading slash and a bound of 5 ms, so each field
    // must come back with its default.
    const SettingsFile bad("url_path = live\nanswer_timeout_ms = 5\n");
    const pamiro::DeviceSettings d = pamiro::DeviceSettings::LoadFile(bad.Path());
    EXPECT_EQ(d.urlPath, "/ch{channel}/{stream}");
    EXPECT_EQ(d.answerTimeoutMs, 5000);
    EXPECT_EQ(d.defaultUser, "");
    EXPECT_EQ(d.defaultPassword, "");
}

TEST(DeviceSettings, StreamUrlOfChannelAndLinkMode)
{
    pamiro::DeviceSettings s;
    EXPECT_EQ(s.StreamUrl("10.0.0.5:554", 3, PAMIRO_LINK_MAIN), "rtsp://10.0.0.5:554/ch3/main");
    EXPECT_EQ(s.StreamUrl("10.0.0.5:554", 12, PAMIRO_LINK_SUB), "rtsp://10.0.0.5:554/ch12/sub");
    // 2 is neither of the link modes, and the answer is an empty string instead of a URL with a
    // hole in it.
    EXPECT_EQ(s.StreamUrl("10.0.0.5:554", 1, 2), "");
    // A placeholder is filled in wherever it stands and as often as it occurs, and the brackets of
    // an IPv6 address stay in the URL.
    s.urlPath = "/{stream}/{channel}/{channel}";
    EXPECT_EQ(s.StreamUrl("[::1]:8000", 7, PAMIRO_LINK_SUB), "rtsp://[::1]:8000/sub/7/7");
}

TEST(DeviceSettings, DefaultLoginComesFromTheNamedFile)
{
    SettingsFile file("default_user = admin\ndefault_password = 86079\n");
    // No Init is held here: the default login is read from the active settings file without one.
    ASSERT_TRUE(file.Activate());
    char user[16];
    char password[16];
    ASSERT_EQ(PAMIRO_GetDefaultLogin(user, sizeof(user), password, sizeof(password)), 1);
    EXPECT_STREQ(user, "admin");
    EXPECT_STREQ(password, "86079");
    // "86079" takes six bytes with its closing zero, so a buffer of 5 is one short and the call
    // fails instead of cutting the password.
    EXPECT_EQ(PAMIRO_GetDefaultLogin(user, sizeof(user), password, 5), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_BUFFER_SMALL));
    EXPECT_EQ(PAMIRO_GetDefaultLogin(nullptr, 0, password, sizeof(password)), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_PARAM));

    // A second file becomes the active one while the first still exists; the empty strings below
    // show that nothing of the first login is kept.
    SettingsFile empty("url_path = /x\n");
    ASSERT_TRUE(empty.Activate());
    ASSERT_EQ(PAMIRO_GetDefaultLogin(user, sizeof(user), password, sizeof(password)), 1);
    EXPECT_STREQ(user, "");
    EXPECT_STREQ(password, "");
}
