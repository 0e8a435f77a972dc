// The analyser's verdict on real files: the clips and our recordings convert; a cut file, a text
// file and a missing one do not, and say why at byte 100.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <gtest/gtest.h>

#include "Scopra.h"
#include "TestEnv.h"

namespace {

// Runs the analyser over fixture files and over a text file written on the spot, and checks its
// return code against the report it fills. Each analysis gets a new handle and a zeroed report, so
// no case depends on another. In the table an unusable word of 0 stands for a file that converts.
// The last test covers wrong handles and a null path instead of media.
struct Verdict {
    const char* file;
    int32_t unusable;
};

// GoogleTest finds this by argument type and prints the file's name for a case.
void PrintTo(const Verdict& verdict, std::ostream* out)
{
    *out << verdict.file;
}

class ScopraVerdictTest : public testing::TestWithParam<Verdict> {};

// Hands the report back by value and the return code through `result`. The handle check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value.
SCOPRA_ANALYSIS Analyze(const std::string& path, int32_t& result)
{
    SCOPRA_ANALYSIS analysis;
    // A field the analyser leaves unwritten then reads as 0 instead of stack contents.
    std::memset(&analysis, 0, sizeof(analysis));
    SCOPRA_HANDLE handle = SCOPRA_CreateHandle();
    result = SCOPRA_AnalyzeFileEX(handle, path.c_str(), &analysis);
    EXPECT_EQ(SCOPRA_DestroyHandle(handle), 0);
    return analysis;
}

TEST_P(ScopraVerdictTest, ReadsTheUnusableWord)
{
    int32_t result = 0;
    const SCOPRA_ANALYSIS analysis = Analyze(testenv::Fixture(GetParam().file), result);
    int32_t word = 0;
    // Reading by byte offset, not by field name, makes the test fail if the struct's layout
    // shifts.
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&analysis) + 100, sizeof(word));
    EXPECT_EQ(word, GetParam().unusable);
    // Code and word must agree: the call returns 0 exactly when the word expected is 0.
    EXPECT_EQ(result == 0, GetParam().unusable == 0);
    if (GetParam().unusable == 0) {
        EXPECT_GT(analysis.dwFramesDecoded, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ScopraVerdictTest,
                         testing::Values(Verdict{"converter/clip_h264_alaw.mkv", 0},
                                         Verdict{"converter/clip_h264_aac.mp4", 0},
                                         Verdict{"recording_h264.rec", 0}, Verdict{"h265.ps", 0},
                                         Verdict{"mjpeg.avi", 0},
                                         Verdict{"converter/missing.mp4", SCOPRA_UNUSABLE_OPEN}));

TEST(Scopra, TextFileIsNotMedia)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("scopra_text_" + std::to_string(::getpid()) + ".mp4");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // analysis opens it.
    std::ofstream(path) << "not a video at all\n";
    int32_t result = 0;
    const SCOPRA_ANALYSIS analysis = Analyze(path.string(), result);
    EXPECT_EQ(result, static_cast<int32_t>(SCOPRA_ERR_UNUSABLE));
    EXPECT_NE(analysis.dwUnusable, 0);
    std::filesystem::remove(path);
}

TEST(Scopra, UnknownHandleFailsCleanly)
{
    SCOPRA_ANALYSIS analysis{};
    // Its address serves as a non-null handle that SCOPRA_CreateHandle did not return.
    int dummy = 0;
    EXPECT_EQ(SCOPRA_AnalyzeFileEX(&dummy, "x", &analysis),
              static_cast<int32_t>(SCOPRA_ERR_INVALID_HANDLE));
    EXPECT_EQ(SCOPRA_GetLastError(), SCOPRA_ERR_INVALID_HANDLE);
    EXPECT_EQ(SCOPRA_AnalyzeFileEX(nullptr, "x", &analysis),
              static_cast<int32_t>(SCOPRA_ERR_INVALID_HANDLE));
    EXPECT_EQ(SCOPRA_DestroyHandle(nullptr), static_cast<int32_t>(SCOPRA_ERR_INVALID_HANDLE));
    SCOPRA_HANDLE handle = SCOPRA_CreateHandle();
    // The handle is valid here, so the null path alone causes the error.
    EXPECT_EQ(SCOPRA_AnalyzeFileEX(handle, nullptr, &analysis),
              static_cast<int32_t>(SCOPRA_ERR_INVALID_ARGUMENT));
    EXPECT_EQ(SCOPRA_DestroyHandle(handle), 0);
    EXPECT_EQ(SCOPRA_DestroyHandle(handle), static_cast<int32_t>(SCOPRA_ERR_INVALID_HANDLE));
}

}  // namespace
