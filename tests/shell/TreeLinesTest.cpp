/*
 * Tests the tree-line helpers. AppendCategoryLines finds the name, id and level columns of an
 * exported list by their captions. For each row it appends a view line (the trimmed name) and a
 * shape line (the id), indented by one tab per depth: the level plus one, or no tab for a negative
 * level. RepairTreeIndent pulls up any line more than one step deeper than the line before it and
 * reports each one. ParseTreeText turns indented lines into nodes with depths, refusing jumps, and
 * SameShape compares two parsed trees by depth alone.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "shell/TreeLines.h"

using namespace shell;

namespace {

// Header captions. The columns are found by caption, so the department's id and level can sit far
// from its name.
const QString kGroupHeader = QStringLiteral("分组名称,分组标识,分组层次,序号,状态");
const QString kDepartmentHeader = QStringLiteral(
    "部门名称,领导,区号,办公电话,传真,主要业务,地址,邮政编码,其他电话,父部门ID,标识,部门层次,序号,"
    "状态");

// The fourth field decides whether an empty level counts as level 0. It is false here, so an empty
// group level drops the row with the last field as the message, while departments and categories
// place such a row at depth one.
CategoryColumns groupColumns() {
    return {QStringLiteral("分组名称"), QStringLiteral("分组标识"), QStringLiteral("分组层次"),
            false, QStringLiteral("名片分组装载错误，忽略此错误！")};
}

CategoryColumns departmentColumns() {
    return {QStringLiteral("部门名称"), QStringLiteral("标识"), QStringLiteral("部门层次"), true,
            QStringLiteral("部门层次装载有错误，忽略此错误！")};
}

const QString kCategoryHeader = QStringLiteral("资讯组名称,资讯组标识,资讯组层次,序号,状态");

CategoryColumns categoryColumns() {
    return {QStringLiteral("资讯组名称"), QStringLiteral("资讯组标识"),
            QStringLiteral("资讯组层次"), true,
            QStringLiteral("资讯组层次装载有错误，忽略此错误！")};
}

// A local-information category line of "Ress.lst".
QString category(const char* name, const char* id, const char* level) {
    // Fields: name, id and level, then two zeros.
    return QStringLiteral("\"%1\",%2,%3,0,0").arg(QString::fromUtf8(name), id, level);
}

enum class ListKind { Groups, Departments, Categories };

// A card-group line as the export writes it: the name quoted with blanks.
QString group(const char* name, const char* id, const char* level) {
    return QStringLiteral(" \" %1 \", %2, %3, 0, 0").arg(QString::fromUtf8(name), id, level);
}

QString department(const char* name, const char* id, const char* level) {
    // Nine empty quoted fields, then parent 0, the id and the level, as the department header
    // orders them.
    return QStringLiteral("\"%1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",0,%2,%3,0,0")
        .arg(QString::fromUtf8(name), id, level);
}

struct LinesCase {
    const char* name;
    ListKind kind;
    QStringList rows;
    QStringList view;  // after the root and the repair, "\t" for each depth
    // The ids at the same depths as the view.
    QStringList shape;
    // Every reported message, in order.
    QStringList messages;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class CategoryLines : public ::testing::TestWithParam<LinesCase> {};

// The rows follow one root, as in the rebuild, and both sides are repaired.
TEST_P(CategoryLines, GiveTheTreeLines) {
    const LinesCase& c = GetParam();
    const QString header[] = {kGroupHeader, kDepartmentHeader, kCategoryHeader};
    const CategoryColumns columns[] = {groupColumns(), departmentColumns(), categoryColumns()};
    const int kind = int(c.kind);
    QStringList file{header[kind]};
    file << c.rows;
    TreeLines tree;
    // The root line sits at depth 0, so level-0 rows are indented by one tab.
    tree.append(QStringLiteral("根"), QStringLiteral("根"));
    QStringList messages;
    const TreeMessage record = [&](const QString& text) { messages << text; };
    AppendCategoryLines(file, columns[kind], tree, record);
    // Each side is repaired and reported on its own: the view message names the row's name and the
    // shape message its id.
    RepairTreeIndent(tree.view, record);
    RepairTreeIndent(tree.shape, record);
    EXPECT_EQ(tree.view, QStringList{QStringLiteral("根")} + c.view);
    EXPECT_EQ(tree.shape, QStringList{QStringLiteral("根")} + c.shape);
    EXPECT_EQ(messages, c.messages);
}

// Levels 0, 2, 2 give depths 1, 3, 3. 乙 is two steps deeper than 甲, so it is pulled up to 2 with
// one message per side; after that 丙 is only one step deeper and stays at 3. A level of x is
// dropped once, with the column's message, before any repair.
INSTANTIATE_TEST_SUITE_P(
    Rows, CategoryLines,
    ::testing::Values(
        LinesCase{
            "CategoriesAtLevelsZeroAndOne",
            ListKind::Categories,
            {category("酒店", "7", "0"), category("五星", "8", "1"), category("餐厅", "9", "0")},
            {"\t酒店", "\t\t五星", "\t餐厅"},
            {"\t7", "\t\t8", "\t9"},
            {}},
        LinesCase{"CategoryWithAnEmptyLevelAtDepthOne",
                  ListKind::Categories,
                  {category("酒店", "7", "")},
                  {"\t酒店"},
                  {"\t7"},
                  {}},
        LinesCase{"CategoryLevelNotANumberDroppedWithOneMessage",
                  ListKind::Categories,
                  {category("酒店", "7", "x"), category("餐厅", "9", "0")},
                  {"\t餐厅"},
                  {"\t9"},
                  {"资讯组层次装载有错误，忽略此错误！"}},
        LinesCase{"CategoryWithoutANameSkipped",
                  ListKind::Categories,
                  {category("", "7", "0"), category("餐厅", "9", "0")},
                  {"\t餐厅"},
                  {"\t9"},
                  {}},
        LinesCase{"CategoryWithTooFewFieldsSkipped",
                  ListKind::Categories,
                  {QStringLiteral("\"酒店\",7"), category("餐厅", "9", "0")},
                  {"\t餐厅"},
                  {"\t9"},
                  {}},
        LinesCase{"Levels022RepairedToDepths123",
                  ListKind::Groups,
                  {group("甲", "1", "0"), group("乙", "2", "2"), group("丙", "3", "2")},
                  {"\t甲", "\t\t乙", "\t\t\t丙"},
                  {"\t1", "\t\t2", "\t\t\t3"},
                  {"分组 \"乙\" 有错误，跳过错误！", "分组 \"2\" 有错误，跳过错误！"}},
        LinesCase{"EmptyGroupLevelDroppedWithMessage",
                  ListKind::Groups,
                  {group("甲", "1", ""), group("乙", "2", "0")},
                  {"\t乙"},
                  {"\t2"},
                  {"名片分组装载错误，忽略此错误！"}},
        LinesCase{"EmptyDepartmentLevelAtDepthOne",
                  ListKind::Departments,
                  {department("总部", "7", ""), department("财务", "8", "1")},
                  {"\t总部", "\t\t财务"},
                  {"\t7", "\t\t8"},
                  {}},
        LinesCase{"DepartmentLevelNotANumberDropped",
                  ListKind::Departments,
                  {department("总部", "7", "x1")},
                  {},
                  {},
                  {"部门层次装载有错误，忽略此错误！"}},
        LinesCase{"NegativeLevelBecomesARoot",
                  ListKind::Groups,
                  {group("甲", "1", "-1"), group("乙", "2", "-5")},
                  {"甲", "乙"},
                  {"1", "2"},
                  {}},
        LinesCase{"EmptyNameSkippedSilently",
                  ListKind::Groups,
                  {group("", "1", "0"), group("乙", "2", "0")},
                  {"\t乙"},
                  {"\t2"},
                  {}},
        LinesCase{"TooFewFieldsSkippedSilently",
                  ListKind::Groups,
                  {QStringLiteral("\"甲\",1"), group("乙", "2", "0")},
                  {"\t乙"},
                  {"\t2"},
                  {}},
        LinesCase{"NamesTrimmedBeforeTheTabs",
                  ListKind::Groups,
                  {QStringLiteral("\"  \t甲  \", 1 ,0,0,0"), group("乙", "2", "1")},
                  {"\t甲", "\t\t乙"},
                  {"\t1", "\t\t2"},
                  {}},
        LinesCase{"TwoGroupsOfOneName",
                  ListKind::Groups,
                  {group("同名", "4", "0"), group("同名", "9", "0")},
                  {"\t同名", "\t同名"},
                  {"\t4", "\t9"},
                  {}},
        LinesCase{"HugeLevelPulledUpLikeAnyOther",
                  ListKind::Groups,
                  {group("甲", "1", "2147483647")},
                  {"\t甲"},
                  {"\t1"},
                  {"分组 \"甲\" 有错误，跳过错误！", "分组 \"1\" 有错误，跳过错误！"}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST(CategoryLinesFile, MissingCaptionOrEmptyFileGivesNoLines) {
    TreeLines tree;
    int messages = 0;
    const TreeMessage count = [&](const QString&) { ++messages; };
    AppendCategoryLines({}, groupColumns(), tree, count);
    // The id caption here is 标识 rather than 分组标识, so nothing is appended and no message is given,
    // even for a row with a bad level; the empty file before it gives nothing either.
    AppendCategoryLines({QStringLiteral("分组名称,标识,分组层次"), group("甲", "1", "x")},
                        groupColumns(), tree, count);
    EXPECT_TRUE(tree.view.isEmpty());
    EXPECT_TRUE(tree.shape.isEmpty());
    EXPECT_EQ(messages, 0);
}

struct ParseCase {
    const char* name;
    QStringList lines;
    bool loads;
    std::vector<int> depths;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class TreeText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TreeText, LoadsByTheIndentRule) {
    // No value means the lines were refused.
    const auto nodes = ParseTreeText(GetParam().lines);
    ASSERT_EQ(nodes.has_value(), GetParam().loads);
    if (!nodes) return;
    std::vector<int> depths;
    for (const TreeNodeLine& n : *nodes) depths.push_back(n.depth);
    EXPECT_EQ(depths, GetParam().depths);
}

// The first line must be at depth 0, and each line may be at most one step deeper than the one
// before. Blanks count like tabs, and a line with nothing after its indent still keeps its depth.
INSTANTIATE_TEST_SUITE_P(
    Lines, TreeText,
    ::testing::Values(ParseCase{"SiblingsChildrenAndAncestors",
                                {"a", "\tb", "\t\tc", "\td", "e"},
                                true,
                                {0, 1, 2, 1, 0}},
                      ParseCase{"BlanksCountAsDepth", {"a", " b", "  c"}, true, {0, 1, 2}},
                      ParseCase{"EmptyIdLineKeepsItsDepth", {"a", "\t"}, true, {0, 1}},
                      ParseCase{"TwoLevelsDeeperRefused", {"a", "\t\tb"}, false, {}},
                      ParseCase{"IndentedFirstLineRefused", {"\ta"}, false, {}},
                      ParseCase{"NoLinesNoNodes", {}, true, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(TreeText, NodeTextIsTheRestOfTheLine) {
    const auto nodes = ParseTreeText({QStringLiteral("名片管理"), QStringLiteral("\t张 三")});
    ASSERT_TRUE(nodes);
    // The text is everything after the leading tab, with inner blanks kept.
    EXPECT_EQ((*nodes)[1].text, QStringLiteral("张 三"));
}

TEST(TreeText, ShapesCompareByDepthOnly) {
    const auto a = ParseTreeText({"x", "\ty"});
    const auto b = ParseTreeText({"1", "\t2"});
    const auto c = ParseTreeText({"1", "2"});
    EXPECT_TRUE(SameShape(*a, *b));
    // Same depths with other texts give the same shape; a different depth or node count does not.
    EXPECT_FALSE(SameShape(*a, *c));
    EXPECT_FALSE(SameShape(*a, *ParseTreeText({"1"})));
}

}  // namespace
