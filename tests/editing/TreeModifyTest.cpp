// Modify on a tree node: the list of its root with the node's row current
// and the editor on the name.
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include "TreeCommandsFixture.h"

namespace {

// Seeds a three-level department directory and drives Modify on it through the menu entry, the
// tool button or a double click.
class ModifyContainer : public TreeCommands {
protected:
    // 总部 > 研发 > 软件, each with one staff member.
    void seedDirectory() const {
        // Each department names the one before it as its parent and sits one level deeper;
        // addTopDepartment passes 65535 as the parent of a top department.
        addTopDepartment(1, "总部");
        addDepartment(2, 1, 1, "研发");
        addDepartment(3, 2, 2, "软件");
        // Staff 11, 12 and 13 go one into each department, so 研发 (id 2) holds staff 12.
        for (int id = 1; id <= 3; ++id) addStaff(10 + id, id);
    }
    // Finds a caption's column among the captions that ListCaptions builds from the department
    // labels.
    int departmentColumn(const QString& caption) const {
        return IndexOfLabel(ListCaptions(ParamL->DepartmentLabel), caption);
    }
    // A typed staff name pending in 研发's list when Modify is asked for.
    void modifyWithPendingStaffEdit(int answer) {
        seedDirectory();
        main_->LoadCardTree();
        select("研发");
        // Row 1 of 研发's list is its staff member, below the caption row. Typing there marks the
        // row modified, so Modify has to ask about saving first.
        typeIntoList(0, 1, "改名");
        // The answer is queued before the trigger because the save question comes up during it.
        messages.answer(answer);
        trigger(main_->pmiTreeEdit);
    }
    void doubleClick(const QString& name) const {
        select(name);
        QTreeWidget* tree = main_->tvTree;
        const QRect place = tree->visualItemRect(tree->currentItem());
        // Press and release on the item's centre come before the double click, so the view gets a
        // full click sequence.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, place.center());
    }
};

TEST_F(ModifyContainer, ADepartmentThreeLevelsDeepIsEditedInTheDepartmentList) {
    seedDirectory();
    main_->LoadCardTree();
    // Modify hands the focus to the editor, which is checked below, and focus only takes hold in
    // an active window.
    QApplication::setActiveWindow(main_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    select("软件");
    click(main_->tlbTreeModifySub);

    // Modify on 软件 switches to its root's list, and the shape list follows that selection.
    EXPECT_EQ(selectedName(), "内部通讯");
    EXPECT_EQ(shapeIndex(), selectedIndex());
    const int row = list().row();
    EXPECT_EQ(list().cell(departmentColumn(ParamL->DepartmentLabel.DepId), row), "3");
    EXPECT_EQ(list().cell(departmentColumn(ParamL->DepartmentLabel.DepName), row), "软件");
    // The caption row plus all three departments, even though 软件 is three levels deep.
    EXPECT_EQ(list().rowCount(), 4);  // the whole department list
    // The editor's first row shows the node's name and is current, ready for typing.
    EXPECT_EQ(editor().cell(1, 0), "软件");
    EXPECT_EQ(editor().row(), 0);
    EXPECT_TRUE(main_->sgEdit->gridModel()->isEditable());
    EXPECT_TRUE(main_->sgEdit->hasFocus());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// 甲 and 乙 become rows 1 and 2 under the caption row, so 乙 is expected at row 2.
TEST_F(ModifyContainer, ACardGroupByDoubleClick) {
    addGroup(1, "0", "甲");
    addGroup(2, "0", "乙");
    main_->LoadCardTree();
    doubleClick("乙");
    EXPECT_EQ(selectedName(), "名片管理");
    EXPECT_EQ(list().row(), 2);
    EXPECT_EQ(TrimmedField(list().cell(0, 2)), "乙");
    EXPECT_EQ(editor().cell(1, 0), "乙");
}

// The record tree needs no seeding; the test double-clicks its 已接电话 node and expects the 通话记录
// list.
TEST_F(ModifyContainer, ARecordNodeShowsItsRootsList) {
    main_->LoadRecordTree();
    doubleClick("已接电话");
    EXPECT_EQ(selectedName(), "通话记录");
    EXPECT_EQ(shapeIndex(), selectedIndex());
    EXPECT_EQ(list().rowTexts(0).join(','),
              "序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件");
    // The editor took the focus; entering it on a list without a status
    // column switches in-place editing off until a click starts it.
    EXPECT_TRUE(main_->sgEdit->hasFocus());
    EXPECT_FALSE(main_->sgEdit->gridModel()->isEditable());
}

// No drops the typed name. The tree stays on 研发, whose shape row reads id 2, and nothing is left
// to save.
TEST_F(ModifyContainer, NoToPendingStaffEditsStopsOnTheDepartment) {
    modifyWithPendingStaffEdit(platform::IDNO);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "内部名片已经修改，要保存吗？");
    EXPECT_EQ(selectedName(), "研发");
    EXPECT_EQ(main_->tvShape->currentItem()->text(0), "2");
    // The staff list stays shown, without the dropped edit.
    EXPECT_EQ(list().cell(0, 1), "员工12");
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
}

// Yes stores the typed name for staff 12 before Modify goes on to 内部通讯 with 研发 in the editor.
TEST_F(ModifyContainer, YesToPendingStaffEditsSavesThemAndGoesOn) {
    modifyWithPendingStaffEdit(platform::IDYES);
    EXPECT_EQ(db("SELECT SC_Name FROM Staff WHERE SC_Id = 12"), QStringList{"改名"});
    EXPECT_EQ(selectedName(), "内部通讯");
    EXPECT_EQ(editor().cell(1, 0), "研发");
}

}  // namespace

namespace {

// Renaming through Modify: the name typed into the container's row is
// stored by Save and shown in the tree.
struct RenameCase {
    const char* name;
    QStringList seed;  // one container named 旧
    // Returns the stored name of the single seeded container.
    const char* nameQuery;
};

// Names each parameter by its kind in gtest's output.
void PrintTo(const RenameCase& c, std::ostream* out) {
    *out << c.name;
}

class RenameContainer : public TreeCommands, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameContainer, ModifyThenSaveRenamesTheNodeAndTheRow) {
    for (const QString& statement : GetParam().seed) seed(statement);
    main_->LoadCardTree();
    select("旧");
    click(main_->tlbTreeModifySub);
    // Modify made the container's row current, so the new name goes into that row.
    typeIntoList(0, list().row(), "新");
    click(main_->tlbEditSave);
    EXPECT_EQ(db(GetParam().nameQuery), QStringList{"新"});
    // Exactly one tree line shows 新 afterwards, and none still shows 旧.
    EXPECT_EQ(trees().filter("新").size(), 1);
    EXPECT_TRUE(trees().filter("旧").isEmpty());
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
}

// Instance names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RenameContainer,
    ::testing::Values(RenameCase{"CardGroup",
                                 {"INSERT INTO GrpCard VALUES (1, 0, '旧', 0, 0)"},
                                 "SELECT Grp_Name FROM GrpCard"},
                      RenameCase{"Department",
                                 {"INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, "
                                  "Dep_Order, Dep_Status) VALUES (1, 65535, 0, '旧', 0, 0)"},
                                 "SELECT Dep_Name FROM Department"},
                      RenameCase{"Category",
                                 {"INSERT INTO GrpResource VALUES (1, '旧', 0, 0, 0)"},
                                 "SELECT RGrp_Name FROM GrpResource"}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// New adds a card group row. After Save it is stored with id 0 and shown at index 1 of the tree
// lines as -朋友/0.
TEST_F(TreeCommands, ANewCardGroupKeepsTheNameTypedForIt) {
    main_->LoadCardTree();
    click(main_->tlbTreeNewSub);
    typeIntoList(0, list().row(), "朋友");
    // Column 4 of the new row still reads E after the name is typed.
    EXPECT_EQ(list().cell(4, list().row()), "E");
    click(main_->tlbEditSave);
    EXPECT_EQ(db("SELECT Grp_Id, Grp_Name FROM GrpCard"), QStringList{"0|朋友"});
    EXPECT_EQ(trees().value(1), "-朋友/0");
}

}  // namespace
