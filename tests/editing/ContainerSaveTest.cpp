// Saving the lists of card groups, departments and categories through the
// real main window, and storing their order after a node moved.
#include <QLabel>
#include <QToolButton>

#include "SaveWindowFixture.h"
#include "core/GroupIndex.h"
#include "database/CommaText.h"
#include "support/FileBytes.h"

namespace {

// Default caption positions of the container lists.
constexpr int kName = 0, kGroupOrder = 3, kGroupStat = 4;
// Columns of the list rows: group and category lists keep the id in column 1, passed as a literal
// below, the order in kGroupOrder and the status in kGroupStat. The department list keeps its id,
// order and status in columns 10, 12 and 13.
constexpr int kDepId = 10, kDepOrder = 12, kDepStat = 13;

// Helpers over SaveWindow that find a list row by container id, rename through the list, read back
// the id and order columns of a cached list file and move a node in both trees.
class ContainerSave : public SaveWindow {
protected:
    // Row 0 holds the captions, so the search starts at row 1. A missing id adds a non-fatal
    // failure and returns -1, which the caller then goes on to use.
    int rowWithId(int idCol, const QString& id) const {
        for (int r = 1; r < list().rowCount(); ++r)
            if (list().cell(idCol, r) == id) return r;
        ADD_FAILURE() << "no row with id " << id.toStdString();
        return -1;
    }
    // Edits the name of the container `id` in the list shown, as its current row.
    void rename(const QString& id, const QString& name, int idCol, int statCol) const {
        const int row = rowWithId(idCol, id);
        // The row is made current first, since the edit works on the row the list has current.
        // statCol goes on to edit, and the tests later read that column: "4" after a stored save,
        // "2" after a refused one.
        list().setRow(row);
        edit(kName, row, name, statCol);
    }
    // "id:order" of every data line of a list file, in file order.
    QStringList idsAndOrders(const QString& file, int idCol, int orderCol) const {
        QStringList out;
        const QStringList lines = cacheLines(file);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList items = SplitCommaText(lines[i]);
            out << items.value(idCol) + ':' + items.value(orderCol);
        }
        return out;
    }
    // Moves the node at the same index up in tvTree and in tvShape, so both trees hold the same
    // order when an order save reads them. The index counts nodes as trees() lists them; for
    // example, 4 is 分部 in the department test.
    void moveUp(int index) const {
        main_->MoveNodeUp(shell::NodeAt(main_->tvTree, index));
        main_->MoveNodeUp(shell::NodeAt(main_->tvShape, index));
    }
};

// ---------------------------------------------------------------- card groups

