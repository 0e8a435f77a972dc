// Test helper: copies of the generated H.264 clip with a container creation time, the recorder
// time of such files, and clips of a moving test pattern, made with the ffmpeg program.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnv.h"

namespace kinetra_test {

// Runs a program found on the path with `args` (the program first) and returns its exit status, -1
// when it could not run. posix_spawn rather than a fork of a threaded test process.
inline int RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Writes a copy of "h264_aac.mp4" (four seconds, 25 pictures a second) to `out`, played `repeats`
// times in a row, with `created` (ISO 8601, such as "2024-05-06T07:08:09Z") as its creation time.
inline bool StampedCopy(const std::string& out, const std::string& created, int repeats = 1)
{
    return RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                       "-stream_loop", std::to_string(repeats - 1), "-i",
                       testenv::Fixture("h264_aac.mp4"), "-c", "copy", "-metadata",
                       "creation_time=" + created, out}) == 0;
}

// Two seconds of ffmpeg's moving test pattern, `width` x `height` at 25 pictures a second with B
// pictures, encoded with "libx264" or "libx265" into an mp4 in the test's temporary folder; its
// path, empty on failure.
inline std::string PatternClip(const std::string& encoder, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The process's own name: tests running side by side make and remove the same clips.
    const std::string path = ::testing::TempDir() + "kinetra_pattern_" + std::to_string(getpid()) +
                             "_" + encoder + "_" + size + ".mp4";
    std::vector<std::string> args{"ffmpeg",    "-hide_banner",
                                  "-loglevel", "error",
                                  "-nostdin",  "-y",
                                  "-f",        "lavfi",
                                  "-i",        "testsrc2=size=" + size + ":rate=25:duration=2",
                                  "-c:v",      encoder,
                                  "-preset",   "veryfast",
                                  "-g",        "25",
                                  "-bf",       "2"};
    if (encoder == "libx265") {
        args.insert(args.end(), {"-x265-params", "log-level=error"});
    }
    args.insert(args.end(), {"-pix_fmt", "yuv420p", path});
    return RunProgram(args) == 0 ? path : std::string();
}

}  // namespace kinetra_test
