// New card groups, departments and categories from the tree's New command.
#include <QTreeWidget>
#include <functional>

#include "TreeCommandsFixture.h"
#include "core/GroupIndex.h"

namespace {

// Lines of trees() read as a node's text, a slash and its data, with one leading dash per level
// below a root; these three are the root lines, which carry their text on both sides.
const QString kCardRootLine = QStringLiteral("名片管理/名片管理");
const QString kDirectoryLine = QStringLiteral("内部通讯/内部通讯");
const QString kResourceLine = QStringLiteral("本地资讯/本地资讯");

// Builds a GrpCard insert whose values go in table order: id, level, name, an order equal to the
// id, and status 0, so group(7, 0, "分组3") stores order 7. The name is spliced between quotes
// unescaped, so it must not contain a single quote.
QString group(int id, int level, const QString& name) {
    return QStringLiteral("INSERT INTO GrpCard VALUES (%1, %2, '%3', %1, 0)")
        .arg(id)
        .arg(level)
        .arg(name);
}

// Uses named columns and sets Dep_Order to the id. The top-level departments seeded here carry
// 65535 as their parent id, which is also the PDep_Id a new department under the root receives.
QString department(int id, int parent, int level, const QString& name) {
    return QStringLiteral(
               "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, "
               "Dep_Order, Dep_Status) VALUES (%1, %2, %3, '%4', %1, 0)")
        .arg(id)
        .arg(parent)
        .arg(level)
        .arg(name);
}

// db() returns each result row as its columns joined by '|', so "0|0|分组0|0|0" is one row.
// currentRow is compared as a prefix of the current list row, and its first entry is also expected
// in editor cell (1, 0), so it must not be empty.
struct NewCase {
    const char* name;
    QStringList seed;      // statements run on the user database first
    const char* selected;  // node selected when New is pressed
    QStringList trees;     // both trees afterwards
    const char* query;     // the kind's rows in the database afterwards
    QStringList rows;
    const char* shownRoot;   // tvTree's node afterwards
    QStringList currentRow;  // the list's current row, as far as given
};

// gtest prints a parameter through this overload, so a failing case is reported by its name rather
// than as the raw bytes of the struct.
void PrintTo(const NewCase& c, std::ostream* out) {
    *out << c.name;
}

class NewContainer : public TreeCommands, public ::testing::WithParamInterface<NewCase> {};

TEST_P(NewContainer, CreatesTheNodeTheRowAndTheListLine) {
    const NewCase& c = GetParam();
    for (const QString& statement : c.seed) seed(statement);
    // The tree is loaded after seeding so that it is built from the seeded rows; New then acts on
    // whatever node select() leaves current.
    main_->LoadCardTree();
    select(c.selected);
    click(main_->tlbTreeNewSub);

    EXPECT_EQ(trees(), c.trees);
    EXPECT_EQ(db(c.query), c.rows);
    EXPECT_EQ(selectedName(), c.shownRoot);
    EXPECT_EQ(shapeIndex(), selectedIndex());
    const int row = list().row();
    // Only the first currentRow.size() columns are compared, so the department cases, which give
    // just the name, leave the other columns unchecked.
    EXPECT_EQ(list().rowTexts(row).mid(0, c.currentRow.size()), c.currentRow);
    // The editor shows the new row, open for typing, and Save stays off.
    EXPECT_EQ(editor().cell(1, 0), c.currentRow[0]);
    EXPECT_TRUE(main_->sgEdit->isEnabled());
    EXPECT_TRUE(main_->sgEdit->gridModel()->isEditable());
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Worked example: with ids 0, 1, 2, 7 and 8 taken, the new group gets the lowest free id, 3. The
// names 分组3 and 分组4 are taken, so it is named 分组5, and its fourth list column is 9, one past the
// highest order, 8. Selecting a nested group or a category still adds a top-level one and leaves
// the kind's root shown. Each case name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NewContainer,
    ::testing::Values(
        NewCase{"FirstCardGroupOfAnEmptyDatabase",
                {},
                "名片管理",
                {kCardRootLine, "-分组0/0", kDirectoryLine, kResourceLine},
                "SELECT Grp_Id, Grp_Level, Grp_Name, Grp_Order, Grp_Status FROM GrpCard",
                {"0|0|分组0|0|0"},
                "名片管理",
                {"分组0", "0", "0", "0", "C"}},
        // Id 3 is handed out while other groups hold the names with 3 and 4.
        NewCase{"CardGroupNameSkipsTheNamesTaken",
                {group(0, 0, "甲"), group(1, 0, "乙"), group(2, 0, "丙"), group(7, 0, "分组3"),
                 group(8, 0, "分组4")},
                "名片管理",
                {kCardRootLine, "-甲/0", "-乙/1", "-丙/2", "-分组3/7", "-分组4/8", "-分组5/3",
                 kDirectoryLine, kResourceLine},
                "SELECT Grp_Id, Grp_Name FROM GrpCard WHERE Grp_Id = 3",
                {"3|分组5"},
                "名片管理",
                {"分组5", "3", "0", "9", "C"}},
        NewCase{"NestedCardGroupGetsATopLevelGroup",
                {group(1, 0, "甲"), group(2, 1, "甲一")},
                "甲一",
                {kCardRootLine, "-甲/1", "--甲一/2", "-分组0/0", kDirectoryLine, kResourceLine},
                "SELECT Grp_Id, Grp_Level, Grp_Name FROM GrpCard ORDER BY Grp_Id",
                {"0|0|分组0", "1|0|甲", "2|1|甲一"},
                "名片管理",
                {"分组0", "0", "0", "3", "C"}},
        NewCase{"DepartmentUnderTheRoot",
                {},
                "内部通讯",
                {kCardRootLine, kDirectoryLine, "-部门0/0", kResourceLine},
                "SELECT Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Status FROM Department",
                {"0|65535|0|部门0|0"},
                "内部通讯",
                {"部门0"}},
        // A 部门1 under another department does not count.
        NewCase{"DepartmentNameCountsOnlyItsSiblings",
                {department(1, 65535, 0, "总部"), department(2, 1, 1, "部门0"),
                 department(3, 1, 1, "部门2"), department(4, 65535, 0, "分部"),
                 department(5, 4, 1, "部门1")},
                "总部",
                {kCardRootLine, kDirectoryLine, "-总部/1", "--部门0/2", "--部门2/3", "--部门1/0",
                 "-分部/4", "--部门1/5", kResourceLine},
                "SELECT Dep_Id, PDep_Id, Dep_Level, Dep_Name FROM Department WHERE Dep_Id = 0",
                {"0|1|1|部门1"},
                "内部通讯",
                {"部门1"}},
        NewCase{"CategoryGetsATopLevelCategory",
                {"INSERT INTO GrpResource VALUES (1, '天气', 0, 0, 0)"},
                "天气",
                {kCardRootLine, kDirectoryLine, kResourceLine, "-天气/1", "-类别0/0"},
                "SELECT RGrp_Id, RGrp_Name, RGrp_Level, RGrp_Status FROM GrpResource "
                "ORDER BY RGrp_Id",
                {"0|类别0|0|0", "1|天气|0|0"},
                "本地资讯",
                {"类别0", "0", "0"}}),
    [](const ::testing::TestParamInfo<NewCase>& info) { return std::string(info.param.name); });

// On an empty database the card group list holds two rows, and New fills the empty row 1 rather
// than adding a third. The result also goes to Groups.lst under its caption line and into
// CardGroupIndex as "id=name".
TEST_F(TreeCommands, NewCardGroupTakesTheEmptyFirstRowAndWritesTheList) {
    main_->LoadCardTree();
    ASSERT_EQ(list().rowCount(), 2);
    trigger(main_->pmiTreeNewSub);
    EXPECT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().row(), 1);
    EXPECT_EQ(listFile("Groups.lst"),
              (QStringList{"分组名称,分组标识,分组层次,序号,状态", "分组0,0,0,0,C"}));
    EXPECT_EQ(main_->CardGroupIndex->Entries(), QStringList{"0=分组0"});
}