TEST_F(ContainerSave, RenamedGroupIsStoredWithItsOrderAndShownInTreeIndexAndFile) {
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    main_->ShowCardView();
    selectIndex(0);
    // Group ids sit in list column 1. The new name is CJK text, which the table, tree, index and
    // file must all carry unchanged.
    rename("2", QStringLiteral("乙"), 1, kGroupStat);

    main_->tlbEditSave->click();

    // Only the name changes in the table; B keeps order 2 and status 0.
    EXPECT_EQ(rows("SELECT Grp_Id, Grp_Name, Grp_Order, Grp_Status FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"1|A|1|0", QStringLiteral("2|乙|2|0")}));
    // Each tree line reads as depth dashes, node text, '/', id, with the root's own line first.
    EXPECT_EQ(trees().mid(0, 3),
              (QStringList{"名片管理/名片管理", "-A/1", QStringLiteral("-乙/2")}));
    EXPECT_EQ(main_->CardGroupIndex->NameOf("2"), QStringLiteral("乙"));
    const int row = rowWithId(1, "2");
    // A stored rename leaves "4" in the status cell, while a refused save leaves "2", as
    // AFailingUpdate checks.
    EXPECT_EQ(list().cell(kGroupStat, row), "4");
    const QStringList lines = cacheLines("Groups.lst");
    // The file holds the caption line plus one line per group, 3 in all, and each line equals its
    // grid row joined as comma text.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], JoinCommaText(list().rowTexts(0)));
    EXPECT_EQ(lines[row], JoinCommaText(list().rowTexts(row)));
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(ContainerSave, EveryModifiedGroupIsStoredNotOnlyTheCurrentOne) {
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    main_->ShowCardView();
    selectIndex(0);
    rename("1", QStringLiteral("甲"), 1, kGroupStat);
    rename("2", QStringLiteral("乙"), 1, kGroupStat);
    // Group 1's row is made current again, so group 2 is modified but not current when saved, and
    // both names must still reach the table.
    list().setRow(rowWithId(1, "1"));

    main_->tlbEditSave->click();

    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(trees().mid(1, 2), (QStringList{QStringLiteral("-甲/1"), QStringLiteral("-乙/2")}));
}

TEST_F(ContainerSave, AFailingUpdateStoresNoneAndChangesNothing) {
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    main_->ShowCardView();
    selectIndex(0);
    const QByteArray fileBefore = readFileBytes(cache("Groups.lst"));
    // The trigger aborts updates of group 2 only. It is added after the window loaded, and the
    // file bytes are taken before it.
    seed(
        "CREATE TRIGGER refuse_b BEFORE UPDATE ON GrpCard WHEN NEW.Grp_Id = 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    rename("1", QStringLiteral("甲"), 1, kGroupStat);
    rename("2", QStringLiteral("乙"), 1, kGroupStat);

    // Group 1's update would pass on its own, so the unchanged table shows that the save stores
    // all renamed rows or none.
    main_->tlbEditSave->click();

    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"), (QStringList{"A", "B"}));
    // Group 1 keeps its pending status "2", and Save stays enabled.
    EXPECT_EQ(list().cell(kGroupStat, rowWithId(1, "1")), "2");
    EXPECT_EQ(trees().mid(1, 2), (QStringList{"-A/1", "-B/2"}));
    EXPECT_EQ(readFileBytes(cache("Groups.lst")), fileBefore);
}

TEST_F(ContainerSave, RefusedNamesAreShownAndSaveStaysEnabled) {
    struct Case {
        const char* what;
        QString name;
        QString message;
    };
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    main_->ShowCardView();
    selectIndex(0);
    // ' A' has a leading space, yet it is refused as a repeat of A, so the check does not count
    // that space as a difference. The message quotes A's cell as the list holds it.
    const Case cases[] = {
        // The earlier row's cell as the list holds it.
        {"a repeated name", " A",
         QStringLiteral("分组名称: \"") + list().cell(kName, rowWithId(1, "1")) +
             QStringLiteral("\" 重复！")},
        {"a blank name", "  ", QStringLiteral("分组名称：\"  \" 不能为空！")},
    };
    // Both cases rename group 2 in turn, the second over the first's refused edit. The boxes are
    // cleared so each case sees only its own warning.
    for (const Case& c : cases) {
        messages.boxes.clear();
        rename("2", c.name, 1, kGroupStat);
        main_->tlbEditSave->click();
        ASSERT_EQ(messages.boxes.size(), 1) << c.what;
        EXPECT_EQ(messages.boxes[0].text, c.message) << c.what;
        EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("警告")) << c.what;
        // Each refusal is a single warning box with only an OK button, and the table keeps A and
        // B.
        EXPECT_EQ(messages.boxes[0].buttons(), unsigned(platform::MB_OK)) << c.what;
        EXPECT_TRUE(saveEnabled()) << c.what;
        EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"), (QStringList{"A", "B"}));
    }
}

TEST_F(ContainerSave, ANestedGroupIsStoredButKeepsItsNodeText) {
    addGroup(1, "0", "B");
    addGroup(2, "1", "B1");
    main_->ShowCardView();
    selectIndex(0);
    // B1 is nested below B. Its new name reaches the table, while its node still reads "--B1/2".
    rename("2", QStringLiteral("B1新"), 1, kGroupStat);

    main_->tlbEditSave->click();

    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard WHERE Grp_Id = 2"),
              QStringList{QStringLiteral("B1新")});
    EXPECT_EQ(trees().mid(1, 2), (QStringList{"-B/1", "--B1/2"}));
}

// ---------------------------------------------------------------- departments

TEST_F(ContainerSave, RenamedDepartmentIsStoredAndASiblingsNameRefused) {
    addDepartment(7, 0, 0, QStringLiteral("总部"));
    addDepartment(8, 7, 1, QStringLiteral("财务"));
    addDepartment(9, 0, 0, QStringLiteral("分部"));
    main_->ShowCardView();
    // Index 1 is the department root 内部通讯, whose list shows the departments.
    selectIndex(1);
    ASSERT_EQ(selectedName(), QStringLiteral("内部通讯"));

    // Department 9 is top-level, like 总部 (id 7), so that name repeats a sibling and is refused.
    rename("9", QStringLiteral("总部"), kDepId, kDepStat);
    main_->tlbEditSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("部门名重复！存在同级部门\"总部\"。")});
    EXPECT_TRUE(saveEnabled());

    // 财务 already exists, but below 总部, so under another parent it is accepted. The boxes were not
    // cleared, so the count of 1 is the earlier refusal.
    rename("9", QStringLiteral("财务"), kDepId, kDepStat);
    main_->tlbEditSave->click();
    EXPECT_EQ(messages.boxes.size(), 1) << "the same name under another parent is accepted";
    EXPECT_EQ(rows("SELECT Dep_Name, Dep_Order, Dep_Status FROM Department WHERE Dep_Id = 9"),
              QStringList{QStringLiteral("财务|9|0")});
    // The renamed department keeps its top-level place after 总部's subtree.
    EXPECT_EQ(trees().mid(1, 4),
              (QStringList{"内部通讯/内部通讯", QStringLiteral("-总部/7"),
                           QStringLiteral("--财务/8"), QStringLiteral("-财务/9")}));
    EXPECT_EQ(main_->DepIndex->NameOf("9"), QStringLiteral("财务"));
    EXPECT_FALSE(saveEnabled());
}

