// Removing card groups, departments and categories from the tree.
#include <QTreeWidget>

#include "TreeCommandsFixture.h"
#include "core/GroupIndex.h"

namespace {

class RemoveContainer : public TreeCommands {
protected:
    // 总部 with 研发 (and 软件 below it) and 市场, then 分部; one staff
    // member in each, so each has its member file.
    void seedDirectory() const {
        addTopDepartment(1, "总部");
        addDepartment(2, 1, 1, "研发");
        addDepartment(3, 2, 2, "软件");
        addDepartment(4, 1, 1, "市场");
        addTopDepartment(5, "分部");
        // Staff ids are 10 plus the department id, so staff 15 belongs to 分部, the only department
        // left after the full removal below.
        for (int id = 1; id <= 5; ++id) addStaff(10 + id, id);
    }
    // What a removal may change: both trees, rows, files, the allocators.
    QStringList everything() const {
        // All parts are concatenated into one list, so comparing two snapshots catches a change in
        // any tree, table, cached file, list file or index.
        QStringList all = trees();
        all << db("SELECT Dep_Id FROM Department ORDER BY Dep_Id")
            << db("SELECT SC_Id FROM Staff ORDER BY SC_Id")
            << db("SELECT Grp_Id FROM GrpCard ORDER BY Grp_Id")
            << db("SELECT BC_Id FROM BusinessCard ORDER BY BC_Id")
            << db("SELECT RGrp_Id FROM GrpResource ORDER BY RGrp_Id")
            << db("SELECT LR_Id FROM LocalResource ORDER BY LR_Id") << cacheFiles()
            << listFile("Groups.lst") << listFile("Deps.lst") << listFile("Ress.lst")
            << main_->CardGroupIndex->Entries() << main_->DepIndex->Entries()
            << main_->ResGroupIndex->Entries();
        return all;
    }
};

TEST_F(RemoveContainer, NothingSelectedIsTold) {
    // No tree is loaded and nothing is selected, and the handler is called directly rather than
    // through a button. The expected text is compared exactly, trailing space included.
    main_->mmiEditRemoveSubClick();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "请选择要删除的项目！ ");
    EXPECT_EQ(messages.boxes[0].caption, "提醒");
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONINFORMATION);
}

struct ConfirmCase {
    const char* name;
    const char* node;
    const char* question;
};

void PrintTo(const ConfirmCase& c, std::ostream* out) {
    *out << c.name;
}

class RemoveConfirmation : public RemoveContainer,
                           public ::testing::WithParamInterface<ConfirmCase> {};

