// The recording picker's search statements, run against a received
// database: what each range, keyword and date finds, and that the inverted
// search finds exactly the rest.
#include <gtest/gtest.h>

#include <QStringList>

#include "support/DbFixture.h"
#include "transfer/PickerQueries.h"

namespace {

// The inverted search must find each id of voiceRange or leaveWordRange that the plain search does
// not; an empty range means that table's query must be empty.
struct SearchCase {
    const char* name;
    picker::SearchInput input;
    QStringList voiceIds;      // plain search, in the database's order
    QStringList leaveWordIds;  // plain search
    QStringList voiceRange;    // every voice id the range covers, newest first
    QStringList leaveWordRange;
};
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds an undated search from two keywords and a range label as the picker uses them.
picker::SearchInput search(const QString& k1, const QString& k2, const QString& range) {
    picker::SearchInput in;
    in.keyword1 = k1;
    in.keyword2 = k2;
    in.range = range;
    return in;
}

// Splits each "date time" text at the space, so "2026-12-01 10:00" becomes the date "2026-12-01"
// and the time "10:00".
picker::SearchInput dated(picker::SearchInput in, const QString& from, const QString& to) {
    in.dated = true;
    in.startDate = from.section(' ', 0, 0);
    in.startTime = from.section(' ', 1, 1);
    in.stopDate = to.section(' ', 0, 0);
    in.stopTime = to.section(' ', 1, 1);
    return in;
}

// Ids of every row, highest first, as the range lists expect them.
const QStringList kAllVoices{"3", "2", "1"};
const QStringList kAllWords{"2", "1"};

class PickerSearch : public DbFixture, public ::testing::WithParamInterface<SearchCase> {
protected:
    // The seed gives call 3 a NULL name, voice 3 a NULL time and leave word 2 a NULL title, so
    // each search is checked against missing values; 'a''s' stores the text a's.
    void SetUp() override {
        seed(
            "INSERT INTO CallRecord VALUES (1, 0, '1', '张三', '1001', 'd', 1, 1, 0);"
            "INSERT INTO CallRecord VALUES (2, 1, '1', '李四', '1002', 'd', 1, 1, 0);"
            "INSERT INTO CallRecord VALUES (3, 2, '1', NULL, '1003', 'd', 1, 1, 0);"
            "INSERT INTO VoiceRecord VALUES (1, 1, 'a', '2026-12-01 10:00:00', 5, 0, 'a''s');"
            "INSERT INTO VoiceRecord VALUES (2, 2, 'b', '2026-12-02 11:00:00', 5, 0, NULL);"
            "INSERT INTO VoiceRecord VALUES (3, 3, 'c', NULL, 5, 0, 'vip');"
            "INSERT INTO LeaveWord VALUES (1, 'm', 'note one', '2026-12-01 09:00:00', 3, 0);"
            "INSERT INTO LeaveWord VALUES (2, 'n', NULL, '2026-12-04 09:00:00', 3, 0);");
    }
    // The ids a query finds (its last column); none for an empty query.
    QStringList ids(const QString& sql) const {
        // An empty statement means the range has no query for that table, so no ids are found.
        QStringList found;
        if (sql.isEmpty()) return found;
        // Rows come back as columns joined by '|', and the id is the last one.
        for (const QString& row : rows(sql)) found << row.section('|', -1);
        return found;
    }
};

// Keeps the order of all, so the result can be compared with a query's ordered ids.
QStringList without(const QStringList& all, const QStringList& removed) {
    QStringList rest;
    for (const QString& id : all)
        if (!removed.contains(id)) rest << id;
    return rest;
}

// The plain query must be empty exactly when the case's range for that table is empty.
TEST_P(PickerSearch, FindsTheMatchesAndInvertedTheRest) {
    const SearchCase& c = GetParam();
    picker::SearchInput in = c.input;
    const picker::Queries plain = picker::BuildSearch(in);
    EXPECT_EQ(ids(plain.voice), c.voiceIds);
    EXPECT_EQ(ids(plain.leaveWord), c.leaveWordIds);
    EXPECT_EQ(plain.voice.isEmpty(), c.voiceRange.isEmpty());
    EXPECT_EQ(plain.leaveWord.isEmpty(), c.leaveWordRange.isEmpty());

    // Only the inverted flag differs from the plain search.
    in.inverted = true;
    const picker::Queries inverted = picker::BuildSearch(in);
    EXPECT_EQ(ids(inverted.voice), without(c.voiceRange, c.voiceIds));
    EXPECT_EQ(ids(inverted.leaveWord), without(c.leaveWordRange, c.leaveWordIds));
}

// The range labels are used as the picker passes them. QuoteIsLiteral finds voice 1, so the quote
// is kept inside the statement; PercentKeepsItsMeaning finds it too because % still matches the
// quote. DatedBothEndsIncluded finds voice 1 at its start and voice 2 one minute before its end;
// voice 3, with a NULL time, is left out.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PickerSearch,
    ::testing::Values(
        SearchCase{"AnsweredByPhone", search("1001", "", "已接"), {"1"}, {}, {"1"}, {}},
        SearchCase{"DialledFindsNothing", search("1001", "", "已拨"), {}, {}, {"2"}, {}},
        SearchCase{"MissedWithNullName", search("100", "", "未接"), {"3"}, {}, {"3"}, {}},
        SearchCase{
            "AllByPhone", search("100", "", "所有"), {"1", "2", "3"}, {}, kAllVoices, kAllWords},
        SearchCase{"LocalByTitle", search("note", "", "本地"), {}, {"1"}, {}, kAllWords},
        SearchCase{"BothKeywords", search("1003", "vip", "所有"), {"3"}, {}, kAllVoices, kAllWords},
        SearchCase{"QuoteIsLiteral", search("a's", "", "所有"), {"1"}, {}, kAllVoices, kAllWords},
        SearchCase{
            "PercentKeepsItsMeaning", search("a%s", "", "所有"), {"1"}, {}, kAllVoices, kAllWords},
        SearchCase{"DatedBothEndsIncluded",
                   dated(search("", "", "所有"), "2026-12-01 10:00", "2026-12-02 11:01"),
                   {"1", "2"},
                   {},
                   kAllVoices,
                   kAllWords},
        SearchCase{"DatedMessages",
                   dated(search("not", "", "本地"), "2026-12-01 00:00", "2026-12-31 23:59"),
                   {},
                   {"1"},
                   {},
                   kAllWords}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