TEST_F(ContainerSave, AModifiedDepartmentWithoutANodeGetsATopLevelNodeInBothTrees) {
    addDepartment(7, 0, 0, QStringLiteral("总部"));
    main_->ShowCardView();
    // Department 9 is added after the window loaded, and the cached Deps.lst is removed. The list
    // shown then has row 9, while no tree has a node for it.
    addDepartment(9, 7, 1, QStringLiteral("新部门"));
    QFile::remove(cache("Deps.lst"));
    selectIndex(1);
    ASSERT_EQ(selectedName(), QStringLiteral("内部通讯"));
    // Renaming to its current name still marks the row modified, which is what makes the save
    // create a node for it.
    rename("9", QStringLiteral("新部门"), kDepId, kDepStat);

    main_->tlbEditSave->click();

    // Although its parent is 7, the new node is placed at top level after 总部.
    EXPECT_EQ(trees().mid(1, 3), (QStringList{"内部通讯/内部通讯", QStringLiteral("-总部/7"),
                                              QStringLiteral("-新部门/9")}));
    EXPECT_FALSE(saveEnabled());
}

// ---------------------------------------------------------------- categories

TEST_F(ContainerSave, CategoryGridIsNumberedOneTwoThreeAndTheStoredOrderKept) {
    addCategory(1, QStringLiteral("甲"), 5);
    addCategory(2, QStringLiteral("乙"), 6);
    addCategory(3, QStringLiteral("丙"), 7);
    main_->ShowCardView();
    // Index 2 is the category root 本地资讯. Categories use the same list columns as groups.
    selectIndex(2);
    ASSERT_EQ(selectedName(), QStringLiteral("本地资讯"));
    rename("2", QStringLiteral("乙二"), 1, kGroupStat);

    main_->tlbEditSave->click();

    EXPECT_EQ(rows("SELECT RGrp_Name, RGrp_Order FROM GrpResource WHERE RGrp_Id = 2"),
              QStringList{QStringLiteral("乙二|6")});
    // The grid's order column is renumbered 1, 2, 3 by row, while the table keeps category 2's
    // stored order 6.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(list().cell(kGroupOrder, r), QString::number(r));
    EXPECT_EQ(cacheLines("Ress.lst").value(0), JoinCommaText(list().rowTexts(0)));
    EXPECT_TRUE(trees().contains(QStringLiteral("-乙二/2")));
    EXPECT_EQ(main_->ResGroupIndex->NameOf("2"), QStringLiteral("乙二"));
}

TEST_F(ContainerSave, BlankCategoryNameIsIllegal) {
    addCategory(1, QStringLiteral("甲"), 0);
    main_->ShowCardView();
    selectIndex(2);
    // A single space is refused with its own 非法 message, not the blank-name message that groups
    // give.
    rename("1", " ", 1, kGroupStat);
    main_->tlbEditSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("资讯组名称: \" \" 非法！")});
    EXPECT_TRUE(saveEnabled());
}

// ---------------------------------------------------------------- order saves

