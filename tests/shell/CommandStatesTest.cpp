/*
 * Table-driven checks of pure functions in shell. CommandStatesFor turns a CommandFacts snapshot
 * of the tree and list selection into optional enable states for each control. SaveStateFor and
 * RecordCountFor read a status column of a StringGrid. RowCounterText formats the counter, and
 * IconKeyFor picks an icon key. Each states case names its expected controls through member
 * pointers, and controls it does not name are held only by the invariants in the test body. kept
 * is the empty optional, expected where the rule gives a control no value.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/StringGrid.h"
#include "shell/CommandStates.h"

using shell::CommandFacts;
using shell::CommandStates;

namespace {

using State = std::optional<bool> CommandStates::*;
constexpr std::optional<bool> on = true;
constexpr std::optional<bool> off = false;
constexpr std::optional<bool> kept = std::nullopt;

struct Expected {
    const char* control;
    State state;
    std::optional<bool> value;
};
// Stringizes the control for failure messages and takes its member pointer. A misspelled control
// therefore fails to compile.
#define EXPECT_STATE(control, value)             \
    Expected {                                   \
#control, &CommandStates::control, value \
    }

struct StatesCase {
    const char* name;
    CommandFacts facts;
    std::vector<Expected> expected;
};

void PrintTo(const StatesCase& c, std::ostream* os) {
    *os << c.name;
}

// These are facts for a tree root. rowText "7" stands for a non-empty first list row and recording
// " " for a blank recording cell. clipboardRows is 3, yet rootCommon still expects paste off, so a
// root ignores the clipboard.
CommandFacts root(const char* text, const char* rowText = "7", const char* recording = " ") {
    CommandFacts f;
    f.nodeText = QString::fromUtf8(text);
    f.rowText = QString::fromUtf8(rowText);
    f.recordingCell = QString::fromUtf8(recording);
    f.clipboardRows = 3;
    return f;
}

// This builds on root, so the node text is "分组". parentText names the category the node sits
// under, and the clipboard starts empty.
CommandFacts node(const char* parent, int level, const char* rowText = "7",
                  const char* recording = " ") {
    CommandFacts f = root("分组", rowText, recording);
    f.parentText = QString::fromUtf8(parent);
    f.level = level;
    f.clipboardRows = 0;
    return f;
}

// rowCount includes the header row. For example, row 2 of 4 has data rows above and below it, so
// the list's up and down commands are both on.
CommandFacts with(CommandFacts f, int row, int rowCount, bool first, bool next, int clipboard = 0,
                  int depthLimit = 6) {
    f.row = row;
    f.rowCount = rowCount;
    f.firstSibling = first;
    f.hasNextSibling = next;
    f.clipboardRows = clipboard;
    f.depthLimit = depthLimit;
    return f;
}

// At a root every node command but New is off, and so is every list command
// that edits rows.
std::vector<Expected> rootCommon(std::initializer_list<Expected> more) {
    std::vector<Expected> all = {
        EXPECT_STATE(tlbTreeRemoveSub, off),  EXPECT_STATE(tlbTreeModifySub, off),
        EXPECT_STATE(tlbTreeUpSub, off),      EXPECT_STATE(tlbTreeDownSub, off),
        EXPECT_STATE(pmiTreeRemoveSub, off),  EXPECT_STATE(pmiTreeEdit, off),
        EXPECT_STATE(pmiListCopyRecord, off), EXPECT_STATE(pmiListPasteRecord, off),
        EXPECT_STATE(pmiListAddRecord, off),  EXPECT_STATE(tlbEditAddRecord, off),
        EXPECT_STATE(tlbEditUpRecord, off),   EXPECT_STATE(tlbEditDownRecord, off)};
    all.insert(all.end(), more);
    return all;
}

class CommandStatesRule : public ::testing::TestWithParam<StatesCase> {};

TEST_P(CommandStatesRule, EnablesExactlyWhatTheSelectionAllows) {
    const CommandStates states = shell::CommandStatesFor(GetParam().facts);
    // states.*e.state reads the member the entry names, and the control's name is streamed so a
    // failure says which one.
    for (const Expected& e : GetParam().expected) EXPECT_EQ(states.*e.state, e.value) << e.control;
    // Save waits for an edit; play, its button and save-as go together, and
    // so do the list menu's delete and the tool bar's.
    EXPECT_EQ(states.tlbEditSave, off);
    // These are asserted for every case, including controls no entry lists.
    EXPECT_EQ(states.pmiListDeleteRecord, states.tlbEditDeleteRecord);
    ASSERT_TRUE(states.pmiListPlayRecord.has_value());
    EXPECT_EQ(states.tlbPlayRecordbtn, states.pmiListPlayRecord);
    EXPECT_EQ(states.tlbEditSaveAsBtn, states.pmiListPlayRecord);
}

// Roots differ in New and in the delete, clean and play commands. On the call record root, play
// follows the recording cell ("有" on, "无" off). An empty rowText turns delete off but leaves clean
// on.
INSTANTIATE_TEST_SUITE_P(
    Roots, CommandStatesRule,
    ::testing::Values(
        StatesCase{"CardRoot", root("名片管理"),
                   rootCommon({EXPECT_STATE(tlbTreeNewSub, on), EXPECT_STATE(pmiTreeNewSub, on),
                               EXPECT_STATE(tlbEditDeleteRecord, off),
                               EXPECT_STATE(tlbEditCleanRecord, off),
                               EXPECT_STATE(pmiListPlayRecord, off)})},
        StatesCase{"LocalInformationRoot", root("本地资讯"),
                   rootCommon({EXPECT_STATE(tlbTreeNewSub, on), EXPECT_STATE(pmiTreeNewSub, on),
                               EXPECT_STATE(tlbEditDeleteRecord, off),
                               EXPECT_STATE(tlbEditCleanRecord, off),
                               EXPECT_STATE(pmiListPlayRecord, off)})},
        StatesCase{"DirectoryRoot", root("内部通讯"),
                   rootCommon({EXPECT_STATE(tlbTreeNewSub, on), EXPECT_STATE(pmiTreeNewSub, on),
                               EXPECT_STATE(tlbEditDeleteRecord, off),
                               EXPECT_STATE(pmiListPlayRecord, off)})},
        StatesCase{
            "CallRecordRootWithRecording", root("通话记录", "12", "有"),
            rootCommon({EXPECT_STATE(tlbTreeNewSub, off), EXPECT_STATE(pmiTreeNewSub, off),
                        EXPECT_STATE(tlbEditDeleteRecord, on), EXPECT_STATE(tlbEditCleanRecord, on),
                        EXPECT_STATE(pmiListPlayRecord, on)})},
        StatesCase{"CallRecordRootWithoutRecording", root("通话记录", "12", "无"),
                   rootCommon({EXPECT_STATE(tlbEditDeleteRecord, on),
                               EXPECT_STATE(pmiListPlayRecord, off)})},
        StatesCase{"CallRecordRootEmptyList", root("通话记录", "", " "),
                   rootCommon({EXPECT_STATE(tlbEditDeleteRecord, off),
                               EXPECT_STATE(tlbEditCleanRecord, on),
                               EXPECT_STATE(pmiListPlayRecord, off)})},
        StatesCase{
            "RecordingRootWithRow", root("通话录音管理", "3"),
            rootCommon({EXPECT_STATE(tlbTreeNewSub, off), EXPECT_STATE(tlbEditDeleteRecord, on),
                        EXPECT_STATE(pmiListPlayRecord, on)})},
        StatesCase{"RecordingRootEmptyList", root("通话录音管理", ""),
                   rootCommon({EXPECT_STATE(tlbEditDeleteRecord, off),
                               EXPECT_STATE(pmiListPlayRecord, off)})},
        StatesCase{
            "LocalRecordingRootWithRow", root("本地录音管理", "3"),
            rootCommon({EXPECT_STATE(pmiTreeNewSub, off), EXPECT_STATE(tlbEditCleanRecord, on),
                        EXPECT_STATE(pmiListPlayRecord, on)})}),
    [](const ::testing::TestParamInfo<StatesCase>& info) { return std::string(info.param.name); });

// Depth allows New while level < depthLimit: level 5 is on and level 6 is off with the default
// limit of 6. With a limit of 3, level 3 turns only the tool button off. Row 1 of 2 is the only
// data row, so up and down are off. Not being the first sibling enables UpSub, and having no next
// sibling disables DownSub.
INSTANTIATE_TEST_SUITE_P(
    Nodes, CommandStatesRule,
    ::testing::Values(
        StatesCase{"FirstCardGroupOnSecondRow",
                   with(node("名片管理", 1), 2, 4, true, true),
                   {EXPECT_STATE(pmiTreeEdit, on), EXPECT_STATE(tlbEditCleanRecord, off),
                    EXPECT_STATE(tlbEditAddRecord, on), EXPECT_STATE(pmiListAddRecord, on),
                    EXPECT_STATE(tlbEditUpRecord, on), EXPECT_STATE(tlbEditDownRecord, on),
                    EXPECT_STATE(pmiListCopyRecord, on), EXPECT_STATE(pmiListPasteRecord, off),
                    EXPECT_STATE(tlbTreeNewSub, off), EXPECT_STATE(pmiTreeNewSub, off),
                    EXPECT_STATE(tlbTreeRemoveSub, on), EXPECT_STATE(tlbTreeModifySub, on),
                    EXPECT_STATE(pmiTreeRemoveSub, on), EXPECT_STATE(tlbTreeUpSub, off),
                    EXPECT_STATE(tlbTreeDownSub, on), EXPECT_STATE(tlbEditDeleteRecord, on),
                    EXPECT_STATE(pmiListDeleteRecord, on), EXPECT_STATE(pmiListPlayRecord, off)}},
        StatesCase{"LastNestedGroupOnOnlyRowWithClipboard",
                   with(node("客户", 2), 1, 2, false, false, 2),
                   {EXPECT_STATE(tlbEditUpRecord, off), EXPECT_STATE(tlbEditDownRecord, off),
                    EXPECT_STATE(pmiListPasteRecord, on), EXPECT_STATE(tlbTreeNewSub, on),
                    EXPECT_STATE(pmiTreeNewSub, on), EXPECT_STATE(tlbTreeUpSub, on),
                    EXPECT_STATE(tlbTreeDownSub, off)}},
        StatesCase{"FirstCategoryOnFirstRow",
                   with(node("本地资讯", 1), 1, 3, true, true),
                   {EXPECT_STATE(pmiTreeEdit, on), EXPECT_STATE(tlbEditCleanRecord, off),
                    EXPECT_STATE(tlbEditAddRecord, on), EXPECT_STATE(pmiListAddRecord, on),
                    EXPECT_STATE(tlbEditUpRecord, off), EXPECT_STATE(tlbEditDownRecord, on),
                    EXPECT_STATE(pmiListCopyRecord, on), EXPECT_STATE(tlbTreeRemoveSub, on),
                    EXPECT_STATE(tlbTreeModifySub, on), EXPECT_STATE(tlbTreeUpSub, off),
                    EXPECT_STATE(tlbTreeDownSub, on), EXPECT_STATE(tlbEditDeleteRecord, on),
                    EXPECT_STATE(pmiListPlayRecord, off)}},
        StatesCase{"LastRowOfAList",
                   with(node("内部通讯", 1), 3, 4, true, false),
                   {EXPECT_STATE(tlbEditUpRecord, on), EXPECT_STATE(tlbEditDownRecord, off),
                    EXPECT_STATE(tlbTreeNewSub, on), EXPECT_STATE(pmiTreeNewSub, on)}},
        StatesCase{"EmptyCardList",
                   with(node("名片管理", 1, ""), 1, 2, true, false),
                   {EXPECT_STATE(pmiListCopyRecord, off), EXPECT_STATE(tlbEditDeleteRecord, off),
                    EXPECT_STATE(pmiListDeleteRecord, off), EXPECT_STATE(tlbEditAddRecord, on)}},
        StatesCase{"DepartmentAtLevelFive",
                   with(node("研发部", 5), 1, 2, true, false),
                   {EXPECT_STATE(tlbTreeNewSub, on), EXPECT_STATE(pmiTreeNewSub, on)}},
        StatesCase{"DepartmentAtLevelSix",
                   with(node("研发部", 6), 1, 2, true, false),
                   {EXPECT_STATE(tlbTreeNewSub, off), EXPECT_STATE(pmiTreeNewSub, off)}},
        StatesCase{"DepthLimitOnlyBindsTheToolButton",
                   with(node("研发部", 3), 1, 2, true, false, 0, 3),
                   {EXPECT_STATE(tlbTreeNewSub, off), EXPECT_STATE(pmiTreeNewSub, on)}},
        StatesCase{"CallCategoryWithRecording",
                   with(node("通话记录", 1, "5", "有"), 1, 3, true, true),
                   // The categories are fixed: no group command acts on them.
                   {EXPECT_STATE(pmiTreeEdit, off), EXPECT_STATE(pmiListPlayRecord, on),
                    EXPECT_STATE(tlbEditAddRecord, off), EXPECT_STATE(pmiListAddRecord, off),
                    EXPECT_STATE(tlbEditUpRecord, off), EXPECT_STATE(tlbEditDownRecord, off),
                    EXPECT_STATE(pmiListCopyRecord, kept), EXPECT_STATE(pmiListPasteRecord, kept),
                    EXPECT_STATE(tlbTreeNewSub, kept), EXPECT_STATE(tlbTreeRemoveSub, off),
                    EXPECT_STATE(pmiTreeRemoveSub, off), EXPECT_STATE(tlbTreeModifySub, off),
                    EXPECT_STATE(tlbTreeUpSub, off), EXPECT_STATE(tlbTreeDownSub, off),
                    EXPECT_STATE(tlbEditDeleteRecord, on), EXPECT_STATE(pmiListDeleteRecord, on)}},
        StatesCase{"CallCategoryWithoutRecording",
                   with(node("通话记录", 1, "5", " "), 1, 3, true, true),
                   {EXPECT_STATE(pmiListPlayRecord, off)}},
        StatesCase{"RecordingCategoryPlaysAnyRow",
                   with(node("通话录音管理", 1, "5", " "), 1, 3, true, true),
                   {EXPECT_STATE(pmiListPlayRecord, on), EXPECT_STATE(tlbEditAddRecord, off)}},
        StatesCase{"RecordingCategoryEmptyList",
                   with(node("通话录音管理", 1, ""), 1, 2, true, true),
                   {EXPECT_STATE(pmiListPlayRecord, off), EXPECT_STATE(tlbEditDeleteRecord, off)}}),
    [](const ::testing::TestParamInfo<StatesCase>& info) { return std::string(info.param.name); });

// A list of the given status cells under a header, status in column 2.
std::unique_ptr<platform::StringGrid> listWithStatus(const QStringList& statuses) {
    // StringGrid takes columns then rows. Row 0 is the header, and status texts fill column 2 from
    // row 1.
    auto grid = std::make_unique<platform::StringGrid>(3, int(statuses.size()) + 1);
    grid->setRowTexts(0, {"名称", "标识", "状态"});
    for (int i = 0; i < statuses.size(); ++i)
        grid->setRowTexts(i + 1, {"x", QString::number(i), statuses[i]});
    return grid;
}

struct SaveCase {
    const char* name;
    QStringList statuses;
    int column;
    std::optional<bool> pending;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveStateRule : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveStateRule, FollowsTheChangedBit) {
    const auto grid = listWithStatus(GetParam().statuses);
    // The status reads as a hex digit whose 2 bit marks a change. 0, 4 and 8 clear it, and 2 sets
    // it. E is 1110 and sets it, C is 1100 and does not, and lower-case a is 1010 and sets it.
    // Empty, blank or non-hex cells count as unchanged. Column -1 yields no value.
    EXPECT_EQ(shell::SaveStateFor(*grid, GetParam().column), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SaveStateRule,
    ::testing::Values(SaveCase{"NoStatusColumn", {"2"}, -1, std::nullopt},
                      SaveCase{"NothingChanged", {"0", "4", "8"}, 2, false},
                      SaveCase{"OneChangedRow", {"0", "2", "4"}, 2, true},
                      SaveCase{"PastedRow", {"E"}, 2, true},
                      SaveCase{"NewGroupNotEdited", {"C"}, 2, false},
                      SaveCase{"LowerCaseDigit", {"a"}, 2, true},
                      SaveCase{"EmptyAndUnknownCells", {"", "x", " "}, 2, false}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(RecordCount, OneRowWithBlankStatusIsTheEmptyList) {
    // A single row with a blank status stands for the empty list and counts 0. Blank statuses
    // among several rows still count, so 3 rows give 3.
    EXPECT_EQ(shell::RecordCountFor(*listWithStatus({" "}), 2), 0);
    EXPECT_EQ(shell::RecordCountFor(*listWithStatus({"0"}), 2), 1);
    EXPECT_EQ(shell::RecordCountFor(*listWithStatus({" ", " ", "0"}), 2), 3);
    EXPECT_EQ(shell::RecordCountFor(*listWithStatus({"0"}), -1), std::nullopt);
}

TEST(RowCounter, CountsRowsSelectionAndPosition) {
    // The grid has 3 columns and 10 rows. Rows 1 to 9 hold data under row 0.
    platform::StringGrid grid(3, 10);
    for (int row = 1; row < 10; ++row) grid.setRowTexts(row, {QString::number(row), "张三"});
    // The position is the current row, the one the editor shows.
    grid.setSelection(3, 5, 3);
    EXPECT_EQ(shell::RowCounterText(grid), QStringLiteral("共9条 已选3 条  第3 条"));
    grid.setRow(9);
    // Moving the current row to 9 collapses the selection to that one row.
    EXPECT_EQ(shell::RowCounterText(grid), QStringLiteral("共9条 已选1 条  第9 条"));
}

TEST(RowCounter, EmptyListShowsNoughts) {
    // A single row whose second column is empty is the empty-list placeholder. Its text uses the
    // noughts form, whose spacing differs from the non-empty form.
    platform::StringGrid grid(3, 2);
    grid.setRowTexts(1, {"1", ""});
    grid.setRow(1);
    EXPECT_EQ(shell::RowCounterText(grid), QStringLiteral("共0条  已选0条  第0条"));
}

TEST(IconKey, DigitsStandAnythingElseIsNought) {
    EXPECT_EQ(shell::IconKeyFor(QLatin1Char('7')), QLatin1Char('7'));
    EXPECT_EQ(shell::IconKeyFor(QLatin1Char('0')), QLatin1Char('0'));
    EXPECT_EQ(shell::IconKeyFor(QLatin1Char('9')), QLatin1Char('9'));
    EXPECT_EQ(shell::IconKeyFor(QLatin1Char('a')), QLatin1Char('0'));
    // Only ASCII digits pass through. A Chinese numeral falls back to '0' like any other
    // character.
    EXPECT_EQ(shell::IconKeyFor(QChar(u'七')), QLatin1Char('0'));
}

}  // namespace