// One container of each kind gets one member, so cancelling any of them has something to lose.
TEST_P(RemoveConfirmation, AsksWithTheNameAndCancelKeepsEverything) {
    addGroup(1, "0", "朋友");
    addCard(20, 1);
    addTopDepartment(2, "总部");
    addStaff(21, 2);
    addCategory(3, "天气", 0);
    addEntry(22, 3);
    main_->LoadCardTree();
    select(GetParam().node);
    const QStringList before = everything();
    // The answer is queued before the click because the box is shown, and answered, during the
    // click.
    messages.answer(platform::IDCANCEL);
    click(main_->tlbTreeRemoveSub);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, GetParam().question);
    EXPECT_EQ(messages.boxes[0].caption, " 警告 ！ ！ ！ ");
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(selectedName(), GetParam().node);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RemoveConfirmation,
    ::testing::Values(
        ConfirmCase{"CardGroup", "朋友", "确定要删除名片分组：“朋友” 及其中全部名片吗？"},
        ConfirmCase{"Department", "总部", "确定要删除部门：“总部” 及其子部门详情吗？"},
        ConfirmCase{"Category", "天气", "确定要删除本地资讯组：“天气” 及其中全部内容吗？"}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

TEST_F(RemoveContainer, TheOnlyCardGroupLeavesTheNextRootSelected) {
    addGroup(1, "0", "朋友");
    addCard(20, 1);
    main_->LoadCardTree();
    select("朋友");
    // The member file is asserted to exist first, so its absence afterwards shows that the removal
    // deleted it.
    ASSERT_TRUE(cached("Grp1.tmp"));
    messages.answer(platform::IDOK);
    trigger(main_->pmiTreeRemoveSub);
    EXPECT_EQ(trees(),
              (QStringList{"名片管理/名片管理", "内部通讯/内部通讯", "本地资讯/本地资讯"}));
    // With the only card group gone, the selection moves on to the next root, 内部通讯, and Groups.lst
    // keeps just its caption line.
    EXPECT_EQ(selectedName(), "内部通讯");
    EXPECT_EQ(shapeIndex(), 1);
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
    EXPECT_FALSE(cached("Grp1.tmp"));
    EXPECT_EQ(listFile("Groups.lst"), QStringList{"分组名称,分组标识,分组层次,序号,状态"});
    EXPECT_EQ(main_->CardGroupIndex->Count(), 0);
}

TEST_F(RemoveContainer, ADepartmentGoesWithAllItsSubDepartments) {
    seedDirectory();
    main_->LoadCardTree();
    select("总部");
    for (int id = 1; id <= 5; ++id) ASSERT_TRUE(cached(QStringLiteral("Dep%1.tmp").arg(id)));
    messages.answer(platform::IDOK);
    click(main_->tlbTreeRemoveSub);
    EXPECT_EQ(trees(), (QStringList{"名片管理/名片管理", "内部通讯/内部通讯", "-分部/5",
                                    "本地资讯/本地资讯"}));
    // 分部 now stands where 总部 stood.
    EXPECT_EQ(selectedName(), "分部");
    EXPECT_EQ(shapeIndex(), 2);
    // Removing 总部 also removes 研发, its child 软件 and 市场, together with staff 11 to 14. Only
    // department 5 and staff 15 remain.
    EXPECT_EQ(db("SELECT Dep_Id FROM Department"), QStringList{"5"});
    EXPECT_EQ(db("SELECT SC_Id FROM Staff"), QStringList{"15"});
    for (int id = 1; id <= 4; ++id) EXPECT_FALSE(cached(QStringLiteral("Dep%1.tmp").arg(id)));
    EXPECT_TRUE(cached("Dep5.tmp"));
    EXPECT_EQ(fileColumn("Deps.lst", ParamL->DepartmentLabel.DepId), QStringList{"5"});
    EXPECT_EQ(main_->DepIndex->Entries(), QStringList{"5=分部"});
}

TEST_F(RemoveContainer, ACardGroupGoesWithItsNestedGroups) {
    // addGroup's second argument is the parent id as text, so 甲一一 sits two levels below 甲.
    addGroup(1, "0", "甲");
    addGroup(2, "1", "甲一");
    addGroup(3, "2", "甲一一");
    addGroup(4, "0", "乙");
    for (int id = 1; id <= 4; ++id) addCard(20 + id, id);
    main_->LoadCardTree();
    select("甲");
    messages.answer(platform::IDOK);
    click(main_->tlbTreeRemoveSub);
    const QStringList after{"名片管理/名片管理", "-乙/4", "内部通讯/内部通讯", "本地资讯/本地资讯"};
    EXPECT_EQ(trees(), after);
    EXPECT_EQ(selectedName(), "乙");
    EXPECT_EQ(db("SELECT Grp_Id FROM GrpCard"), QStringList{"4"});
    // The cards 21 to 23 of the three removed groups go too; only card 24 of 乙 stays.
    EXPECT_EQ(db("SELECT BC_Id FROM BusinessCard"), QStringList{"24"});
    for (int id = 1; id <= 3; ++id) EXPECT_FALSE(cached(QStringLiteral("Grp%1.tmp").arg(id)));
    EXPECT_EQ(fileColumn("Groups.lst", ParamL->CardGroupLabel.CardGroupId), QStringList{"4"});
    EXPECT_EQ(main_->CardGroupIndex->Entries(), QStringList{"4=乙"});
    // Nothing of the nested groups comes back when the tree is built again.
    main_->LoadCardTree();
    EXPECT_EQ(trees(), after);
}

TEST_F(RemoveContainer, ADeleteFailingMidwayChangesNothing) {
    seedDirectory();
    // The trigger refuses only the delete of 软件 (id 3), the deepest department, so some deletes
    // may already have run when it fires. everything() must still match, so none of them may be
    // kept.
    seed(
        "CREATE TRIGGER keep BEFORE DELETE ON Department WHEN old.Dep_Id = 3 BEGIN "
        "SELECT RAISE(ABORT, 'kept'); END");
    main_->LoadCardTree();
    select("总部");
    const QStringList before = everything();
    messages.answer(platform::IDOK);
    click(main_->tlbTreeRemoveSub);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(selectedName(), "总部");
    // The aborted delete raises no error box.
    EXPECT_EQ(messages.boxes.size(), 1);  // the confirmation only
}

// A damaged list file whose header cannot name the lines.
TEST_F(RemoveContainer, AListFileWithoutTheIdCaption) {
    addGroup(1, "0", "朋友");
    addCard(20, 1);
    seedDirectory();
    main_->LoadCardTree();
    // The id caption is replaced by 编号, so no column of this file names a group's id.
    const QStringList groups{"分组名称,编号,分组层次,序号,状态", "朋友,1,0,1,0"};
    SaveListFile(cache("Groups.lst"), groups);
    QStringList departments = listFile("Deps.lst");
    departments[0].replace(ParamL->DepartmentLabel.DepId, QStringLiteral("编号"));
    SaveListFile(cache("Deps.lst"), departments);

    // A card group still leaves the database, its file and the trees; the
    // list file and the allocator keep it.
    select("朋友");
    messages.answer(platform::IDOK);
    click(main_->tlbTreeRemoveSub);
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
    EXPECT_FALSE(cached("Grp1.tmp"));
    // The first two tree lines being the two roots shows that no group is left under the card
    // root.
    EXPECT_EQ(trees().mid(0, 2), (QStringList{"名片管理/名片管理", "内部通讯/内部通讯"}));
    EXPECT_EQ(listFile("Groups.lst"), groups);
    EXPECT_EQ(main_->CardGroupIndex->NameOf("1"), "朋友");

    // A department removes nothing at all.
    select("总部");
    const QStringList before = everything();
    messages.answer(platform::IDOK);
    click(main_->tlbTreeRemoveSub);
    EXPECT_EQ(everything(), before);
}

TEST_F(RemoveContainer, PendingEditsAreAskedAboutFirst) {
    addGroup(1, "0", "朋友");
    addCard(20, 1);
    main_->LoadCardTree();
    select("朋友");
    typeIntoList(1, 1, "改名");
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    const QStringList before = trees();
    messages.answer(platform::IDNO);
    click(main_->tlbTreeRemoveSub);
    // No drops the edits and keeps the group.
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "名片已经修改，要保存吗？");
    // Only one box appears, so after No the removal confirmation is never asked.
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"1"});
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    // Row 1 shows the card's stored text again, not the typed text.
    EXPECT_EQ(list().cell(1, 1), "卡20");
}

}  // namespace