TEST_F(ContainerSave, MovingTheSecondGroupUpStoresOrdersInTreeOrderKeepingNestedLines) {
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    // "1" nests B1 below the group added before it, B, just as the fixture's sample address book
    // nests 老同事 below 同事. This makes index 2 in the tree B.
    addGroup(3, "1", "B1");
    addGroup(4, "0", "C");
    main_->ShowCardView();
    // Moves B, with its child, above A.
    moveUp(2);

    main_->SaveCardGroupOrder();

    // File lines follow the new tree order B, B1, A, C. Top-level groups are numbered 0, 1, 2, and
    // B1 keeps its stored order 3, which equals its id, as the untouched rows of the failing order
    // save show.
    EXPECT_EQ(idsAndOrders("Groups.lst", 1, kGroupOrder),
              (QStringList{"2:0", "3:3", "1:1", "4:2"}));
    EXPECT_EQ(rows("SELECT Grp_Id, Grp_Order FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"1|1", "2|0", "3|3", "4|2"}));
}

TEST_F(ContainerSave, AMissingGroupsListIsWrittenFirstAndTheOrderStored) {
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    main_->ShowCardView();
    // With Groups.lst removed after loading, the order save writes the file anew, with B and A as
    // its only data lines.
    QFile::remove(cache("Groups.lst"));
    moveUp(2);

    main_->SaveCardGroupOrder();

    EXPECT_EQ(idsAndOrders("Groups.lst", 1, kGroupOrder), (QStringList{"2:0", "1:1"}));
    EXPECT_EQ(rows("SELECT Grp_Id, Grp_Order FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"1|1", "2|0"}));
}

TEST_F(ContainerSave, AnOrderSaveThatFailsStoresNothingAndLeavesItsFile) {
    addGroup(1, "0", "A");
    addGroup(2, "0", "B");
    main_->ShowCardView();
    // The trigger refuses group 1's update. B's order would go from 2 to 0, yet neither the rows
    // nor the file change, so the order save is all or nothing.
    seed(
        "CREATE TRIGGER refuse_a BEFORE UPDATE ON GrpCard WHEN NEW.Grp_Id = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const QByteArray fileBefore = readFileBytes(cache("Groups.lst"));
    moveUp(2);

    main_->SaveCardGroupOrder();

    EXPECT_EQ(rows("SELECT Grp_Id, Grp_Order FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"1|1", "2|2"}));
    EXPECT_EQ(readFileBytes(cache("Groups.lst")), fileBefore);
}

TEST_F(ContainerSave, DepartmentsAreNumberedDepthFirstAcrossAllLevels) {
    addDepartment(1, 0, 0, QStringLiteral("总部"));
    addDepartment(2, 1, 1, QStringLiteral("财务"));
    addDepartment(3, 0, 0, QStringLiteral("分部"));
    main_->ShowCardView();
    ASSERT_EQ(trees().mid(1, 4),
              (QStringList{"内部通讯/内部通讯", QStringLiteral("-总部/1"),
                           QStringLiteral("--财务/2"), QStringLiteral("-分部/3")}));
    // Index 4 is 分部; the move puts it above 总部 and 总部's child 财务.
    moveUp(4);

    main_->RenumberDepartments();

    // Numbering runs depth-first over all levels, giving 分部 0, 总部 1 and 财务 2, and the file lines
    // come in that same order.
    EXPECT_EQ(idsAndOrders("Deps.lst", kDepId, kDepOrder), (QStringList{"3:0", "1:1", "2:2"}));
    EXPECT_EQ(rows("SELECT Dep_Id, Dep_Order FROM Department ORDER BY Dep_Id"),
              (QStringList{"1|1", "2|2", "3|0"}));
}

TEST_F(ContainerSave, ACategoryMovedToTheTopByTwoMovesGetsOrderZero) {
    addCategory(1, QStringLiteral("甲"), 0);
    addCategory(2, QStringLiteral("乙"), 1);
    addCategory(3, QStringLiteral("丙"), 2);
    main_->ShowCardView();
    QFile::remove(cache("Ress.lst"));
    // Categories sit at indexes 3 to 5, below 本地资讯 at 2. 丙 moves from 5 to 4, then from 4 to 3,
    // the top.
    moveUp(5);
    moveUp(4);

    // With Ress.lst removed, renumbering writes the file anew: 丙 0, 甲 1, 乙 2.
    main_->RenumberResGroups();

    EXPECT_EQ(idsAndOrders("Ress.lst", 1, kGroupOrder), (QStringList{"3:0", "1:1", "2:2"}));
    EXPECT_EQ(rows("SELECT RGrp_Id, RGrp_Order FROM GrpResource ORDER BY RGrp_Id"),
              (QStringList{"1|1", "2|2", "3|0"}));
}

}  // namespace
