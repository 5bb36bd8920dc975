/*
 * Tests the LIKE matcher that compares GBK bytes character by character rather than byte by byte.
 * The parameterised cases give their patterns and texts in UTF-8, and gbk() converts both before
 * matching. The database test looks up the access library's entry points, fills a table and runs
 * LIKE queries through them, so the matcher is checked as SQL uses it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <string>

#include "platform/AnsiText.h"
#include "platform/DbAccess.h"
#include "platform/GbkLike.h"
#include "support/TempProgramFolder.h"

namespace {

// One matcher case: name labels the generated test, and matches is the expected result of GbkLike
// on the converted pattern and text.
struct LikeCase {
    const char* name;
    const char* pattern;  // UTF-8 here, GBK bytes when matched
    const char* text;
    bool matches;
};

void PrintTo(const LikeCase& c, std::ostream* os) {
    *os << c.name;
}

// Converts UTF-8 test text to the program's ANSI bytes, which these tests treat as GBK, and
// returns them as a std::string for both the matcher and the SQL text.
std::string gbk(const char* utf8) {
    return platform::toAnsi(QString::fromUtf8(utf8)).toStdString();
}

class GbkLikeCases : public ::testing::TestWithParam<LikeCase> {};

TEST_P(GbkLikeCases, MatchesByGbkCharacters) {
    const LikeCase& c = GetParam();
    EXPECT_EQ(platform::GbkLike(gbk(c.pattern), gbk(c.text)), c.matches);
}

// Chinese names that share bytes: every GB2312 character whose bytes are both
// 0xC0 or more reads as the same two replacement characters in UTF-8, and two
// neighbours can hold a third character across their boundary (张王 is
// D5C5 CDF5, with C5CD = 磐 in its middle).
INSTANTIATE_TEST_SUITE_P(
    Patterns, GbkLikeCases,
    ::testing::Values(LikeCase{"SameSurname", "%张%", "张三", true},
                      LikeCase{"OtherSurnameWithBytesAlike", "%张%", "王五", false},
                      LikeCase{"CharacterAcrossTwoNeighbours", "%磐%", "张王", false},
                      LikeCase{"WholeNameInside", "%张王%", "老张王五", true},
                      LikeCase{"AsciiLetterInsideTwoByteCharacter", "%a%", "丄", false},
                      LikeCase{"UnderscoreByteInsideTwoByteCharacter", "乢", "乢", true},
                      LikeCase{"TrailByteIsNoWildcard", "乢", "乣", false},
                      LikeCase{"UnderscoreIsOneChineseCharacter", "张_", "张三", true},
                      LikeCase{"UnderscoreIsNotTwo", "张_", "张三丰", false},
                      LikeCase{"UnderscoreForADigit", "%5_1%", "tel 5111", true},
                      LikeCase{"PercentMatchesNothingToo", "%%", "", true},
                      LikeCase{"EmptyPatternOnlyEmptyText", "", "a", false},
                      LikeCase{"AsciiCaseIgnored", "%ABC%", "xabcx", true},
                      LikeCase{"PercentBacktracks", "%ab%c", "aabxabc", true},
                      LikeCase{"PercentBacktracksAndFails", "%ab%c", "aabxab", false},
                      LikeCase{"QuoteIsOrdinary", "%o'n%", "O'Neil", true},
                      LikeCase{"MixedText", "%张%3%", "张先生 13800", true}),
    [](const ::testing::TestParamInfo<LikeCase>& info) { return std::string(info.param.name); });

// The access library's connections use the matcher for LIKE.
TEST(GbkLikeInDatabase, QueriesThroughTheAccessLibraryMatchChineseNamesExactly) {
    namespace db = platform::dbaccess;
    const platform::DbAccessLibrary& lib = platform::sqliteDbAccess();
    // Each entry point is found by name and cast to its function type, so the calls below go
    // through the library as its callers do.
    const auto open = reinterpret_cast<db::DbOpenFn>(lib.entryPoint("DbOpen"));
    const auto close = reinterpret_cast<db::DbCloseFn>(lib.entryPoint("DbClose"));
    const auto exec = reinterpret_cast<db::SqlExecFn>(lib.entryPoint("SqlExec"));
    const auto query = reinterpret_cast<db::GetRecordsBySQLFn>(lib.entryPoint("GetRecordsBySQL"));
    const auto release = reinterpret_cast<db::FreeResultFn>(lib.entryPoint("FreeResult"));
    TempProgramFolder folder;
    // Made current before the open, so the connection named DefaultDb is opened inside the
    // temporary program folder.
    QDir::setCurrent(folder.path());
    int handle = 0;
    ASSERT_EQ(open("DefaultDb", &handle), 0);
    ASSERT_GE(exec(handle, gbk("INSERT INTO LeaveWord (LW_Id, LW_Title) VALUES (1, '张三'), "
                               "(2, '王五'), (3, '张王'), (4, NULL)")
                               .c_str()),
              0);
    // Returns the matching ids as space-separated text, for example "1 3 ". Row 0 of the result
    // table is skipped and rows 1 through rows are read, and a null table gives empty text.
    const auto ids = [&](const char* where) {
        int rows = 0, cols = 0;
        const std::string sql =
            gbk("SELECT LW_Id FROM LeaveWord WHERE ") + gbk(where) + " ORDER BY LW_Id";
        char** table = query(handle, sql.c_str(), &rows, &cols);
        std::string out;
        for (int r = 1; table && r <= rows; ++r) out += std::string(table[r]) + ' ';
        if (table) release(table);
        return out;
    };
    // Rows 1 and 3 contain 张. Row 2 shares bytes with it but not the character, and the NULL title
    // in row 4 matches nothing.
    EXPECT_EQ(ids("LW_Title LIKE '%张%'"), "1 3 ");
    // 磐 lies across the byte boundary between 张 and 王 in row 3, yet no row matches.
    EXPECT_EQ(ids("LW_Title LIKE '%磐%'"), "");
    // IFNULL turns the NULL title into empty text, so row 4 counts as a non-match alongside row 2.
    EXPECT_EQ(ids("NOT (IFNULL(LW_Title, '') LIKE '%张%')"), "2 4 ");
    // LIKE on the integer id matches its text form, so only id 3 contains '3'.
    EXPECT_EQ(ids("LW_Id LIKE '%3%'"), "3 ");
    close(handle);
}

}  // namespace
