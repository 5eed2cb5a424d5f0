// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "support/TestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Everything in the working folder, to see that no temporary file is left.
std::vector<std::string> FolderContents() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, TargetAppearsOnlyWhenCommitted) {
    TempDir dir;
    WriteFile("out.txt", "old");
    TAtomicFile file;
    ASSERT_TRUE(file.Open("out.txt"));
    ASSERT_TRUE(file.Write("new text"));
    EXPECT_EQ(ReadFile("out.txt"), "old");
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(ReadFile("out.txt"), "new text");
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFile, AbandonedOrDestroyedFileLeavesTheOldOneAndNoLitter) {
    TempDir dir;
    WriteFile("out.txt", "old");
    {
        TAtomicFile file;
        ASSERT_TRUE(file.Open("out.txt"));
        ASSERT_TRUE(file.Write("half"));
        file.Abandon();
        EXPECT_FALSE(file.Commit());
    }
    {
        TAtomicFile file;
        ASSERT_TRUE(file.Open("out.txt"));
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_EQ(ReadFile("out.txt"), "old");
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"out.txt"});
}

// A file replaced keeps its permissions: a report kept private once came
// back readable by everyone. A new file gets the usual ones.
TEST(AtomicFile, ReplacedFileKeepsItsMode) {
    TempDir dir;
    const fs::perms modes[] = {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                               fs::perms::owner_all | fs::perms::others_read};
    for (const fs::perms mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        WriteFile("out.txt", "old");
        fs::permissions("out.txt", mode);
        ASSERT_TRUE(WriteFileAtomically("out.txt", "new"));
        EXPECT_EQ(ReadFile("out.txt"), "new");
        EXPECT_EQ(fs::status("out.txt").permissions(), mode);
    }
    const mode_t mask = umask(022);
    ASSERT_TRUE(WriteFileAtomically("fresh.txt", "new"));
    umask(mask);
    EXPECT_EQ(fs::status("fresh.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(AtomicFile, RefusalsNameThePathAndTheReason) {
    TempDir dir;
    fs::create_directory("folder");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"missing/out.txt", "No such file or directory"},
        {"folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(c.path, "text", &error));
        EXPECT_NE(error.find(std::string("'") + c.path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"folder"});
}

// A device cannot be replaced by a rename: it is written in place, and a
// full disk is a failure, not a success.
TEST(AtomicFile, DevicesAreWrittenInPlaceAndTheirErrorsSeen) {
    if (!fs::exists("/dev/full") || !fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/full";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically("/dev/full", std::string(100000, 'x'), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_FALSE(WriteFileAtomically("/dev/full", "x", &error));
    EXPECT_TRUE(WriteFileAtomically("/dev/null", "x", &error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(AtomicFile, ReportAndTableFailOnAFullDisk) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TWarStatistics record;
    record.Add("v", 1.0f);
    std::string error;
    EXPECT_FALSE(WriteReport("/dev/full", record, &error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(WriteSeriesCsv("/dev/full", record.Series(), &error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

}  // namespace
