// The card, staff and record search statements, run through the access
// library on a user database: what each keyword, range, category, window and
// duration finds, and that the inverted search finds exactly the rest.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "database/Dbmanage.h"
#include "shell/SearchQueries.h"
#include "support/DbFixture.h"

namespace {

// Orders ids by their numeric value, so a comparison does not depend on the statement's row order.
// For example {"7", "1"} becomes {"1", "7"}, and "10" would follow "9" rather than "1". The list
// is taken by value and the sorted copy is returned.
QStringList sorted(QStringList ids) {
    std::sort(ids.begin(), ids.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return ids;
}

// Keeps the ids of all that are not in removed, in the order of all, which gives the expected
// result of an inverted search. With all 1 to 8 and found {"1", "7"}, the rest is {"2", "3", "4",
// "5", "6", "8"}. An empty removed list gives all unchanged.
QStringList without(const QStringList& all, const QStringList& removed) {
    QStringList rest;
    for (const QString& id : all)
        if (!removed.contains(id)) rest << id;
    return rest;
}

// A user database opened through the access library, as the searches run.
class SearchDatabase : public DbFixture {
protected:
    // The first column of every row found, in the statement's order.
    QStringList ids(const QString& sql) {
        // Each call opens its own connection on the fixture's database path, so the rows seeded in
        // SetUp are visible to it.
        TDBApp db(path);
        const DbResult result = db.Query(sql);
        // A null result fails the test and prints the statement, so the SQL that could not run is
        // shown.
        EXPECT_FALSE(result.isNull()) << sql.toStdString();
        QStringList found;
        // Rows are read from 1 up to rows() inclusive, taking column 0, which holds the id in
        // every statement these tests check.
        for (int r = 1; r <= result.rows(); ++r) found << result.text(r, 0);
        return found;
    }
};

// ---------------------------------------------------------------- cards and staff

struct CardCase {
    // Used as the test name suffix and as the printed value of the case.
    const char* name;
    // Keyword texts in UTF-8; an empty one is left out of the search, as the OnlyKeywordTwo case
    // shows.
    const char* keyword1;
    const char* keyword2;
    // 名片管理 selects the card table and 内部通讯 the staff table; the test treats any range but the
    // first as staff.
    const char* range;
    QStringList found;  // by id
};

// Lets gtest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.name;
}

class CardSearch : public SearchDatabase, public ::testing::WithParamInterface<CardCase> {
protected:
    // The ids seeded here must stay the ids the test lists as all, or every inverted expectation
    // goes wrong. Staff row 4, like card 6, proves that the inverted search also returns rows
    // whose searched columns are NULL.
    void SetUp() override {
        // 张王 holds the bytes of 磐 across its two characters; card 6 has no
        // searched text at all.
        seed(
            "INSERT INTO BusinessCard (BC_Id, BC_Name, BC_Company, BC_Mobile) VALUES "
            "(1, '张三', 'a''b co', '13800'), (2, '王五', NULL, NULL);"
            "INSERT INTO BusinessCard (BC_Id, BC_Name, BC_Phone) VALUES "
            "(3, '李', '501'), (4, '赵', '5x1'), (5, '钱', '51'), (6, NULL, NULL), "
            "(7, '张王', NULL);"
            "INSERT INTO BusinessCard (BC_Id, BC_Extension2) VALUES (8, '8888');"
            "INSERT INTO Staff (SC_Id, SC_Name, SC_Phone2) VALUES (1, '赵六', '8888');"
            "INSERT INTO Staff (SC_Id, SC_Name, SC_Mobile2) VALUES (2, '赵七', '9999');"
            "INSERT INTO Staff (SC_Id, SC_Name, SC_Extension2) VALUES (3, '赵八', '7777');"
            "INSERT INTO Staff (SC_Id, SC_Name) VALUES (4, NULL);");
    }
};

TEST_P(CardSearch, FindsTheMatchesAndInvertedTheRest) {
    const CardCase& c = GetParam();
    const QString k1 = QString::fromUtf8(c.keyword1);
    const QString k2 = QString::fromUtf8(c.keyword2);
    const QString range = QString::fromUtf8(c.range);
    const bool cards = range == QStringLiteral("名片管理");
    // Every seeded id of the searched table in ascending order, so without() yields the complement
    // already sorted.
    const QStringList all = cards ? QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}
                                  : QStringList{"1", "2", "3", "4"};
    // The plain search is compared after numeric sorting, so its row order is not part of these
    // expectations.
    EXPECT_EQ(sorted(ids(shell::CardSearchStatement(k1, k2, range, false))), c.found);
    // The inverted search must return exactly the seeded rows the plain one missed, no more and no
    // fewer, including the rows that hold only NULL.
    EXPECT_EQ(sorted(ids(shell::CardSearchStatement(k1, k2, range, true))), without(all, c.found));
}

