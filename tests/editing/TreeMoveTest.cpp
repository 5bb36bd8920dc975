// Moving card groups, departments and categories among their siblings.
#include <QTreeWidget>

#include "TreeCommandsFixture.h"

namespace {

// One case per container kind: its seed, the list file it is written to, getters for the id and
// order captions, and a query over the stored order.
struct MoveCase {
    const char* name;
    QStringList seed;  // two containers of one kind: X (id 1), then Y (id 2)
    const char* listFile;
    // The getters are called at test time, so ParamL is read then rather than when the
    // instantiation builds the cases.
    QString (*idCaption)();
    QString (*orderCaption)();
    const char* orderQuery;  // id|order in the database, by order
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.name;
}

class MoveContainer : public TreeCommands, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveContainer, UpStoresTheNewOrderInTheFileAndTheDatabase) {
    const MoveCase& c = GetParam();
    for (const QString& statement : c.seed) seed(statement);
    main_->LoadCardTree();
    select("Y");
    // Tree lines have the form name/id, with one leading dash per depth.
    const QStringList before = trees();
    click(main_->tlbTreeUpSub);
    QStringList moved = before;
    // Y sits right after X, so swapping X's line with the next one gives the expected tree.
    const qsizetype x = moved.indexOf(QRegularExpression("^-X/1$"));
    moved.swapItemsAt(x, x + 1);
    EXPECT_EQ(trees(), moved);
    EXPECT_EQ(selectedName(), "Y");
    EXPECT_EQ(shapeIndex(), selectedIndex());
    // The seeds gave orders 5 and 6. After Up, both the file and the database number the siblings
    // from 0 in tree order, so Y (2) gets 0 and X (1) gets 1.
    EXPECT_EQ(fileColumn(c.listFile, c.idCaption()), (QStringList{"2", "1"}));
    EXPECT_EQ(fileColumn(c.listFile, c.orderCaption()), (QStringList{"0", "1"}));
    EXPECT_EQ(db(c.orderQuery), (QStringList{"2|0", "1|1"}));
    // Down brings it back.
    click(main_->tlbTreeDownSub);
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(db(c.orderQuery), (QStringList{"1|0", "2|1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoveContainer,
    ::testing::Values(
        MoveCase{"CardGroup",
                 {"INSERT INTO GrpCard VALUES (1, 0, 'X', 5, 0)",
                  "INSERT INTO GrpCard VALUES (2, 0, 'Y', 6, 0)"},
                 "Groups.lst",
                 [] { return ParamL->CardGroupLabel.CardGroupId; },
                 [] { return ParamL->CardGroupLabel.Order; },
                 "SELECT Grp_Id, Grp_Order FROM GrpCard ORDER BY Grp_Order"},
        MoveCase{"Department",
                 {"INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Order) "
                  "VALUES (1, 65535, 0, 'X', 5)",
                  "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Order) "
                  "VALUES (2, 65535, 0, 'Y', 6)"},
                 "Deps.lst",
                 [] { return ParamL->DepartmentLabel.DepId; },
                 [] { return ParamL->DepartmentLabel.Order; },
                 "SELECT Dep_Id, Dep_Order FROM Department ORDER BY Dep_Order"},
        MoveCase{"Category",
                 {"INSERT INTO GrpResource VALUES (1, 'X', 0, 5, 0)",
                  "INSERT INTO GrpResource VALUES (2, 'Y', 0, 6, 0)"},
                 "Ress.lst",
                 [] { return ParamL->ResGroupLabel.ResourceId; },
                 [] { return ParamL->ResGroupLabel.Order; },
                 "SELECT RGrp_Id, RGrp_Order FROM GrpResource ORDER BY RGrp_Order"}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// The first group cannot go further up: the trees stay, and the order as
// the tree shows it is stored all the same.
TEST_F(TreeCommands, UpOnTheFirstChildStoresTheUnchangedOrder) {
    addGroup(1, "0", "甲");
    addGroup(2, "0", "乙");
    main_->LoadCardTree();
    select("甲");
    // The button is disabled, so the click handler is called directly to exercise Up on the first
    // child.
    ASSERT_FALSE(main_->tlbTreeUpSub->isEnabled());
    const QStringList before = trees();
    main_->mmiEditUpSubClick();
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(selectedName(), "甲");
    // Nothing moved, yet the orders are stored as 0 and 1 by tree position.
    EXPECT_EQ(db("SELECT Grp_Id, Grp_Order FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"1|0", "2|1"}));
    EXPECT_EQ(fileColumn("Groups.lst", ParamL->CardGroupLabel.Order), (QStringList{"0", "1"}));
}

// 甲 carries two levels of descendants, and Down has to move them along with it below 乙.
TEST_F(TreeCommands, DownKeepsAnExpandedNodeAndItsDescendantsExpanded) {
    addGroup(1, "0", "甲");
    addGroup(2, "1", "甲一");
    addGroup(3, "2", "甲一一");
    addGroup(4, "0", "乙");
    main_->LoadCardTree();
    select("甲");
    click(main_->tlbTreeDownSub);
    // The root line comes first; 甲 and its whole subtree now follow 乙.
    EXPECT_EQ(trees(), (QStringList{"名片管理/名片管理", "-乙/4", "-甲/1", "--甲一/2",
                                    "---甲一一/3", "内部通讯/内部通讯", "本地资讯/本地资讯"}));
    EXPECT_EQ(selectedName(), "甲");
    // Indexes 2 and 3 are 甲 and 甲一, and both are still expanded after the move.
    EXPECT_TRUE(shell::NodeAt(main_->tvTree, 2)->isExpanded());
    EXPECT_TRUE(shell::NodeAt(main_->tvTree, 3)->isExpanded());
    // Orders are renumbered across the whole group table in tree order, descendants included: 乙 0,
    // 甲 1, 甲一 2, 甲一一 3.
    EXPECT_EQ(db("SELECT Grp_Id, Grp_Order FROM GrpCard ORDER BY Grp_Order"),
              (QStringList{"4|0", "1|1", "2|2", "3|3"}));
}

}  // namespace
