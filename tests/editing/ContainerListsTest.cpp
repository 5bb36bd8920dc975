// The plain parts of the container list saves: the save dispatch, the name
// rules and the rewriting of list lines in tree order.
#include <gtest/gtest.h>

#include <QTreeWidgetItem>
#include <memory>

#include "database/CommaText.h"
#include "editing/ContainerLists.h"
#include "editing/SaveDispatch.h"
#include "platform/StringGrid.h"

namespace {

// Turns a case name into the std::string that gtest needs for test names.
std::string nameOf(const char* text) {
    return text;
}

// ---------------------------------------------------------------- dispatch

struct DispatchCase {
    const char* name;
    QString root;
    int level;
    // The save expected for this root text at this tree level.
    SaveTarget target;
};
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(SaveDispatch, PicksTheSaveOfTheListShown) {
    EXPECT_EQ(SaveTargetFor(GetParam().root, GetParam().level), GetParam().target);
}

// Root texts must match exactly, so a trailing blank gives None. Card and resource roots save the
// group list at level 0 and the contents below it. The directory root saves departments at level 0
// and staff below. The three record roots pick the same save at every level.
INSTANTIATE_TEST_SUITE_P(
    Roots, SaveDispatch,
    ::testing::Values(
        DispatchCase{"CardRoot", "名片管理", 0, SaveTarget::CardGroupList},
        DispatchCase{"CardGroup", "名片管理", 1, SaveTarget::CardGroup},
        DispatchCase{"NestedCardGroup", "名片管理", 2, SaveTarget::CardGroup},
        DispatchCase{"DirectoryRoot", "内部通讯", 0, SaveTarget::DepartmentList},
        DispatchCase{"Department", "内部通讯", 1, SaveTarget::StaffList},
        DispatchCase{"SubDepartment", "内部通讯", 2, SaveTarget::StaffList},
        DispatchCase{"ResourceRoot", "本地资讯", 0, SaveTarget::ResGroupList},
        DispatchCase{"Category", "本地资讯", 1, SaveTarget::LocalResources},
        DispatchCase{"NestedCategory", "本地资讯", 2, SaveTarget::LocalResources},
        DispatchCase{"RecordingRoot", "通话录音管理", 0, SaveTarget::CallRecordingNote},
        DispatchCase{"RecordingKind", "通话录音管理", 1, SaveTarget::CallRecordingNote},
        DispatchCase{"RecordingDeep", "通话录音管理", 2, SaveTarget::CallRecordingNote},
        DispatchCase{"CallRoot", "通话记录", 0, SaveTarget::CallRecords},
        DispatchCase{"CallKind", "通话记录", 1, SaveTarget::CallRecords},
        DispatchCase{"CallDeep", "通话记录", 2, SaveTarget::CallRecords},
        DispatchCase{"LocalRecordingRoot", "本地录音管理", 0, SaveTarget::LocalRecordingTitle},
        DispatchCase{"LocalRecordingBelow", "本地录音管理", 1, SaveTarget::LocalRecordingTitle},
        DispatchCase{"LocalRecordingDeep", "本地录音管理", 2, SaveTarget::LocalRecordingTitle},
        DispatchCase{"UnknownRoot", "使领馆", 0, SaveTarget::None},
        DispatchCase{"UnknownBelow", "部外", 1, SaveTarget::None},
        DispatchCase{"RootWithBlank", "名片管理 ", 1, SaveTarget::None}),
    [](const auto& info) { return nameOf(info.param.name); });

// Only the two card-view targets count; call records, call recording notes and None do not.
TEST(SaveDispatchViews, OnlyCardViewSavesRefreshTheSaveState) {
    EXPECT_TRUE(IsCardViewTarget(SaveTarget::CardGroup));
    EXPECT_TRUE(IsCardViewTarget(SaveTarget::ResGroupList));
    EXPECT_FALSE(IsCardViewTarget(SaveTarget::CallRecords));
    EXPECT_FALSE(IsCardViewTarget(SaveTarget::CallRecordingNote));
    EXPECT_FALSE(IsCardViewTarget(SaveTarget::None));
}

// ---------------------------------------------------------------- name rules

void fillNames(platform::StringGrid& grid, const QStringList& names) {
    // Row 0 is the header; names fill column 0 from row 1, with ids 1, 2, 3 in column 1.
    grid.setColCount(2);
    grid.setRowCount(static_cast<int>(names.size()) + 1);
    grid.setRowTexts(0, {"分组名称", "分组标识"});
    for (int i = 0; i < names.size(); ++i)
        grid.setRowTexts(i + 1, {names[i], QString::number(i + 1)});
}

struct NamesCase {
    const char* name;
    QStringList names;
    EmptyNameForm form;
    // Messages expected for the refused rows, in row order.
    QStringList messages;
};
void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.name;
}

class UniqueNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(UniqueNames, GiveTheMessagesOfTheRefusedRows) {
    platform::StringGrid grid;
    fillNames(grid, GetParam().names);
    // Names are read from column 0, and the header text appears in the messages.
    EXPECT_EQ(CheckUniqueNames(grid, 0, QStringLiteral("分组名称"), GetParam().form),
              GetParam().messages);
}

// Names compare trimmed: ' 甲' and '甲 ' clash, and the message quotes the first as written. Three
// equal names give two messages. A blank-only name ends the check with its own message, so the
// later repeat of 甲 is not reported. The Illegal form calls an empty name illegal instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueNames,
    ::testing::Values(NamesCase{"AllDifferent", {"甲", "乙", "丙"}, EmptyNameForm::NotEmpty, {}},
                      NamesCase{"FirstAndThirdEqual",
                                {" 甲", "乙", "甲 "},
                                EmptyNameForm::NotEmpty,
                                {"分组名称: \" 甲\" 重复！"}},
                      NamesCase{"ThreeEqual",
                                {"甲", "甲", "甲"},
                                EmptyNameForm::NotEmpty,
                                {"分组名称: \"甲\" 重复！", "分组名称: \"甲\" 重复！"}},
                      NamesCase{"BlanksOnlyEndTheCheck",
                                {"甲", "  ", "甲"},
                                EmptyNameForm::NotEmpty,
                                {"分组名称：\"  \" 不能为空！"}},
                      NamesCase{"CategoryEmptyIsIllegal",
                                {"", "乙"},
                                EmptyNameForm::Illegal,
                                {"分组名称: \"\" 非法！"}}),
    [](const auto& info) { return nameOf(info.param.name); });

// Two twin trees below one root each: shape texts are ids, view texts names.
class DepartmentTrees : public ::testing::Test {
protected:
    // 1 总部 { 2 财务, 3 人事 }, 4 分部 { 5 财务 }
    void SetUp() override {
        add(shape.get(), view.get(), "1", "总部");
        add(shape->child(0), view->child(0), "2", "财务");
        add(shape->child(0), view->child(0), "3", "人事");
        add(shape.get(), view.get(), "4", "分部");
        add(shape->child(1), view->child(1), "5", "财务");
    }
    // Each item is created under a parent that takes ownership of it, so the unique_ptr roots free
    // both whole trees; adding to both trees in step keeps twins at the same positions.
    static void add(QTreeWidgetItem* shapeParent, QTreeWidgetItem* viewParent, const QString& id,
                    const QString& name) {
        new QTreeWidgetItem(shapeParent, {id});
        new QTreeWidgetItem(viewParent, {name});
    }
    QStringList check(const QString& id, const QString& name) const {
        platform::StringGrid grid;
        grid.setColCount(2);
        grid.setRowCount(2);
        grid.setRowTexts(0, {"部门名称", "标识"});
        grid.setRowTexts(1, {name, id});
        // One data row: the name in column 0 and the id in column 1, passed as the column numbers
        // 0 and 1.
        return CheckDepartmentNames(grid, 0, 1, QStringLiteral("部门名称"), shape.get(),
                                    view.get());
    }
    // Shape and view roots share one text; shape children carry ids, view children carry names.
    std::unique_ptr<QTreeWidgetItem> shape =
        std::make_unique<QTreeWidgetItem>(QStringList{"内部通讯"});
    std::unique_ptr<QTreeWidgetItem> view =
        std::make_unique<QTreeWidgetItem>(QStringList{"内部通讯"});
};

