// The credential parser cuts user name, password and '@' out of the host's URL buffer in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RTSPStream.h"

namespace {

struct Case {
    const char* url;
    int accepted;
    const char* urlAfter;
    const char* user;  // nullptr: none found
    const char* password;
};

const Case kCases[] = {
    {"rtsp://admin:pw@10.0.0.1:554/ch1", 1, "rtsp://10.0.0.1:554/ch1", "admin", "pw"},
    {"rtsp://admin@10.0.0.1/ch1", 1, "rtsp://10.0.0.1/ch1", "admin", ""},
    {"RTSP://u:p@h", 1, "RTSP://h", "u", "p"},
    {"rtsp://h/path@x", 1, "rtsp://h/path@x", nullptr, nullptr},
    {"rtsp://h:554/live", 1, "rtsp://h:554/live", nullptr, nullptr},
    {"rtsp://u:p:q@h/x", 1, "rtsp://h/x", "u", "p:q"},
    {"http://u:p@h/x", 0, "http://u:p@h/x", nullptr, nullptr},
    {"rtsp://u:p@", 0, "rtsp://u:p@", "u", "p"},
};

}  // namespace

class CredentialParserTest : public ::testing::TestWithParam<Case> {};

TEST_P(CredentialParserTest, CutsCredentialsInPlace)
{
    const Case& c = GetParam();
    std::vector<char> buffer(c.url, c.url + std::string(c.url).size() + 1);
    StreamParam param{};
    gorvik::RTSPStream stream(&param);
    std::unique_ptr<std::string> user;
    std::unique_ptr<std::string> password;
    EXPECT_EQ(stream.ParseUserAndPassword(buffer.data(), user, password), c.accepted);
    EXPECT_STREQ(buffer.data(), c.urlAfter);
    if (c.user == nullptr) {
        EXPECT_FALSE(user);
    } else {
        ASSERT_TRUE(user && password);
        EXPECT_EQ(*user, c.user);
        EXPECT_EQ(*password, c.password);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CredentialParserTest, ::testing::ValuesIn(kCases));