TEST_F(TreeCommands, NewDepartmentUnderADepartmentCarriesItsIdAndLevelOne) {
    addTopDepartment(4, "总部");
    main_->LoadCardTree();
    select("总部");
    click(main_->tlbTreeNewSub);
    // The department list is shown, the new row current, its node under 总部.
    EXPECT_EQ(selectedName(), "内部通讯");
    const int row = list().row();
    // Columns are found through the captions in ParamL, so these checks hold whatever order the
    // department list gives its columns.
    const DEPARTMENT captions = ParamL->DepartmentLabel;
    const QStringList header = ListCaptions(captions);
    EXPECT_EQ(list().cell(IndexOfLabel(header, captions.DepName), row), "部门0");
    // The parent id column holds the selected department's id, 4, and the level is one below 总部's
    // level 0.
    EXPECT_EQ(list().cell(IndexOfLabel(header, captions.ParentDepId), row), "4");
    EXPECT_EQ(list().cell(IndexOfLabel(header, captions.Level), row), "1");
    EXPECT_EQ(list().cell(IndexOfLabel(header, captions.Stat), row), "C");
    // Deps.lst keeps the existing department 4 first and adds the new id 0 after it.
    EXPECT_EQ(fileColumn("Deps.lst", captions.DepId), (QStringList{"4", "0"}));
    EXPECT_EQ(main_->DepIndex->NameOf("0"), "部门0");
}