TEST_F(DepartmentTrees, SiblingNamesAreRefusedOthersAccepted) {
    struct Case {
        const char* what;
        QString id;
        QString name;
        QStringList messages;
    };
    // A padded sibling name is refused. The same name under another parent, a row keeping its own
    // name and an id with no node are accepted. Top departments are compared with each other.
    const Case cases[] = {
        {"a sibling's name", "3", " 财务 ", {"部门名重复！存在同级部门\"财务\"。"}},
        {"the same name under another parent", "5", "人事", {}},
        {"its own name again", "2", "财务", {}},
        {"a row without a node", "9", "总部", {}},
        {"a top department named like another",
         "4",
         "总部",
         {"部门名重复！存在同级部门\"总部\"。"}},
        {"an empty name", "2", " ", {"部门名称：\" \" 不能为空！"}},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.id, c.name), c.messages) << c.what;
}

TEST_F(DepartmentTrees, NodesAreFoundDepthFirstAndTheirTwinsByPosition) {
    // true walks every node depth first; false gives only the root's direct children.
    EXPECT_EQ(IdsBelow(shape.get(), true), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(IdsBelow(shape.get(), false), (QStringList{"1", "4"}));
    QTreeWidgetItem* node = FindIdBelow(shape.get(), "5");
    ASSERT_NE(node, nullptr);
    // The twin is found by position, so node 5 maps to the view's 财务 under 分部.
    EXPECT_EQ(TwinOf(node, shape.get(), view.get())->text(0), QStringLiteral("财务"));
    // FindChildId looks only at direct children, and 5 is a grandchild.
    EXPECT_EQ(FindChildId(shape.get(), "5"), nullptr);
    EXPECT_EQ(FindChildId(shape.get(), "4"), shape->child(1));
}

// ---------------------------------------------------------------- renumbering

const QString kHeader = QStringLiteral("分组名称,分组标识,分组层次,序号,状态");

TEST(RenumberListLines, GroupsFollowTheTreeAndNestedLinesMoveWithTheirParent) {
    const QStringList file = {kHeader, "A,1,0,0,0", "B,2,0,1,0", "B1,3,1,0,4", "C,5,0,2,0"};
    RenumberedList out;
    // Tree order is 2, 1, 5: B takes order 0, its nested B1 follows it unchanged, A takes 1 and C
    // takes 2. matched holds the split fields of the three listed lines.
    ASSERT_TRUE(RenumberListLines(file, "分组标识", "序号", {"2", "1", "5"}, true, out));
    EXPECT_EQ(out.lines,
              (QStringList{kHeader, "B,2,0,0,0", "B1,3,1,0,4", "A,1,0,1,0", "C,5,0,2,0"}));
    ASSERT_EQ(out.matched.size(), 3);
    EXPECT_EQ(out.matched[0], (QStringList{"B", "2", "0", "0", "0"}));
    EXPECT_EQ(out.matched[2], (QStringList{"C", "5", "0", "2", "0"}));
}

TEST(RenumberListLines, WithoutFollowersUnmatchedLinesAreLeftOut) {
    const QStringList file = {kHeader, "A,1,0,7,0", "gone,9,0,8,0", "B,2,0,9,0", "B again,2,0,3,0"};
    RenumberedList out;
    // With followers off, 'gone', whose id 9 is not listed, is left out, and so is the second line
    // with id 2; only the first B is renumbered.
    ASSERT_TRUE(RenumberListLines(file, "分组标识", "序号", {"2", "1"}, false, out));
    EXPECT_EQ(out.lines, (QStringList{kHeader, "B,2,0,0,0", "A,1,0,1,0"}));
}

TEST(RenumberListLines, DamagedFilesAreNotRewritten) {
    RenumberedList out;
    out.lines = QStringList{"untouched"};
    // An empty file, a header without the order column and a header without the id column all
    // fail, and each leaves out.lines as it was.
    EXPECT_FALSE(RenumberListLines({}, "分组标识", "序号", {"1"}, true, out));
    EXPECT_FALSE(
        RenumberListLines({"分组名称,分组标识", "A,1"}, "分组标识", "序号", {"1"}, true, out));
    EXPECT_FALSE(RenumberListLines({"分组名称,序号", "A,1"}, "分组标识", "序号", {"1"}, true, out));
    EXPECT_EQ(out.lines, QStringList{"untouched"});
}

}  // namespace