// 5_1 finds 501 and 5x1 but not 51, because the underscore stands for exactly one character, while
// 5%1 finds all three. 张 with 138 finds only card 1, because both keywords must match and card 7
// has no mobile. 磐 finds nothing, so matching is by character and not by bytes. For staff, keyword
// two is found in the second phone, the second mobile or the second extension.
INSTANTIATE_TEST_SUITE_P(
    Keywords, CardSearch,
    ::testing::Values(CardCase{"ChineseSurname", "张", "", "名片管理", {"1", "7"}},
                      CardCase{"SurnameSharingBytesWithOthers", "王", "", "名片管理", {"2", "7"}},
                      CardCase{"CharacterAcrossTwoNeighbours", "磐", "", "名片管理", {}},
                      CardCase{"OnlyKeywordTwo", "", "张", "名片管理", {"1", "7"}},
                      CardCase{"BothKeywordsInDifferentColumns", "张", "138", "名片管理", {"1"}},
                      CardCase{"QuoteIsLiteral", "a'b", "", "名片管理", {"1"}},
                      CardCase{"UnderscoreIsAnyOneCharacter", "5_1", "", "名片管理", {"3", "4"}},
                      CardCase{"PercentIsAnyRun", "5%1", "", "名片管理", {"3", "4", "5"}},
                      CardCase{"SecondExtensionOfACard", "8888", "", "名片管理", {"8"}},
                      CardCase{"StaffKeywordTwoInPhone2", "赵", "8888", "内部通讯", {"1"}},
                      CardCase{"StaffKeywordTwoInMobile2", "赵", "9999", "内部通讯", {"2"}},
                      CardCase{"StaffKeywordTwoInExtension2", "赵", "7777", "内部通讯", {"3"}},
                      CardCase{"StaffByName", "赵", "", "内部通讯", {"1", "2", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A range that is neither cards nor staff, an empty one included, yields an empty statement
// whether the search is inverted or not.
TEST(CardSearchStatement, OtherRangesBuildNoStatement) {
    EXPECT_TRUE(shell::CardSearchStatement("a", "", "本地资讯", false).isEmpty());
    EXPECT_TRUE(shell::CardSearchStatement("a", "", "", true).isEmpty());
}

// ---------------------------------------------------------------- records

struct RecordCase {
    const char* name;
    // Tree root text: kCallRoot, kRecordingRoot or kLocalRoot in the search cases.
    const char* root;
    // Category id as text, empty for the whole root.
    const char* category;
    shell::RecordSearchInput input;
    QStringList found;  // by id, in the statement's order (sorted for local recordings)
    QStringList range;  // every id under the root or category, in the same order
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

// The search bar as the user leaves it: everything matches, "> 1" second.
shell::RecordSearchInput bar() {
    shell::RecordSearchInput in;
    // Under the recording root, the default > 1 still drops recording 2, whose length is 1, which
    // is why RecordingsLongerThanOneSecond finds only 3 and 1.
    in.duration = "1";
    in.comparison = ">";
    // This window encloses every time seeded below.
    in.start = "2012-01-01 00:00";
    in.stop = "2030-01-01 00:00";
    return in;
}

// Starts from bar() and applies set to the copy, so each case states only the fields it changes.
template <class Set>
shell::RecordSearchInput with(Set set) {
    shell::RecordSearchInput in = bar();
    set(in);
    return in;
}

// Call ids newest first: the seeded times rise with the id, so the call statement lists them by
// descending id.
const QStringList kCalls{"4", "3", "2", "1"};
const QStringList kRecordings{"3", "2", "1"};
// Ascending, because local results are sorted before the comparison.
const QStringList kLocal{"1", "2"};
const char* const kCallRoot = "通话记录";
const char* const kRecordingRoot = "通话录音管理";
const char* const kLocalRoot = "本地录音管理";

class RecordSearch : public SearchDatabase, public ::testing::WithParamInterface<RecordCase> {
protected:
    // Times are stored both with and without seconds because the window compares texts. Recordings
    // 1, 2 and 3 refer to calls 1, 2 and 4 through their second column. Calls 2 and 4 have
    // direction 1, which is why recording category "1" covers exactly recordings 3 and 2.
    void SetUp() override {
        seed(
            "INSERT INTO CallRecord VALUES (1, 0, '', '张三', '1380001', '2024-01-01 10:00:00', "
            "30, 0, 0), (2, 1, '', '王五', '1390002', '2024-01-02 10:00', 30, 0, 0), "
            "(3, 2, '', 'O''Neil', '1500003', '2024-01-03 10:00:00', 0, 0, 0), "
            "(4, 1, '', NULL, NULL, '2024-01-04 10:00', 5, 0, 0);"
            "INSERT INTO VoiceRecord VALUES "
            "(1, 1, '/mnt/mmc/record/2017/05/rec01.spx', '2024-01-01 10:00:00', 30, 0, '客户'), "
            "(2, 2, '/mnt/mmc/record/b.spx', '2024-01-02 10:00', 1, 0, NULL), "
            "(3, 4, 'c.spx', '2024-01-04 10:00', 60, 0, 'vip');"
            "INSERT INTO LeaveWord VALUES (1, '/data/local/record/1.spx', '留言张', "
            "'2024-01-01 09:00', 12, 0), (2, '/data/local/record/2.spx', NULL, "
            "'2024-01-05 09:00', 3, 0);");
    }
};

TEST_P(RecordSearch, FindsTheMatchesAndInvertedTheRest) {
    const RecordCase& c = GetParam();
    const QString root = QString::fromUtf8(c.root);
    const QString category = QString::fromUtf8(c.category);
    const bool local = root == QString::fromUtf8(kLocalRoot);
    const auto run = [&](bool inverted) {
        shell::RecordSearchInput in = c.input;
        // The case input is copied, so only the inverted flag differs between the two runs.
        in.inverted = inverted;
        const QStringList found = ids(shell::RecordSearchStatement(root, category, in));
        // Local results are sorted numerically, while the other roots are compared in the
        // statement's own order.
        return local ? sorted(found) : found;
    };
    EXPECT_EQ(run(false), c.found);
    // The inverted search must return the rest of the root or category in the same order, so an
    // inverted search under a category never leaves that category.
    EXPECT_EQ(run(true), without(c.range, c.found));
}

// 138_001 finds 1380001 because the underscore matches one character. A duration of abc is ignored
// under the call root, which filters by no duration. Category 0 of the calls finds only call 3,
// the one row of direction 2.
INSTANTIATE_TEST_SUITE_P(
    RootsAndCategories, RecordSearch,
    ::testing::Values(
        RecordCase{"CallsAllNewestFirst", kCallRoot, "", bar(), kCalls, kCalls},
        RecordCase{"CallsByChineseName",
                   kCallRoot,
                   "",
                   with([](auto& in) { in.name = "张"; }),
                   {"1"},
                   kCalls},
        RecordCase{"CallsNameWithQuote",
                   kCallRoot,
                   "",
                   with([](auto& in) { in.name = "O'N"; }),
                   {"3"},
                   kCalls},
        RecordCase{"CallsPhoneWithUnderscore",
                   kCallRoot,
                   "",
                   with([](auto& in) { in.phone = "138_001"; }),
                   {"1"},
                   kCalls},
        RecordCase{"CallsById", kCallRoot, "", with([](auto& in) { in.id = "3"; }), {"3"}, kCalls},
        RecordCase{"CallsWindowExcludesBothEnds",
                   kCallRoot,
                   "",
                   with([](auto& in) {
                       // Call 2 lies exactly on the start and call 4 exactly on the stop, so both
                       // are left out and only call 3 remains.
                       in.start = "2024-01-02 10:00";
                       in.stop = "2024-01-04 10:00";
                   }),
                   {"3"},
                   kCalls},
        RecordCase{"CallsTakeNoDuration", kCallRoot, "",
                   with([](auto& in) { in.duration = "abc"; }), kCalls, kCalls},
        RecordCase{"MissedCategoryIsDirectionTwo", kCallRoot, "0", bar(), {"3"}, {"3"}},
        RecordCase{"AnsweredCategoryIsDirectionZero", kCallRoot, "1", bar(), {"1"}, {"1"}},
        RecordCase{"DialledCategoryIsDirectionOne",
                   kCallRoot,
                   "2",
                   with([](auto& in) { in.name = "王"; }),
                   {"2"},
                   {"4", "2"}},
        RecordCase{
            "RecordingsLongerThanOneSecond", kRecordingRoot, "", bar(), {"3", "1"}, kRecordings},
        RecordCase{"RecordingsShorterThan",
                   kRecordingRoot,
                   "",
                   with([](auto& in) {
                       // Lengths 30 and 1 are under 31 and 60 is not, so recordings 2 and 1
                       // remain.
                       in.comparison = "<";
                       in.duration = "31";
                   }),
                   {"2", "1"},
                   kRecordings},
        RecordCase{"RecordingsOfExactLength",
                   kRecordingRoot,
                   "",
                   with([](auto& in) {
                       // Only recording 3 has a length of 60.
                       in.comparison = "=";
                       in.duration = "60";
                   }),
                   {"3"},
                   kRecordings},
        RecordCase{"RecordingsByFileAndNote",
                   kRecordingRoot,
                   "",
                   with([](auto& in) {
                       // Both must match: rec01 is in the path of recording 1 and 客 is in its note
                       // 客户.
                       in.fileName = "rec01";
                       in.note = "客";
                   }),
                   {"1"},
                   kRecordings},
        RecordCase{"RecordingsWindowExcludesStart",
                   kRecordingRoot,
                   "",
                   with([](auto& in) {
                       // The start equals the time of recording 3 and is excluded, and the other
                       // recordings are older, so nothing is found even with > 0.
                       in.start = "2024-01-04 10:00";
                       in.duration = "0";
                   }),
                   {},
                   kRecordings},
        RecordCase{"DialledRecordingsInvertedStayDialled",
                   kRecordingRoot,
                   "1",
                   with([](auto& in) {
                       // 王 matches only the name of call 2, which recording 2 refers to, so the
                       // inverted search gives recording 3 alone.
                       in.duration = "0";
                       in.name = "王";
                   }),
                   {"2"},
                   {"3", "2"}},
        RecordCase{
            "LocalByTitle", kLocalRoot, "", with([](auto& in) { in.name = "张"; }), {"1"}, kLocal},
        RecordCase{"LocalIgnoresPhoneAndNote", kLocalRoot, "", with([](auto& in) {
                       // Neither field is searched for local recordings, so both rows are still
                       // found.
                       in.phone = "999";
                       in.note = "zzz";
                   }),
                   kLocal, kLocal},
        RecordCase{"LocalByDuration",
                   kLocalRoot,
                   "",
                   with([](auto& in) { in.duration = "5"; }),
                   {"1"},
                   kLocal},
        RecordCase{"LocalByFileName",
                   kLocalRoot,
                   "",
                   with([](auto& in) { in.fileName = "2.spx"; }),
                   {"2"},
                   kLocal}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoQueryCase {
    const char* name;
    const char* root;
    const char* category;
    shell::RecordSearchInput input;
};

void PrintTo(const NoQueryCase& c, std::ostream* os) {
    *os << c.name;
}

// No database fixture: these statements are only built, never run.
class RecordSearchWithoutQuery : public ::testing::TestWithParam<NoQueryCase> {};

// An empty statement is how RecordSearchStatement refuses its input.
TEST_P(RecordSearchWithoutQuery, BuildsNoStatement) {
    const NoQueryCase& c = GetParam();
    EXPECT_TRUE(shell::RecordSearchStatement(QString::fromUtf8(c.root),
                                             QString::fromUtf8(c.category), c.input)
                    .isEmpty());
}

// These inputs are refused: a duration that is not a non-negative number, the comparison >=
// (outside the >, < and = the other cases use), the card root, a category unknown to the root or
// not a plain number, and any category under the local root. The empty duration is refused for
// local recordings, whereas the call root ignores its duration.
INSTANTIATE_TEST_SUITE_P(
    Refused, RecordSearchWithoutQuery,
    ::testing::Values(NoQueryCase{"DurationNotANumber", kRecordingRoot, "",
                                  with([](auto& in) { in.duration = "1 OR 1=1"; })},
                      NoQueryCase{"DurationEmpty", kLocalRoot, "",
                                  with([](auto& in) { in.duration = ""; })},
                      NoQueryCase{"DurationNegative", kRecordingRoot, "",
                                  with([](auto& in) { in.duration = "-1"; })},
                      NoQueryCase{"UnknownComparison", kLocalRoot, "",
                                  with([](auto& in) { in.comparison = ">="; })},
                      NoQueryCase{"CardRoot", "名片管理", "", bar()},
                      NoQueryCase{"UnknownCategory", kCallRoot, "7", bar()},
                      NoQueryCase{"CategoryNotAnId", kRecordingRoot, "0 OR 1", bar()},
                      NoQueryCase{"LocalRecordingsHaveNoCategory", kLocalRoot, "0", bar()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
