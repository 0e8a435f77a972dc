/*
 * Checks how a byte buffer grows, drains, formats text and reads from a socket. Erasing from the
 * front first shows as a drained count, and a later add can win that room back before the buffer
 * has to grow. The tests share no buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "util/RVH_Buffer.h"

namespace pelliton {
namespace {

std::string Content(const RVH_Buffer& buffer)
{
    // Takes the length explicitly, so the comparison does not depend on a terminating zero.
    return std::string(buffer.data(), buffer.length());
}

TEST(RVH_Buffer, GrowsFrom256ByDoubling)
{
    struct Case {
        int add;
        int size;
    };
    // 256 bytes fit exactly, 257 force one doubling, and 5000 take five, from 256 to 8192.
    const Case cases[] = {{1, 256}, {256, 256}, {257, 512}, {300, 512}, {513, 1024}, {5000, 8192}};
    for (const Case& c : cases) {
        RVH_Buffer buffer;
        EXPECT_EQ(buffer.size(), 0);
        std::string bytes(c.add, 'x');
        ASSERT_EQ(buffer.add(bytes.data(), c.add), 0);
        EXPECT_EQ(buffer.size(), c.size) << "adding " << c.add;
        EXPECT_EQ(buffer.length(), c.add);
    }
}

TEST(RVH_Buffer, DrainedFrontMovesBackInsteadOfGrowing)
{
    RVH_Buffer buffer;
    std::string first(500, 'a');
    // Marks the first byte that must survive the erase, so a move from a wrong offset shows.
    first[400] = 'B';
    buffer.add(first.data(), 500);
    EXPECT_EQ(buffer.size(), 512);
    buffer.erase(400);
    EXPECT_EQ(buffer.drained(), 400);
    std::string more(300, 'c');
    // 100 bytes are left, and with 300 more they fit in 512 once moved to the front.
    buffer.add(more.data(), 300);
    EXPECT_EQ(buffer.size(), 512);
    EXPECT_EQ(buffer.drained(), 0);
    EXPECT_EQ(Content(buffer), first.substr(400) + more);
}

TEST(RVH_Buffer, EraseAllReturnsToBase)
{
    RVH_Buffer buffer;
    buffer.append("hello world");
    buffer.erase(6);
    EXPECT_EQ(Content(buffer), "world");
    buffer.erase(100);
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_EQ(buffer.drained(), 0);
    EXPECT_STREQ(buffer.c_str(), "");
}

TEST(RVH_Buffer, AppendFormsAndPrintf)
{
    RVH_Buffer buffer;
    EXPECT_STREQ(buffer.c_str(), "");
    // A length of 0 takes the whole string; 2 takes only "de" of the next one.
    buffer.append("abc", 0);
    buffer.append("defgh", 2);
    RVH_Buffer other;
    other.append("XYZ");
    buffer.append(other);
    EXPECT_EQ(Content(other), "XYZ");
    EXPECT_EQ(buffer.printf(" %d-%s", 42, "ok"), 6);
    EXPECT_STREQ(buffer.c_str(), "abcdeXYZ 42-ok");
    // Longer than the 64 bytes of first room: formatted again after growing.
    std::string longText(1000, 'L');
    EXPECT_EQ(buffer.printf("%s", longText.c_str()), 1000);
    // 14 is the 8 bytes of "abcdeXYZ" plus the 6 of the first printf.
    EXPECT_EQ(buffer.length(), 14 + 1000);
}

TEST(RVH_Buffer, RemoveTakesAtMost15Bytes)
{
    RVH_Buffer buffer;
    buffer.append("0123456789abcdefghij");
    char head[16] = {};
    EXPECT_EQ(buffer.remove(head), 15);
    EXPECT_STREQ(head, "0123456789abcde");
    EXPECT_EQ(Content(buffer), "fghij");
}

TEST(RVH_Buffer, ReadFromSocket)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    RVH_Buffer buffer;
    EXPECT_EQ(buffer.read(fds[0]), -1);  // nothing ready: would block
    ASSERT_EQ(write(fds[1], "ping", 4), 4);
    EXPECT_EQ(buffer.read(fds[0]), 4);
    EXPECT_EQ(Content(buffer), "ping");
    close(fds[1]);
    // A closed peer gives 0, distinct from the -1 of a socket with nothing ready.
    EXPECT_EQ(buffer.read(fds[0]), 0);
    close(fds[0]);
}

}  // namespace
}  // namespace pelliton