// A new sub-department is listed where it is stored: below its parent, with
// the number the database holds for it, and still current.
TEST_F(TreeCommands, NewSubDepartmentIsListedWhereItIsStored) {
    seed(department(1, 65535, 0, "总部"));
    seed(department(2, 1, 1, "人事"));
    seed(department(4, 65535, 0, "分部"));
    main_->LoadCardTree();
    select("总部");
    click(main_->tlbTreeNewSub);
    const DEPARTMENT captions = ParamL->DepartmentLabel;
    const QStringList header = ListCaptions(captions);
    const int ids = IndexOfLabel(header, captions.DepId);
    const int orders = IndexOfLabel(header, captions.Order);
    QStringList shown;
    // Row 0 is skipped as the caption row. Cells are trimmed so that padding does not count, and
    // each row is built as "id|order" to match db(). Worked example: 总部 1, 人事 2 and 分部 4, with the
    // new id 0 placed after 人事, give the ids 1, 2, 0, 4, so the new row is list row 3.
    for (int row = 1; row < list().rowCount(); ++row)
        shown << list().cell(ids, row).trimmed() + "|" + list().cell(orders, row).trimmed();
    EXPECT_EQ(shown, db("SELECT Dep_Id, Dep_Order FROM Department ORDER BY Dep_Order"));
    EXPECT_EQ(shown.value(2).section('|', 0, 0), "0");
    EXPECT_EQ(list().row(), 3);
    EXPECT_EQ(list().cell(IndexOfLabel(header, captions.Stat), list().row()), "C");
}

// Typing into row 1 enables Save. New then shows only the hint box and leaves the trees, the
// single GrpCard row and the typed text as they were.
TEST_F(TreeCommands, NewWhileSaveIsEnabledOnlyShowsTheHint) {
    addGroup(1, "0", "甲");
    main_->LoadCardTree();
    typeIntoList(0, 1, "乙");
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    const QStringList before = trees();
    click(main_->tlbTreeNewSub);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "分组列表已修改，请先保存！");
    EXPECT_EQ(messages.boxes[0].caption, "提示");
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK);
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"1"});
    EXPECT_EQ(list().cell(0, 1), "乙");
}

