/*
 * Checks how a recording path stored for a call becomes a path under the local recording folder.
 * RelativeRecordingPath strips a known device recording folder, keeps any other path whole without
 * its leading slash, and gives empty for a parent or dot step, an empty part, a backslash, a
 * control character, or nothing after the folder. LocalRecordingPath joins a non-empty relative
 * path to the folder and otherwise gives empty. SplitRecordingList splits a stored comma list,
 * trimming items and dropping empty ones.
 */
#include <gtest/gtest.h>

#include "core/RecordingPaths.h"

namespace {

struct PathCase {
    const char* name;
    const char* path;
    const char* relative;  // empty: refused
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(RecordingPathTest, StaysInsideTheRecordingFolder) {
    const QString folder = "/home/u/user/alice/record";
    const QString relative = QString::fromUtf8(GetParam().relative);
    const QString path = QString::fromUtf8(GetParam().path);
    EXPECT_EQ(RelativeRecordingPath(path), relative);
    // For example, "/data/local/record/b.spx" gives "b.spx" and so
    // "/home/u/user/alice/record/b.spx"; a refused path gives an empty QString.
    EXPECT_EQ(LocalRecordingPath(folder, path),
              relative.isEmpty() ? QString() : folder + "/" + relative);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RecordingPathTest,
    ::testing::Values(PathCase{"MemoryCard", "/mnt/mmc/record/day1/a.spx", "day1/a.spx"},
                      PathCase{"Internal", "/data/local/record/b.spx", "b.spx"},
                      PathCase{"ListName", "day1/a.spx", "day1/a.spx"},
                      PathCase{"UnknownFolderKeptWhole", "/sdcard/rec/c.spx", "sdcard/rec/c.spx"},
                      PathCase{"Chinese", "/mnt/mmc/record/张三/录音.spx", "张三/录音.spx"},
                      PathCase{"ParentStep", "/mnt/mmc/record/../a.spx", ""},
                      PathCase{"ParentInListName", "../a.spx", ""},
                      PathCase{"DotStep", "./a.spx", ""}, PathCase{"EmptyPart", "d//a.spx", ""},
                      PathCase{"Backslash", "d\\..\\a.spx", ""},
                      PathCase{"ControlCharacter", "d/a\n.spx", ""},
                      PathCase{"FolderItself", "/mnt/mmc/record/", ""}, PathCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingListTest, SplitsTheStoredListOfACall) {
    // Spaces inside a name are kept, only the space after each comma goes, and the empty item
    // after the trailing comma is dropped.
    EXPECT_EQ(SplitRecordingList("/mnt/mmc/record/a.spx, b c.spx, "),
              (QStringList{"/mnt/mmc/record/a.spx", "b c.spx"}));
    EXPECT_TRUE(SplitRecordingList("").isEmpty());
    // A list of only a comma and spaces has no items.
    EXPECT_TRUE(SplitRecordingList(" , ").isEmpty());
}

}  // namespace
