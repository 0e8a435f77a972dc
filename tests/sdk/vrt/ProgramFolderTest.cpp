// The folder the layers read their settings files from is the one that holds the running program.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "TestEnv.h"
#include "vrt/ProgramFolder.h"

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable)
{
    char bin[PATH_MAX];
    ASSERT_NE(realpath(testenv::BinDir().c_str(), bin), nullptr);
    const std::string folder = vrt::ProgramFolder();
    EXPECT_EQ(folder, bin);
    EXPECT_NE(folder.back(), '/');
}