// Filling ids 0 through 0x7FFE in CardGroupIndex leaves no id for a new group. New then adds no
// node or row, caches no Groups.lst and shows no message.
TEST_F(TreeCommands, AnExhaustedAllocatorCreatesNothing) {
    main_->LoadCardTree();
    for (int id = 0; id < 0x7FFF; ++id)
        main_->CardGroupIndex->SetIndex(QString::number(id), QStringLiteral("x"));
    const QStringList before = trees();
    click(main_->tlbTreeNewSub);
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
    EXPECT_FALSE(cached("Groups.lst"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// The new category is numbered after the others, so it stays last when the
// categories are next listed by their order.
TEST_F(TreeCommands, NewCategoryIsStoredLastInTheOrder) {
    // addCategory's last argument is the stored order, as the order columns checked below show (0
    // for 天气 and 1 for 交通).
    addCategory(1, "天气", 0);
    addCategory(2, "交通", 1);
    main_->LoadCardTree();
    select("本地资讯");
    click(main_->tlbTreeNewSub);
    const RESGROUP captions = ParamL->ResGroupLabel;
    EXPECT_EQ(fileColumn("Ress.lst", captions.Order), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(db("SELECT RGrp_Id, RGrp_Order FROM GrpResource ORDER BY RGrp_Order"),
              (QStringList{"1|0", "2|1", "0|2"}));
    // Reloading builds the tree from the stored rows, so 类别0 comes after 交通 only because order 2
    // was written for it.
    main_->LoadCardTree();
    EXPECT_EQ(trees(), (QStringList{kCardRootLine, kDirectoryLine, kResourceLine, "-天气/1",
                                    "-交通/2", "-类别0/0"}));
}

// After the user has ordered the containers, a new one is stored after the
// last of its siblings and stays last when the tree is built again.
struct OrderedCase {
    const char* name;
    QStringList seed;
    const char* moved;  // moved up once before New
    const char* root;
    const char* orderSql;  // ids by stored order
    QStringList trees;     // after a rebuild
};

void PrintTo(const OrderedCase& c, std::ostream* out) {
    *out << c.name;
}

class NewAfterOrdering : public TreeCommands, public ::testing::WithParamInterface<OrderedCase> {};

TEST_P(NewAfterOrdering, TheNewContainerStaysLast) {
    const OrderedCase& c = GetParam();
    for (const QString& statement : c.seed) seed(statement);
    main_->LoadCardTree();
    select(c.moved);
    // Moving one node up rewrites the stored orders before New runs. Worked example: 甲, 乙 and 丙
    // start with orders 1, 2 and 3, and 丙 moves ahead of 乙; the new container, id 0, must still
    // sort after all three.
    click(main_->tlbTreeUpSub);
    select(c.root);
    click(main_->tlbTreeNewSub);
    // Rows are sorted by order and then by id. A new row whose order merely tied a sibling's would
    // therefore sort before it, since its id 0 is the lowest.
    const QStringList order = db(c.orderSql);
    ASSERT_FALSE(order.isEmpty());
    // On failure the streamed text prints the whole id order.
    EXPECT_EQ(order.last(), "0") << order.join(' ').toStdString();
    // A view switch builds the tree from the stored order.
    main_->LoadCardTree();
    EXPECT_EQ(trees(), c.trees);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewAfterOrdering,
    ::testing::Values(OrderedCase{"CardGroup",
                                  {group(1, 0, "甲"), group(2, 0, "乙"), group(3, 0, "丙")},
                                  "丙",
                                  "名片管理",
                                  "SELECT Grp_Id FROM GrpCard ORDER BY Grp_Order, Grp_Id",
                                  {kCardRootLine, "-甲/1", "-丙/3", "-乙/2", "-分组0/0",
                                   kDirectoryLine, kResourceLine}},
                      OrderedCase{"Department",
                                  {department(1, 65535, 0, "总部"), department(2, 65535, 0, "分部"),
                                   department(3, 65535, 0, "工厂")},
                                  "工厂",
                                  "内部通讯",
                                  "SELECT Dep_Id FROM Department ORDER BY Dep_Order, Dep_Id",
                                  {kCardRootLine, kDirectoryLine, "-总部/1", "-工厂/3", "-分部/2",
                                   "-部门0/0", kResourceLine}},
                      OrderedCase{"Category",
                                  {"INSERT INTO GrpResource VALUES (1, '天气', 0, 1, 0)",
                                   "INSERT INTO GrpResource VALUES (2, '交通', 0, 2, 0)",
                                   "INSERT INTO GrpResource VALUES (3, '新闻', 0, 3, 0)"},
                                  "新闻",
                                  "本地资讯",
                                  "SELECT RGrp_Id FROM GrpResource ORDER BY RGrp_Order, RGrp_Id",
                                  {kCardRootLine, kDirectoryLine, kResourceLine, "-天气/1",
                                   "-新闻/3", "-交通/2", "-类别0/0"}}),
    [](const ::testing::TestParamInfo<OrderedCase>& info) { return std::string(info.param.name); });

// A refused insert leaves everything as it was, for each kind.
struct RefusedCase {
    const char* name;
    const char* root;
    const char* table;
    const char* listFile;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedInsert : public TreeCommands, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInsert, ChangesNoTreeRowOrFile) {
    const RefusedCase& c = GetParam();
    // Each kind's table gets one row first, so the count checked below starts at 1.
    addGroup(1, "0", "甲");
    addTopDepartment(2, "总部");
    addCategory(3, "天气", 0);
    // The trigger aborts every insert into the case's table, so New's write fails for that kind
    // only.
    seed(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END")
             .arg(c.table));
    main_->LoadCardTree();
    select(c.root);
    const QStringList before = trees();
    // Row 1 and the list file are captured before New because a successful New writes into row 1.
    const QStringList rows = list().rowTexts(1);
    const QStringList file = listFile(c.listFile);
    click(main_->tlbTreeNewSub);
    EXPECT_EQ(trees(), before);
    EXPECT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().rowTexts(1), rows);
    EXPECT_EQ(listFile(c.listFile), file);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)), QStringList{"1"});
    // The failed insert is expected to pass without any message box.
    EXPECT_TRUE(messages.boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedInsert,
    ::testing::Values(RefusedCase{"CardGroup", "名片管理", "GrpCard", "Groups.lst"},
                      RefusedCase{"Department", "内部通讯", "Department", "Deps.lst"},
                      RefusedCase{"Category", "本地资讯", "GrpResource", "Ress.lst"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
