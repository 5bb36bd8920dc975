/*
 * Tests the TfrmMain methods that shape the list and editor grids for each kind of list and fill
 * them when a tree node is chosen. The column setters are checked for column count, header
 * captions, hidden columns, widths from shell::FittedColumnWidth, and editor rows that mirror the
 * list columns. The ListLoaders fixture adds groups, cards, a department, staff, calls, a
 * recording and a voice message to the database. It then selects nodes and checks list and editor
 * contents, cache files written or reused, error reporting, and what double-clicks on rows and on
 * the header do.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTest>

#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/ColumnWidths.h"
#include "support/GridClicks.h"
#include "support/MainWindowFixture.h"

namespace {

// Grid rows of a column-texts kind: "|"-joined cells.
QString rowOf(const platform::StringGrid* grid, int row) {
    // Joins every cell of the row with "|", so an all-empty row of n columns is n-1 bars.
    return grid->rowTexts(row).join('|');
}

// Indices of hidden columns in rising order; hiddenRows below does the same for rows.
QList<int> hiddenColumns(const platform::StringGrid* grid) {
    QList<int> hidden;
    for (int c = 0; c < grid->colCount(); ++c)
        if (grid->isColHidden(c)) hidden << c;
    return hidden;
}

QList<int> hiddenRows(const platform::StringGrid* grid) {
    QList<int> hidden;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->isRowHidden(r)) hidden << r;
    return hidden;
}

// One setter and what it must leave: list width, hidden columns, (column, width) pairs, the header
// joined by commas, editor rows, hidden editor rows, and the editor's caption in cell (0, 0).
struct SetterCase {
    const char* name;
    void (TfrmMain::*setter)();
    int columns;
    QList<int> hiddenColumns;
    QList<QPair<int, int>> widths;  // column, width
    QString header;                 // row 0 joined by ","
    int editorRows;
    QList<int> hiddenEditorRows;
    const char* editorCaption;  // editor cell (0, 0)
};

void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.name;
}

class ColumnSetters : public LoggedInWindow, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(ColumnSetters, HeaderWidthsHiddenColumnsAndEditorRows) {
    const SetterCase& c = GetParam();
    // A changed caption in the settings file leaves the display header as it is.
    ParamL->CardGroupLabel.CardGroupName = QStringLiteral("组名");
    // Saving and then loading again makes the setter see the changed caption in the settings.
    ParamL->Save();
    ParamL->Load();
    // The list starts with 7 rows and "old" in row 3, so the checks show that the setter cuts it
    // back to a header and one empty row.
    main_->sgList->grid()->setRowCount(7);
    main_->sgList->grid()->setCell(0, 3, "old");
    (main_.get()->*c.setter)();
    const platform::StringGrid* list = main_->sgList->grid();
    const platform::StringGrid* editor = main_->sgEdit->grid();
    EXPECT_EQ(list->colCount(), c.columns);
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->rowTexts(0).join(','), c.header);
    EXPECT_EQ(rowOf(list, 1), QString(c.columns - 1, '|'));
    EXPECT_EQ(hiddenColumns(list), c.hiddenColumns);
    // The Part's widths, scaled to the font in use.
    const QFontMetricsF cells(main_->sgList->font());
    const QFontMetricsF header(main_->sgList->horizontalHeader()->font());
    // Expected widths go through FittedColumnWidth with the case's width, that column's caption
    // and both fonts, just as the setter is expected to do.
    for (const auto& [column, width] : c.widths)
        EXPECT_EQ(list->colWidth(column),
                  shell::FittedColumnWidth(width, list->cell(column, 0), cells, header))
            << column;
    EXPECT_EQ(editor->rowCount(), c.editorRows);
    EXPECT_EQ(hiddenRows(editor), c.hiddenEditorRows);
    EXPECT_EQ(editor->cell(0, 0), QString::fromUtf8(c.editorCaption));
    // The editor lists the list's columns as rows: for Departments, editor cell (0, 13) equals
    // list header cell (13, 0), 状态.
    if (c.editorRows > 1) {
        EXPECT_EQ(editor->cell(0, c.editorRows - 1), list->cell(c.editorRows - 1, 0));
    }
}

// 23 captions; the Cards case hides 19 to 22 and shows 0 to 17 in its 18 editor rows.
const char* const kCardHeader =
    "头像,姓名,职务,单位,部门,手机,手机2,区号,办公电话,电话分机,分机2,其他电话,宅电,传真,电子邮件,"
    "地址,邮政编码,姓名拼音缩写,备注,分组标识,标识,序号,状态";
// 19 named captions and two empty ones, 21 columns; the editor shows the first 15.
const char* const kStaffHeader =
    "姓名,职务,手机,手机2,区号,办公电话,电话分机,分机2,其他电话,宅电,传真,电子邮件,主要业务,"
    "姓名拼音缩写,备注,部门标识,标识,序列号,状态,,";

INSTANTIATE_TEST_SUITE_P(
    Lists, ColumnSetters,
    ::testing::Values(
        SetterCase{"CardGroups",
                   &TfrmMain::SetCardGroupListColumns,
                   5,
                   {1, 2, 3, 4},
                   {{0, 64}},
                   "分组名称,分组标识,分组层次,序号,状态",
                   5,
                   {1, 2, 3, 4},
                   "分组名称"},
        SetterCase{"Cards",
                   &TfrmMain::SetCardListColumns,
                   23,
                   {19, 20, 21, 22},
                   {{0, 60}, {2, 120}, {3, 180}, {15, 200}, {17, 50}, {18, 50}},
                   kCardHeader,
                   18,
                   {},
                   "头像"},
        SetterCase{"Departments",
                   &TfrmMain::SetDepartmentListColumns,
                   14,
                   {9, 10, 11, 12, 13},
                   {{0, 64}, {6, 180}, {7, 64}},
                   "名称,领导,区号,办公电话,传真,主要业务,地址,邮政编码,其他电话,父部门ID,标识,"
                   "部门层次,序号,状态",
                   14,
                   {9, 10, 11, 12, 13},
                   "名称"},
        SetterCase{"Staff",
                   &TfrmMain::SetStaffListColumns,
                   21,
                   {15, 16, 17, 18},
                   {{1, 100}, {11, 160}, {14, 50}},
                   kStaffHeader,
                   15,
                   {},
                   "姓名"},
        SetterCase{"LocalRecordings",
                   &TfrmMain::SetLocalRecordingColumns,
                   6,
                   {},
                   {{0, 50}, {2, 160}, {4, 200}, {5, 96}},
                   "序号,标题,录音时间,录音时长,录音文件名,本地录音状态",
                   1,
                   {},
                   "标题"},
        SetterCase{"CallRecordings",
                   &TfrmMain::SetCallRecordingColumns,
                   9,
                   {},
                   {{1, 64}, {3, 100}, {7, 200}, {8, 96}},
                   "序号,录音状态,姓名,电话号码,电话时间,录音时间,录音时长,录音文件名,备注",
                   1,
                   {},
                   "备注"},
        SetterCase{"CallRecords",
                   &TfrmMain::SetCallRecordColumns,
                   7,
                   {},
                   {{2, 80}, {5, 64}, {6, 64}},
                   "序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件",
                   1,
                   {},
                   ""}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// For each setter, every shown column fits its caption, phone columns fit an 11-digit number, time
// columns fit a full date and time, and the editor's caption column fits every shown row caption.
TEST_F(LoggedInWindow, ColumnsShowAMobileADateAndEveryCaptionWhole) {
    const QFontMetricsF cells(main_->sgList->font());
    const QFontMetricsF header(main_->sgList->horizontalHeader()->font());
    const QFontMetricsF editorFont(main_->sgEdit->font());
    // The view's own padding beside a text.
    const auto room = [](const QFontMetricsF& font, const QString& text) {
        return font.horizontalAdvance(text) + 8;
    };
    const QStringList mobiles{"手机", "手机2", "电话号码"};
    const QStringList times{"电话时间", "录音时间"};
    const QList<void (TfrmMain::*)()> setters{
        &TfrmMain::SetCardGroupListColumns,  &TfrmMain::SetCardListColumns,
        &TfrmMain::SetDepartmentListColumns, &TfrmMain::SetStaffListColumns,
        &TfrmMain::SetLocalRecordingColumns, &TfrmMain::SetCallRecordingColumns,
        &TfrmMain::SetCallRecordColumns};
    for (auto setter : setters) {
        (main_.get()->*setter)();
        const platform::StringGrid* list = main_->sgList->grid();
        const platform::StringGrid* editor = main_->sgEdit->grid();
        for (int c = 0; c < list->colCount(); ++c) {
            if (list->isColHidden(c)) continue;
            const QString caption = list->cell(c, 0);
            const int width = list->colWidth(c);
            EXPECT_GE(width, room(header, caption)) << caption.toStdString();
            if (mobiles.contains(caption)) {
                EXPECT_GE(width, room(cells, "13910000000")) << caption.toStdString();
            }
            if (times.contains(caption)) {
                EXPECT_GE(width, room(cells, "2026-11-20 10:00:00")) << caption.toStdString();
            }
        }
        for (int r = 0; r < editor->rowCount(); ++r) {
            if (editor->isRowHidden(r)) continue;
            EXPECT_GE(editor->colWidth(0), room(editorFont, editor->cell(0, r)))
                << editor->cell(0, r).toStdString();
        }
    }
}

TEST(FittedColumnWidth, GrowsWithTheFontAndNeverCutsTheCaption) {
    QFont small, large;
    small.setPixelSize(12);
    large.setPixelSize(24);
    const QFontMetricsF smallFont(small), largeFont(large);
    const int narrow = shell::FittedColumnWidth(120, QString(), smallFont, smallFont);
    const int wide = shell::FittedColumnWidth(120, QString(), largeFont, smallFont);
    // Doubling the cell font roughly doubles the width, within 3 px.
    EXPECT_NEAR(wide, 2 * narrow, 3);
    const QString caption = QStringLiteral("姓名拼音缩写");
    // A width too small for the caption grows past the caption's advance, and -1 passes through
    // unchanged.
    EXPECT_GT(shell::FittedColumnWidth(10, caption, smallFont, largeFont),
              largeFont.horizontalAdvance(caption));
    EXPECT_EQ(shell::FittedColumnWidth(-1, caption, smallFont, largeFont), -1);
}

TEST_F(LoggedInWindow, DepartmentRowsElevenToThirteenAreHiddenAtHeightZero) {
    main_->SetCardListColumns();
    // The department setter runs after the card setter, so it starts from the card editor's rows.
    main_->SetDepartmentListColumns();
    const platform::StringGrid* editor = main_->sgEdit->grid();
    // Row 9, hidden in the Departments case, reads -1, while row 11 reads 0 and row 8 keeps row
    // 0's height.
    EXPECT_EQ(editor->rowHeight(9), -1);
    EXPECT_EQ(editor->rowHeight(11), 0);
    EXPECT_EQ(editor->rowHeight(8), editor->rowHeight(0));
    main_->SetCallRecordColumns();
    // The call-record setter puts row 0 at 20 px.
    EXPECT_EQ(main_->sgEdit->grid()->rowHeight(0), 20);
}

// A window with cards, staff, calls, recordings and a voice message.
class ListLoaders : public LoggedInWindow {
protected:
    void SetUp() override {
        LoggedInWindow::SetUp();
        addGroup(1, "0", "朋友");
        addCard(10, 1);
        addCard(11, 1);
        addDepartment(7, 0, 0, "总部");
        addStaff(20, 7);
        addCall(1, 0);
        addCall(2, 1);
        addCall(3, 2);
        addRecording(5, 1, "/mnt/mmc/record/2024/a.spx");
        addLeaveWord(9, "留言一");
    }
    const platform::StringGrid* list() const { return main_->sgList->grid(); }
    const platform::StringGrid* editor() const { return main_->sgEdit->grid(); }

    void showWindow() const {
        // Shows the window once; a failed ASSERT here returns only from this helper, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        if (main_->isVisible()) return;
        main_->resize(1200, 800);
        main_->show();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    }
    // A real double-click on a list row, in its first shown column.
    void doubleClickRow(int row) const {
        ASSERT_NO_FATAL_FAILURE(showWindow());
        DoubleClickGridRow(main_->sgList, row);
    }
    // A click on a header cell, then a double-click there (itself a click
    // and the double-click event).
    void doubleClickHeaderAfterAClick(int column) const {
        ASSERT_NO_FATAL_FAILURE(showWindow());
        QHeaderView* header = main_->sgList->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

// One tree node to select and what the list and editor must show afterwards.
struct NodeCase {
    const char* name;
    bool cardView;
    int node;  // absolute index selected
    int columns;
    int rows;  // list rows with the header
    int firstCol;
    const char* firstCell;  // list cell (firstCol, 1)
    int editorRows;
    const char* editorValue;  // editor cell (1, 0), or (1, 1) for cards and staff
};

void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectingANode : public ListLoaders, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(SelectingANode, ShowsItsListAndTheFirstRowInTheEditor) {
    const NodeCase& c = GetParam();
    c.cardView ? main_->LoadCardTree() : main_->LoadRecordTree();
    selectIndex(c.node);
    EXPECT_EQ(list()->colCount(), c.columns);
    EXPECT_EQ(list()->rowCount(), c.rows);
    EXPECT_EQ(list()->cell(c.firstCol, 1), QString::fromUtf8(c.firstCell));
    EXPECT_EQ(editor()->rowCount(), c.editorRows);
    // Cards (18 rows) and staff (15) hold their value in editor row 1, the others in row 0; for
    // example (1, 1) is 卡10 but a department's value is at (1, 0).
    const int valueRow = c.editorRows > 14 ? 1 : 0;
    EXPECT_EQ(editor()->cell(1, valueRow), QString::fromUtf8(c.editorValue));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// The recording's stored path /mnt/mmc/record/2024/a.spx shows in column 7 as 2024/a.spx. The call
// root lists all three calls, header included 4 rows, with call 3 first.
INSTANTIATE_TEST_SUITE_P(
    Nodes, SelectingANode,
    ::testing::Values(
        NodeCase{"CardRootShowsTheGroups", true, 0, 5, 2, 0, "朋友", 5, "朋友"},
        NodeCase{"CardGroupShowsItsCards", true, 1, 23, 3, 1, "卡10", 18, "卡10"},
        NodeCase{"DirectoryRootShowsTheDepartments", true, 2, 14, 2, 0, "总部", 14, "总部"},
        NodeCase{"DepartmentShowsItsStaff", true, 3, 21, 2, 0, "员工20", 15, ""},
        NodeCase{"CallRootShowsAllCalls", false, 0, 7, 4, 0, "3", 1, ""},
        NodeCase{"AnsweredCallsAreDirectionZero", false, 2, 7, 2, 2, "王1", 1, ""},
        NodeCase{"RecordingRootShowsAllRecordings", false, 4, 9, 2, 7, "2024/a.spx", 1, "备注5"},
        NodeCase{"AnsweredRecordings", false, 5, 9, 2, 8, "备注5", 1, "备注5"},
        NodeCase{"MissedRecordingsNone", false, 7, 9, 2, 0, "", 1, ""},
        NodeCase{"LocalRecordingsShowTheTitle", false, 8, 6, 2, 1, "留言一", 1, "留言一"}),
    [](const ::testing::TestParamInfo<NodeCase>& info) { return std::string(info.param.name); });

TEST_F(ListLoaders, MissingCacheFileIsWrittenOnSelection) {
    main_->LoadRecordTree();
    // Selecting the local-recordings node writes REC3.tmp; the group node rewrites a removed
    // Grp1.tmp and still lists both cards.
    EXPECT_FALSE(cached("REC3.tmp"));
    selectIndex(8);
    EXPECT_TRUE(cached("REC3.tmp"));
    main_->LoadCardTree();
    QFile::remove(cache("Grp1.tmp"));
    selectIndex(1);
    EXPECT_TRUE(cached("Grp1.tmp"));
    EXPECT_EQ(list()->rowCount(), 3);
}

TEST_F(ListLoaders, ExistingCacheFileIsUsedWithoutTheDatabase) {
    main_->LoadCardTree();
    // The cards leave the database after the tree is loaded, yet the group still lists both, so
    // the list comes from its cache file.
    seed("DELETE FROM BusinessCard");
    selectIndex(1);
    EXPECT_EQ(list()->rowCount(), 3);  // the list as of the last rebuild
}

TEST_F(ListLoaders, ChangedStatusCaptionFindsNoKeyAndFillsNoEditor) {
    ParamL->CardGroupLabel.Stat = QStringLiteral("卡状态");
    ParamL->Save();
    ParamL->Load();
    main_->LoadCardTree();
    // The editor is switched off first so the test can see that it stays off.
    main_->sgEdit->setEnabled(false);
    selectIndex(1);
    EXPECT_EQ(list()->rowTexts(0).join(','), kCardHeader);
    EXPECT_EQ(list()->rowCount(), 2);
    // 23 empty cells: the header stays, but no row is filled and the editor gets no value.
    EXPECT_EQ(rowOf(list(), 1), QString(22, '|'));
    EXPECT_EQ(editor()->cell(1, 1), "");
    EXPECT_FALSE(main_->sgEdit->isEnabled());
}

TEST_F(ListLoaders, EditorFollowsTheRowAndClearEditorEmptiesHiddenRows) {
    main_->LoadCardTree();
    selectIndex(2);
    main_->ShowRowInEditor(1);
    // ShowRowInEditor fills the hidden rows too; row 10 gets the department id 7, and ClearEditor
    // empties all 14 values.
    EXPECT_EQ(editor()->cell(1, 10), "7");  // the hidden id row
    main_->ClearEditor();
    EXPECT_EQ(editor()->colTexts(1), QStringList(14, QString()));
    selectIndex(1);
    main_->ShowRowInEditor(2);
    EXPECT_EQ(editor()->cell(1, 1), "卡11");
}

TEST_F(ListLoaders, UnreadableCacheFileIsReportedAndLeavesTheListEmpty) {
    main_->LoadRecordTree();
    selectIndex(4);
    QFile::remove(cache("THJL3.tmp"));
    // A directory under the cache file's name exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(cache("THJL3.tmp")));  // exists, cannot be read
    selectIndex(0);
    ASSERT_EQ(messages.boxes.size(), 1);
    // Exactly one box, starting with 无法读取文件：, and one termination; the list keeps its header with
    // one empty row.
    EXPECT_TRUE(messages.boxes[0].text.startsWith(QStringLiteral("无法读取文件：")))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(messages.terminations, 1);
    EXPECT_EQ(list()->rowTexts(0).join(','),
              QStringLiteral("序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件"));
    EXPECT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(rowOf(list(), 1), "||||||");
}

TEST_F(ListLoaders, DoubleClickOnAGroupRowSelectsItsNode) {
    addGroup(2, "0", "同事");
    main_->LoadCardTree();
    ASSERT_EQ(selectedIndex(), 0);
    // Row 2 is the added group 同事; the double-click selects its node and loads that group's 23
    // card columns.
    doubleClickRow(2);
    EXPECT_EQ(selectedName(), QStringLiteral("同事"));
    EXPECT_EQ(shapeIndex(), 2);
    EXPECT_EQ(list()->colCount(), 23);
    EXPECT_EQ(main_->sgEdit->grid()->row(), 0);
}

TEST_F(ListLoaders, DoubleClickOnADepartmentRowSelectsItById) {
    main_->LoadCardTree();
    selectIndex(2);
    doubleClickRow(1);
    EXPECT_EQ(selectedName(), QStringLiteral("总部"));
    // The department row selects 总部's node, whose list then has the 21 staff columns.
    EXPECT_EQ(list()->colCount(), 21);
}

TEST_F(ListLoaders, DoubleClickOnAnEmptyLocalListOpensNoPlayer) {
    RecordPlayer = new TRecordPlayer();
    seed("DELETE FROM LeaveWord");
    main_->LoadRecordTree();
    selectIndex(8);
    // The deleted voice messages leave an empty list, so the double-click opens no player.
    doubleClickRow(1);
    EXPECT_FALSE(RecordPlayer->isVisible());
    seed("INSERT INTO LeaveWord VALUES (3, 'b.spx', 't', '2024-01-01', 5, 0)");
    // With REC3.tmp gone, ShowSelectedNode rebuilds the list, now holding the inserted message.
    QFile::remove(cache("REC3.tmp"));
    main_->ShowSelectedNode();
    doubleClickRow(1);
    EXPECT_TRUE(RecordPlayer->isVisible());
}

TEST_F(ListLoaders, DoubleClickInARecordingCategoryOpensThePlayerButNotAfterAHeaderClick) {
    RecordPlayer = new TRecordPlayer();
    main_->LoadRecordTree();
    int category = 5;
    // Tries categories 5 to 7 for the one whose column 1 shows the recording.
    for (; category <= 7; ++category) {
        selectIndex(category);
        if (!list()->cell(1, 1).isEmpty()) break;
    }
    ASSERT_LE(category, 7) << "no category lists the recording";
    doubleClickHeaderAfterAClick(1);
    // The double-click follows a header click, and no player opens; the row double-click after it
    // does open one.
    EXPECT_FALSE(RecordPlayer->isVisible());
    doubleClickRow(1);
    EXPECT_TRUE(RecordPlayer->isVisible());
}

TEST_F(ListLoaders, DoubleClickInACardGroupStartsEditingAndElsewhereMakesEditorRowZeroCurrent) {
    main_->LoadCardTree();
    selectIndex(1);  // 朋友, directly below the card root
    main_->sgEdit->setEditable(false);
    // In a group just below the card root, a double-click makes the editor editable and gives it
    // focus.
    doubleClickRow(1);
    EXPECT_TRUE(main_->sgEdit->isEditable());
    EXPECT_TRUE(main_->sgEdit->hasFocus());

    selectIndex(3);  // 总部: its staff
    main_->sgEdit->grid()->setRow(2);
    doubleClickRow(1);
    // In a department's staff list, a double-click moves the editor from row 2 back to row 0.
    EXPECT_EQ(main_->sgEdit->grid()->row(), 0);
}

}  // namespace
