/*
 * Tests shell::FillListGrid and FillListGridFromFile, which turn comma-separated list lines,
 * header first, into grid rows below a header row they leave alone. Each case runs both on the
 * lines in memory and on a file written by SaveListFile into a grid holding an earlier, longer
 * list. Further tests cover a file that cannot be opened, filling in timed steps through a
 * callback, which must end as one pass does, and StripTelephoneFolder alone.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "shell/ListLines.h"

using namespace shell;

namespace {

// One case: lines to read, the grid width, the columns given as keys, and the expected rows joined
// by "|".
struct FillCase {
    const char* name;
    QStringList lines;  // header first
    int columns;
    ListColumns keys;
    QStringList rows;  // grid rows 1.. joined by "|"
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class FillListGridCases : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillListGridCases, PutsTheAcceptedLinesInOrder) {
    const FillCase& c = GetParam();
    platform::StringGrid grid(c.columns, 2);
    // The header cell is set so the test can see that filling never touches row 0.
    grid.setCell(0, 0, "header");
    FillListGrid(grid, QStringList(c.lines), c.keys);
    QStringList rows;
    for (int r = 1; r < grid.rowCount(); ++r) rows << grid.rowTexts(r).join('|');
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(grid.cell(0, 0), "header");
}

// The same lines read from their list file into a grid that shows an earlier,
// longer list: none of its rows stay.
TEST_P(FillListGridCases, TheSameFromItsFile) {
    const FillCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("Grp1.tmp");
    SaveListFile(path, c.lines);
    platform::StringGrid grid(c.columns, 2);
    grid.setCell(0, 0, "header");
    // Only when there are data lines is the grid first grown to 40 rows marked "earlier"; the
    // expected rows then show that none of them remain.
    const bool headerOnly = c.lines.size() < 2;
    if (!headerOnly) {
        grid.setRowCount(40);
        for (int r = 1; r < 40; ++r) grid.setCell(0, r, "earlier");
    }
    FillListGridFromFile(grid, path, c.keys);
    QStringList rows;
    for (int r = 1; r < grid.rowCount(); ++r) rows << grid.rowTexts(r).join('|');
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(grid.cell(0, 0), "header");
}

// In the second case "1,2,x" and "7,8,y" stay, while the empty and whitespace lines, "3,4,", "5,6,
// " and "9" lack a non-blank column 2 and are dropped. Both an unquoted empty field and "" read as
// one blank. With keys {0, 1}, column 1 loses a leading /mnt/mmc/record/ or /data/local/record/,
// and a blank column 1 still keeps the line.
INSTANTIATE_TEST_SUITE_P(
    Files, FillListGridCases,
    ::testing::Values(
        FillCase{"HeaderOnlyLeavesOneEmptyRow", {"a,b"}, 2, {0}, {"|"}},
        FillCase{"BlankLinesAndLinesWithoutKeyDropped",
                 {"a,b,k", "1,2,x", "", "   \t", "3,4,", "5,6, ", "7,8,y", "9"},
                 3,
                 {2},
                 {"1|2|x", "7|8|y"}},
        FillCase{"NoAcceptedLineLeavesOneEmptyRow", {"a,b", "x,", "y, "}, 2, {1}, {"|"}},
        FillCase{"EmptyFieldReadAsOneBlank", {"h", "1,,\"\",3"}, 4, {0}, {"1| | |3"}},
        FillCase{"MissingFieldsStayEmpty", {"h", "1,2"}, 4, {0}, {"1|2||"}},
        FillCase{"ExtraFieldsDropped", {"h", "1,2,3,4,5"}, 3, {0}, {"1|2|3"}},
        FillCase{"QuotedFieldKeepsItsBlanks", {"h", "\" 张 三 \",1"}, 2, {1}, {" 张 三 |1"}},
        FillCase{"PrefixAtTheStartRemovedWithSubFoldersKept",
                 {"h", "1,/mnt/mmc/record/2024/a.spx", "2,/data/local/record/b.spx"},
                 2,
                 {0, 1},
                 {"1|2024/a.spx", "2|b.spx"}},
        FillCase{"PrefixInsideTheNameKept",
                 {"h", "1,/backup/mnt/mmc/record/a.spx", "2,x/data/local/record/b"},
                 2,
                 {0, 1},
                 {"1|/backup/mnt/mmc/record/a.spx", "2|x/data/local/record/b"}},
        FillCase{"NameWithoutPrefixUnchanged",
                 {"h", "1,a.spx,", "2,"},
                 3,
                 {0, 1},
                 {"1|a.spx| ", "2| |"}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// When the file cannot be opened, ListFileError is thrown before the grid changes: it keeps 3 rows
// and its cell.
TEST(FillListGridFromFile, AFileThatCannotBeOpenedRaisesAndLeavesTheGrid) {
    QTemporaryDir dir;
    platform::StringGrid grid(2, 3);
    grid.setCell(0, 2, "kept");
    EXPECT_THROW(FillListGridFromFile(grid, dir.filePath("missing.tmp"), {0}), ListFileError);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(0, 2), "kept");
}

// Between two steps the grid holds every line's row, those read so far in
// place and the others empty; the rows at the end are those of one pass. A
// long list's rows are made meanwhile: until they come, only the header.
class FillInSteps : public ::testing::TestWithParam<int> {};

TEST_P(FillInSteps, EndsAsInOnePass) {
    const int count = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("THJL3.tmp");
    QStringList lines{"id,name"};
    for (int i = 1; i <= count; ++i) lines << QString("%1,name %1").arg(i);
    // A last line with an empty column 0 is dropped, so the number filled is count.
    lines << ",no key";
    SaveListFile(path, lines);
    platform::StringGrid once(2, 2), stepped(2, 2);
    ASSERT_EQ(FillListGridFromFile(once, path, {0}), count);
    stepped.setCell(0, 0, "caption");
    int filledSteps = 0;
    QStringList lastRead, expectedRead, firstUnread;
    const auto between = [&](int read, int lines) {
        EXPECT_EQ(stepped.cell(0, 0), "caption");
        EXPECT_EQ(lines, count + 1) << "every line after the header";
        // Only the header: the rows of a long list are not made yet, which may only happen before
        // any filled step.
        if (stepped.rowCount() == 1) {
            EXPECT_EQ(filledSteps, 0) << "the rows came and went";
            EXPECT_EQ(read, 0);
            return;
        }
        // While filling, every line after the header has a row, the keyless one too, so there are
        // count+2 rows; one pass ends with count+1.
        EXPECT_EQ(stepped.rowCount(), count + 2);
        // Steps fall at 256, 512, 768 and so on lines read.
        EXPECT_EQ(read, 256 * ++filledSteps);
        // The row at the last line read already holds its id, for example "256", and the next row
        // is still empty.
        lastRead << stepped.cell(0, read);
        expectedRead << QString::number(read);
        firstUnread << stepped.cell(0, read + 1);
    };
    // Every 256 lines the clock is read; a step of 0 ms ends there.
    EXPECT_EQ(FillListGridFromFile(stepped, path, {0}, between, 0), count);
    // For count 1000 that is 1001/256 = 3 steps.
    EXPECT_EQ(filledSteps, (count + 1) / 256);
    EXPECT_EQ(lastRead, expectedRead);
    EXPECT_EQ(firstUnread, QStringList(filledSteps, QString()));
    ASSERT_EQ(stepped.rowCount(), once.rowCount());
    EXPECT_EQ(stepped.cell(0, 0), "caption");
    for (int r = 1; r < once.rowCount(); ++r)
        ASSERT_EQ(stepped.rowTexts(r), once.rowTexts(r)) << "row " << r;
}

// The second count exceeds kRowsMadeAside, so it takes the long-list path, with rows made later.
INSTANTIATE_TEST_SUITE_P(Lists, FillInSteps, ::testing::Values(1000, kRowsMadeAside + 1000));

TEST(TelephoneFolder, OnlyALeadingFolderIsRemoved) {
    EXPECT_EQ(StripTelephoneFolder("/mnt/mmc/record/x.spx"), "x.spx");
    EXPECT_EQ(StripTelephoneFolder("/data/local/record/d/x.spx"), "d/x.spx");
    // The folder must be followed by '/': "recordx.spx" keeps its full path.
    EXPECT_EQ(StripTelephoneFolder("/mnt/mmc/recordx.spx"), "/mnt/mmc/recordx.spx");
    EXPECT_EQ(StripTelephoneFolder(""), "");
}

}  // namespace
