/*
 * Exercises a string grid, its Qt item model and its table view through GoogleTest cases. Grid
 * cases build a grid with fill, change cells, rows, sizes, selection or observers, then read
 * texts, counts and notices back. Model cases attach a StringGridModel and capture its signals
 * with Recorder. View cases show a StringGridView, drive it with synthetic clicks and key presses,
 * and compare the grid's selection with the view's. While one row is fixed, model and view row n
 * stands for grid row n + 1, so the helpers add or subtract one throughout.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>

#include "platform/StringGrid.h"
#include "platform/StringGridView.h"

using platform::StringGrid;
using platform::StringGridModel;
using platform::StringGridView;

namespace {

// A grid of `rows` rows whose cell (c, r) reads "c:r"; row 0 is the header.
void fill(StringGrid& g, int cols, int rows) {
    // Sizes come first: a write outside the grid is ignored, so with no columns and rows set every
    // setCell below would be dropped.
    g.setColCount(cols);
    g.setRowCount(rows);
    // Each cell names where it started, so after moves or swaps a read shows which original cell
    // ended up there; for example, column 2 of row 1 reads "2:1".
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) g.setCell(c, r, QString("%1:%2").arg(c).arg(r));
}

QStringList column0(const StringGrid& g) {
    // Header included, top to bottom; with fill each entry "0:r" names the row it came from, so
    // the list shows the current row order.
    return g.colTexts(0);
}

// Records the arguments of each emission of a signal.
template <typename... Args>
struct Recorder {
    // One tuple per emission, in emission order, with reference and const parameters decayed to
    // plain values so they stay valid after the signal returns.
    std::vector<std::tuple<std::decay_t<Args>...>> calls;
    template <typename Sender, typename Signal>
    Recorder(Sender* sender, Signal signal) {
        // Args must match the signal's parameter list for the lambda to connect; each emission
        // appends its arguments to calls.
        QObject::connect(sender, signal, [this](Args... a) { calls.emplace_back(a...); });
    }
    std::size_t count() const { return calls.size(); }
};

// A press and release at `pos`, as the user's click.
void click(QWidget* target, QPoint pos, Qt::KeyboardModifiers mods = {}) {
    // Both the local and the global position are given, so a handler reading either sees the same
    // point.
    const QPointF local(pos);
    const QPointF global = target->mapToGlobal(local);
    // Press with the left button as both the changing button and the held buttons; the release
    // below holds no button because the left one has just come up.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      mods);
    // sendEvent delivers at once, so state can be checked as soon as click returns.
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        mods);
    QApplication::sendEvent(target, &release);
}

}  // namespace

// Cells inside the old bounds survive growing, and the added cells read empty.
TEST(StringGrid, ResizingKeepsCellsInsideAndEmptiesNewOnes) {
    StringGrid g;
    fill(g, 3, 3);
    g.setColCount(5);
    g.setRowCount(4);
    EXPECT_EQ(g.cell(2, 2), "2:2");
    EXPECT_EQ(g.cell(4, 2), "");
    EXPECT_EQ(g.cell(0, 3), "");
    g.setColCount(2);
    g.setRowCount(2);
    EXPECT_EQ(g.rowTexts(1), QStringList({"0:1", "1:1"}));
    // After shrinking to 2 columns and growing back to 4, column 2 of row 1 reads empty instead of
    // "2:1": shrinking discards cells rather than hiding them.
    g.setColCount(4);
    EXPECT_EQ(g.cell(2, 1), "") << "a column cut away comes back empty";
}

// In a 2 by 2 grid, column 5 and row -1 lie outside, so both writes leave nothing; reads of any
// outside column or row give empty strings, views and lists.
TEST(StringGrid, OutsideCellsReadEmptyAndIgnoreWrites) {
    StringGrid g(2, 2);
    g.setCell(5, 0, "x");
    g.setCell(0, -1, "x");
    EXPECT_EQ(g.cell(5, 0), "");
    EXPECT_EQ(g.cell(-1, 0), "");
    EXPECT_EQ(g.cell(0, 7), "");
    EXPECT_TRUE(g.cellView(5, 0).isEmpty());
    EXPECT_TRUE(g.cellView(-1, 0).isEmpty());
    EXPECT_TRUE(g.cellView(0, 7).isEmpty());
    EXPECT_TRUE(g.rowTexts(9).isEmpty());
    EXPECT_TRUE(g.colTexts(-2).isEmpty());
}

TEST(StringGrid, RowTextsEmptyTheRowAndDropExtraFields) {
    StringGrid g;
    fill(g, 3, 2);
    // Texts fill from column 0: one text in 3 columns leaves the other two empty, and five texts
    // keep only the first three.
    g.setRowTexts(1, {"a"});
    EXPECT_EQ(g.rowTexts(1), QStringList({"a", "", ""}));
    g.setRowTexts(1, {"a", "b", "c", "d", "e"});
    EXPECT_EQ(g.rowTexts(1), QStringList({"a", "b", "c"}));
    g.clearRow(1);
    EXPECT_EQ(g.rowTexts(1), QStringList({"", "", ""}));
    EXPECT_EQ(g.cell(1, 0), "1:0") << "other rows untouched";
}

TEST(StringGrid, RowViewsCopyTheirTextsAndMayComeFromTheRowItself) {
    StringGrid g;
    fill(g, 3, 3);
    const QString kept = "kept";
    const std::vector<QStringView> some{kept};
    // One view for 3 columns: cells 1 and 2 of row 1 become empty.
    g.setRowViews(1, some);
    EXPECT_EQ(g.rowTexts(1), QStringList({"kept", "", ""}));
    // Cells of the row being replaced, reordered: read before the row changes.
    const std::vector<QStringView> own{g.cellView(2, 2), g.cellView(0, 2), g.cellView(1, 2),
                                       u"extra"};
    // The views point into row 2 itself, in the order 2, 0, 1. The expected "2:2", "0:2", "1:2"
    // shows each was read before any cell changed, and the fourth view, past the column count, is
    // dropped.
    g.setRowViews(2, own);
    EXPECT_EQ(g.rowTexts(2), QStringList({"2:2", "0:2", "1:2"}));
    EXPECT_EQ(g.rowTexts(0), QStringList({"0:0", "1:0", "2:0"})) << "other rows untouched";
    // Row 7 lies past the 3 rows, so nothing changes and no row is added.
    g.setRowViews(7, own);
    EXPECT_EQ(g.rowCount(), 3);
}

TEST(StringGrid, RowTextTakenOverIsCutAtItsEndsAndHeldInsideTheRow) {
    // ends holds one end offset into text per cell; cell i runs from the previous end to ends[i].
    struct Case {
        QString text;
        std::vector<std::uint32_t> ends;
        QStringList cells;
    };
    // For the fourth case, "abc" with ends 2, 1, 9: cell 0 is "ab"; end 1 lies before the previous
    // end 2, so cell 1 is empty; end 9 is past the length 3, so cell 2 takes the rest, "c".
    const Case cases[] = {
        {"abcdef", {1, 3, 6}, {"a", "bc", "def"}},
        {"abc", {1, 3}, {"a", "bc", ""}},             // fewer ends: empty cells after
        {"abcdefgh", {1, 2, 3, 5}, {"a", "b", "c"}},  // more ends: the rest dropped
        {"abc", {2, 1, 9}, {"ab", "", "c"}},          // out of order or past the text
        {"", {}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        StringGrid g;
        fill(g, 3, 2);
        // A separate QString made from the case's text is passed, so the case's own text stays
        // unchanged for the messages and checks that follow.
        g.setRowText(1, QString(c.text), c.ends);
        EXPECT_EQ(g.rowTexts(1), c.cells) << c.text.toStdString();
        EXPECT_EQ(g.rowTexts(0), QStringList({"0:0", "1:0", "2:0"}));
        // The middle piece of a row cut from one text is replaced; pieces 0 and 2 must still read
        // as before.
        g.setCell(1, 1, "x");
        EXPECT_EQ(g.rowTexts(1), QStringList({c.cells[0], "x", c.cells[2]}))
            << "a cell set afterwards keeps its neighbours";
    }
}

TEST(StringGrid, ColTextsFillTheColumnAndEmptyTheRowsBeyond) {
    StringGrid g;
    fill(g, 3, 4);
    // Texts fill from row 0 down, the header included: two texts in 4 rows set rows 0 and 1 and
    // empty rows 2 and 3, and five texts keep only the first four.
    g.setColTexts(1, {"a", "b"});
    EXPECT_EQ(g.colTexts(1), QStringList({"a", "b", "", ""}));
    g.setColTexts(2, {"w", "x", "y", "z", "dropped"});
    EXPECT_EQ(g.colTexts(2), QStringList({"w", "x", "y", "z"}));
    EXPECT_EQ(g.colTexts(0), QStringList({"0:0", "0:1", "0:2", "0:3"}))
        << "other columns untouched";
    // Column 3 lies outside 3 columns, so the call is ignored and no column is added.
    g.setColTexts(3, {"outside"});
    EXPECT_EQ(g.colCount(), 3);
}

TEST(StringGrid, InsertRemoveMoveAndSwapCarryWholeRows) {
    StringGrid g;
    fill(g, 2, 5);
    // An empty row goes in at index 2, and old rows 2 to 4 move down one.
    g.insertRow(2);
    EXPECT_EQ(column0(g), QStringList({"0:0", "0:1", "", "0:2", "0:3", "0:4"}));
    EXPECT_EQ(g.rowTexts(2), QStringList({"", ""}));
    g.removeRows(2, 1);
    // Removing index 2 undoes the insert; then row "0:1" is taken out and put back at index 3,
    // rows 2 and 3 move up, giving 0, 2, 3, 1, 4, and the whole row moves, column 1 included.
    g.moveRow(1, 3);
    EXPECT_EQ(column0(g), QStringList({"0:0", "0:2", "0:3", "0:1", "0:4"}));
    EXPECT_EQ(g.cell(1, 3), "1:1");
    g.moveRow(3, 1);
    EXPECT_EQ(column0(g), QStringList({"0:0", "0:1", "0:2", "0:3", "0:4"}));
    g.swapRows(1, 4);
    EXPECT_EQ(g.rowTexts(1), QStringList({"0:4", "1:4"}));
    EXPECT_EQ(g.rowTexts(4), QStringList({"0:1", "1:1"}));
    // Ten rows are asked for from index 3, but only rows 3 and 4 exist, so those two go and 3
    // remain.
    g.removeRows(3, 10);
    EXPECT_EQ(g.rowCount(), 3);
    g.insertRow(3);
    EXPECT_EQ(g.rowCount(), 4) << "inserting at the row count appends";
    // Index 9 lies past the 4 rows, so nothing is inserted.
    g.insertRow(9);
    EXPECT_EQ(g.rowCount(), 4);
}

// A row keeps its cells together: an edit of one cell leaves the others.
struct CellEdit {
    // Used as the generated test name and by PrintTo.
    const char* name;
    int col;
    const char* text;
    QStringList row;  // the whole row after the edit
};

// Lets GoogleTest print a parameter by its name in failure messages instead of its raw bytes.
void PrintTo(const CellEdit& e, std::ostream* os) {
    *os << e.name;
}

class CellEdits : public ::testing::TestWithParam<CellEdit> {};

TEST_P(CellEdits, LeaveTheOtherCellsOfTheRowAndOtherRows) {
    // Four columns and 3 rows; row 1's cells have different lengths, so a cell that grows, shrinks
    // or empties must not disturb its neighbours.
    StringGrid g(4, 3);
    g.setRowTexts(1, {"aa", "bbb", "c", "dddd"});
    g.setRowTexts(2, {"x", "y"});
    g.setCell(GetParam().col, 1, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(g.rowTexts(1), GetParam().row);
    // The views must agree with the texts for every column after the edit.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.cellView(c, 1), GetParam().row[c]) << c;
    EXPECT_EQ(g.rowTexts(2), QStringList({"x", "y", "", ""}));
    // The new text is built from the cell's own current value, so the result must be that value
    // with "!" added.
    g.setCell(GetParam().col, 1, g.cell(GetParam().col, 1) + "!");
    EXPECT_EQ(g.cell(GetParam().col, 1), GetParam().row[GetParam().col] + "!");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CellEdits,
    ::testing::Values(CellEdit{"FirstGrows", 0, "aaaaa", {"aaaaa", "bbb", "c", "dddd"}},
                      CellEdit{"MiddleShrinks", 1, "b", {"aa", "b", "c", "dddd"}},
                      CellEdit{"MiddleEmptied", 2, "", {"aa", "bbb", "", "dddd"}},
                      CellEdit{"LastReplaced", 3, "张三", {"aa", "bbb", "c", "张三"}}),
    [](const ::testing::TestParamInfo<CellEdit>& info) { return std::string(info.param.name); });

TEST(StringGrid, NegativeWidthHidesColumnAndHeightZeroOrLessHidesRow) {
    StringGrid g(4, 4);
    EXPECT_EQ(g.colWidth(1), StringGrid::kDefaultColWidth);
    // A width of -1 hides the column; the width of 0 set next does not.
    g.setColWidth(1, -1);
    g.setColWidth(2, 0);
    EXPECT_TRUE(g.isColHidden(1));
    EXPECT_FALSE(g.isColHidden(2)) << "a zero width is narrow, not hidden";
    // Row 0 has no height of its own, so it reads this default, and row 5, added later, takes it
    // too; rows 1 and 2 are hidden by heights 0 and -1.
    g.setDefaultRowHeight(19);
    g.setRowHeight(1, 0);
    g.setRowHeight(2, -1);
    g.setRowHeight(3, 20);
    EXPECT_TRUE(g.isRowHidden(1));
    EXPECT_TRUE(g.isRowHidden(2));
    EXPECT_FALSE(g.isRowHidden(3));
    EXPECT_EQ(g.rowHeight(0), 19);
    g.setRowCount(6);
    EXPECT_EQ(g.rowHeight(5), 19) << "new rows take the default height";
    g.setDefaultRowHeight(24);
    EXPECT_FALSE(g.isRowHidden(1)) << "a new default height shows every row again";
}

TEST(StringGrid, NoRowSelectedAtStartAndHeaderCannotBecomeCurrent) {
    StringGrid g(3, 4);
    // -1 means no current row, and the selection starts empty.
    EXPECT_EQ(g.row(), -1);
    EXPECT_TRUE(g.selection().isEmpty());
    g.setRow(0);
    EXPECT_EQ(g.row(), -1) << "row 0 is the fixed header";
    g.setRow(2);
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.selection().top, 2);
    EXPECT_EQ(g.selection().bottom, 2);
    // Row 9 lies past the 4 rows, so the call is refused and row 2 stays current; -1 afterwards
    // clears the current row.
    g.setRow(9);
    EXPECT_EQ(g.row(), 2) << "a row past the end is refused";
    g.setRow(-1);
    EXPECT_EQ(g.row(), -1);
}

TEST(StringGrid, BlockSelectionKeepsTopBottomAndCurrent) {
    StringGrid g(3, 10);
    // The ends may come in either order: 7 and 3 give top 3, bottom 7 and 5 rows, and the third
    // argument names the current row.
    g.setSelection(7, 3, 5);
    EXPECT_EQ(g.selection().top, 3);
    EXPECT_EQ(g.selection().bottom, 7);
    EXPECT_EQ(g.selection().count(), 5);
    EXPECT_EQ(g.row(), 5);
    // One end is row 0, so with one fixed row the block is cut to 1..4; the current row 5 lies
    // outside it.
    g.setSelection(0, 4);
    EXPECT_EQ(g.selection().top, 1) << "the header is never part of the block";
    EXPECT_EQ(g.row(), 1) << "a current row outside the block becomes its top";
    // With no fixed rows, row 0 becomes an ordinary row and can be current.
    g.setFixedRows(0);
    g.setRow(0);
    EXPECT_EQ(g.row(), 0) << "a grid without a header row selects row 0";
}

TEST(StringGrid, FixedRowsLeaveTheSelection) {
    // A grid with no rows yet; the 2 fixed rows are kept once 6 rows exist.
    StringGrid g(2, 0);
    g.setFixedRows(2);
    g.setRowCount(6);
    EXPECT_EQ(g.fixedRows(), 2) << "a header may be set before the rows";
    g.setSelection(2, 4, 4);
    // Rows 0 to 2 are now fixed, so the block 2..4 loses row 2 and becomes 3..4; current row 4
    // stays.
    g.setFixedRows(3);
    EXPECT_EQ(g.selection().top, 3);
    EXPECT_EQ(g.selection().bottom, 4);
    EXPECT_EQ(g.row(), 4);
    // All 6 rows are fixed, so no row can be selected and the current row is cleared.
    g.setFixedRows(6);
    EXPECT_EQ(g.row(), -1);
}

TEST(StringGrid, SelectionFollowsShrinkingRows) {
    StringGrid g(2, 10);
    g.setSelection(6, 9, 9);
    // Rows 8 and 9 go: the block 6..9 is cut to 6..7, and current row 9 moves to 7, the new
    // bottom.
    g.setRowCount(8);
    EXPECT_EQ(g.selection().top, 6);
    EXPECT_EQ(g.selection().bottom, 7);
    EXPECT_EQ(g.row(), 7);
    // Rows 3 to 7 go, taking the whole block; 3 rows remain, and row 2, the last one, becomes
    // current and top.
    g.removeRows(3, 5);
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.selection().top, 2);
    g.setRowCount(1);
    EXPECT_EQ(g.row(), -1) << "only the header left: nothing selected";
}

namespace {

// Counts each kind of notice; cellRanges keeps the first and last row of every cells notice, so
// tests can check which rows were reported. The about-to-insert and about-to-remove notices are
// not counted.
struct CountingObserver : platform::StringGridObserver {
    int cells = 0, inserts = 0, removes = 0, resets = 0, aboutToReset = 0, layouts = 0,
        selections = 0, destroyed = 0;
    std::vector<std::pair<int, int>> cellRanges;
    void gridCellsChanged(int first, int last) override {
        ++cells;
        cellRanges.emplace_back(first, last);
    }
    void gridAboutToInsertRows(int, int) override {}
    void gridRowsInserted() override { ++inserts; }
    void gridAboutToRemoveRows(int, int) override {}
    void gridRowsRemoved() override { ++removes; }
    void gridAboutToReset() override { ++aboutToReset; }
    void gridReset() override { ++resets; }
    void gridLayoutChanged() override { ++layouts; }
    void gridSelectionChanged() override { ++selections; }
    void gridDestroyed() override { ++destroyed; }
};

// Counts what it hears where the count outlives it.
struct OutlivedObserver : CountingObserver {
    // The count lives outside the observer, so it can still be read after the observer is
    // destroyed.
    int* heard;
    explicit OutlivedObserver(int* heard) : heard(heard) {}
    void gridCellsChanged(int, int) override { ++*heard; }
    void gridDestroyed() override { ++*heard; }
};

}  // namespace

// Nearly a thousand row edits, a resize, a hidden column and a new current row all happen while
// the scope is held.
TEST(StringGrid, UpdateScopeReportsOneResetInsteadOfEachChange) {
    CountingObserver o;
    StringGrid g(3, 2);
    g.addObserver(&o);
    {
        // The scope reports when it is destroyed at the closing brace: one about-to-reset and one
        // reset instead of thousands of notices.
        StringGrid::UpdateScope scope(g);
        g.setRowCount(1000);
        for (int r = 1; r < 1000; ++r) g.setRowTexts(r, {"a", "b"});
        g.setColWidth(1, -1);
        g.setRow(3);
    }
    EXPECT_EQ(o.aboutToReset, 1);
    EXPECT_EQ(o.resets, 1);
    EXPECT_EQ(o.cells + o.inserts + o.layouts + o.selections, 0);
    // After the scope, each change is reported on its own again.
    g.setCell(0, 1, "x");
    EXPECT_EQ(o.cells, 1);
    // A removed observer hears nothing more from the grid.
    g.removeObserver(&o);
    g.setCell(0, 1, "y");
    EXPECT_EQ(o.cells, 1);
}

// Rows made ready on another thread join the grid as empty rows after the
// rows it held; a room that does not fit is left and the rows made as usual.
struct RoomCase {
    const char* name;
    // cols and height shape the room that is made, and count is its number of rows.
    int cols, height, count;
};
void PrintTo(const RoomCase& c, std::ostream* os) {
    *os << c.name;
}
class RowRoomTaken : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RowRoomTaken, AddsEmptyRowsAfterTheRowsThere) {
    CountingObserver o;
    StringGrid g(3, 1);
    fill(g, 3, 3);
    // Row 2 is hidden before the room comes, to show that rows already present keep their heights.
    g.setRowHeight(2, 0);
    g.addObserver(&o);
    const RoomCase room = GetParam();
    // room is captured by value, so the worker thread has its own copy; the room is made off the
    // test thread.
    auto making = std::async(std::launch::async, [room] {
        return StringGrid::MakeRowRoom(room.count, room.cols, room.height);
    });
    // get waits for the worker and hands the made room to setRowCount; whatever the case, 3 empty
    // rows follow the 3 kept ones in one insert notice.
    g.setRowCount(6, making.get());
    ASSERT_EQ(g.rowCount(), 6);
    EXPECT_EQ(o.inserts, 1);
    EXPECT_EQ(column0(g), QStringList({"0:0", "0:1", "0:2", "", "", ""}));
    EXPECT_EQ(g.rowTexts(2), QStringList({"0:2", "1:2", "2:2"}));
    EXPECT_TRUE(g.isRowHidden(2));
    for (int r = 3; r < 6; ++r) {
        EXPECT_EQ(g.rowTexts(r), QStringList({"", "", ""})) << r;
        // New rows take the default height even in the other_height case, whose room was made with
        // height 7.
        EXPECT_EQ(g.rowHeight(r), StringGrid::kDefaultRowHeight) << r;
    }
    // A cell in a row that came from the room takes writes like any other.
    g.setCell(1, 5, "new");
    EXPECT_EQ(g.rowTexts(5), QStringList({"", "new", ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, RowRoomTaken,
    ::testing::Values(RoomCase{"fits", 3, StringGrid::kDefaultRowHeight, 6},
                      RoomCase{"other_columns", 2, StringGrid::kDefaultRowHeight, 6},
                      RoomCase{"other_height", 3, 7, 6},
                      RoomCase{"fewer_rows", 3, StringGrid::kDefaultRowHeight, 4},
                      RoomCase{"more_rows", 3, StringGrid::kDefaultRowHeight, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringGrid, CellUpdateScopeReportsTheRowsTouchedOnceWithoutReset) {
    using Ranges = std::vector<std::pair<int, int>>;
    CountingObserver o;
    StringGrid g(2, 10);
    g.addObserver(&o);
    {
        // Scopes may nest; only the outermost one reports.
        StringGrid::CellUpdateScope outer(g);
        g.setCell(0, 6, "a");
        {
            StringGrid::CellUpdateScope inner(g);
            g.setRowTexts(3, {"b", "c"});
        }
        EXPECT_EQ(o.cells, 0) << "nothing is heard before the outermost scope ends";
        g.setCell(1, 4, "d");
    }
    // Rows 6, 3 and 4 were touched, so one notice spans 3..6, the lowest to the highest touched
    // row, untouched row 5 included.
    EXPECT_EQ(o.cellRanges, (Ranges{{3, 6}}));
    EXPECT_EQ(o.aboutToReset + o.resets + o.layouts, 0);
    EXPECT_EQ(g.cell(0, 3), "b");
    {
        // Rows that go meanwhile are left out of the report.
        StringGrid::CellUpdateScope scope(g);
        g.setCell(0, 9, "e");
        g.setCell(0, 2, "f");
        // Rows 9 and 2 were touched, but only rows 0 to 4 remain, so the notice spans 2..4.
        g.setRowCount(5);
    }
    EXPECT_EQ(o.cellRanges, (Ranges{{3, 6}, {2, 4}}));
    { StringGrid::CellUpdateScope nothingChanged(g); }
    // A scope with no change reports nothing, so the count stays at 2.
    EXPECT_EQ(o.cells, 2);
    g.setCell(0, 1, "g");
    EXPECT_EQ(o.cellRanges.back(), std::make_pair(1, 1)) << "heard at once after the scope";
}

TEST(StringGrid, ObserversHearTheGridGoAway) {
    CountingObserver o;
    {
        StringGrid g;
        g.addObserver(&o);
    }
    // Destroying a grid with an attached observer tells it once.
    EXPECT_EQ(o.destroyed, 1);
}

// An observer that goes before its grids leaves them: neither a later change
// nor the grid going reaches it, and an observer staying is still told.
TEST(StringGrid, AnObserverThatGoesFirstIsNotToldAnyMore) {
    int goneHeard = 0, stayingHeard = 0;
    // Declared before the scope, so it outlives both grids.
    OutlivedObserver staying(&stayingHeard);
    {
        StringGrid first, second;
        // Observes both grids and is destroyed while both still exist.
        auto gone = std::make_unique<OutlivedObserver>(&goneHeard);
        first.addObserver(gone.get());
        second.addObserver(gone.get());
        first.addObserver(&staying);
        gone.reset();
        first.setCell(0, 1, "x");
        second.setCell(0, 1, "y");
    }
    EXPECT_EQ(goneHeard, 0);
    // The staying observer hears first's cell change and first's destruction; second's change goes
    // only to the destroyed observer.
    EXPECT_EQ(stayingHeard, 2);
}

// An observer deleted by another while both are being told is not told.
TEST(StringGrid, AnObserverDeletedWhileOthersAreToldIsSkipped) {
    struct Deleting : CountingObserver {
        std::unique_ptr<OutlivedObserver> other;
        // Destroys the other observer from inside a notice, while the grid is still telling its
        // observers.
        void gridCellsChanged(int, int) override { other.reset(); }
    };
    int heard = 0;
    Deleting deleting;
    StringGrid g;
    // Added first, so its handler runs and deletes the other observer before the other one's turn
    // comes.
    g.addObserver(&deleting);
    deleting.other = std::make_unique<OutlivedObserver>(&heard);
    g.addObserver(deleting.other.get());
    g.setCell(0, 1, "x");
    EXPECT_EQ(heard, 0);
}

// ---- the item model and the view -------------------------------------

TEST(StringGridModel, HeaderRowBecomesTheHorizontalHeader) {
    StringGrid g;
    fill(g, 3, 4);
    StringGridModel m(&g);
    // The grid's header row becomes the horizontal header: 4 grid rows give 3 model rows, and
    // model cell (0, 2) is grid cell (2, 1), "2:1".
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "1:0");
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), "2:1");
    // With no fixed rows, the model shows every grid row, and model row 0 is grid row 0.
    g.setFixedRows(0);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), "2:0");
}

TEST(StringGridModel, FollowsGridChanges) {
    StringGrid g;
    fill(g, 2, 3);
    StringGridModel m(&g);
    Recorder<const QModelIndex&, const QModelIndex&> changed(&m, &QAbstractItemModel::dataChanged);
    Recorder<Qt::Orientation, int, int> header(&m, &QAbstractItemModel::headerDataChanged);
    Recorder<const QModelIndex&, int, int> inserted(&m, &QAbstractItemModel::rowsInserted);
    Recorder<const QModelIndex&, int, int> removed(&m, &QAbstractItemModel::rowsRemoved);
    // Grid row 2 is model row 1 in dataChanged.
    g.setCell(1, 2, "new");
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]).row(), 1);
    // A change in the header row arrives as headerDataChanged, not dataChanged.
    g.setCell(0, 0, "caption");
    EXPECT_EQ(header.count(), 1u);
    // Growing from 3 to 6 grid rows adds grid rows 3..5, reported as model rows 2..4.
    g.setRowCount(6);
    ASSERT_EQ(inserted.count(), 1u);
    EXPECT_EQ(std::get<1>(inserted.calls[0]), 2);
    EXPECT_EQ(std::get<2>(inserted.calls[0]), 4);
    // Grid rows 1 and 2 go, reported from model row 0; 4 grid rows remain, giving 3 model rows.
    g.removeRows(1, 2);
    ASSERT_EQ(removed.count(), 1u);
    EXPECT_EQ(std::get<1>(removed.calls[0]), 0);
    EXPECT_EQ(m.rowCount(), 3);
    g.setRowCount(0);
    EXPECT_EQ(m.rowCount(), 0);
    // Two grid rows, of which row 0 is the fixed header, leave one model row.
    g.setRowCount(2);
    EXPECT_EQ(m.rowCount(), 1) << "row 0 became the header again";
}

TEST(StringGridModel, EditsOnlyOutsideFixedCellsAndReportsThem) {
    StringGrid g;
    fill(g, 2, 3);
    g.setFixedCols(1);
    StringGridModel m(&g);
    Recorder<int, int, const QString&> edited(&m, &StringGridModel::cellEdited);
    // The model refuses edits until setEditable(true).
    EXPECT_FALSE(m.setData(m.index(0, 1), "x", Qt::EditRole)) << "not editable yet";
    m.setEditable(true);
    // Model column 0 is grid column 0, which is fixed, so the edit is refused.
    EXPECT_FALSE(m.setData(m.index(0, 0), "x", Qt::EditRole)) << "fixed column";
    // Model cell (1, 1) is grid column 1, row 2; cellEdited reports column, row and text in grid
    // terms.
    EXPECT_TRUE(m.setData(m.index(1, 1), "typed", Qt::EditRole));
    EXPECT_EQ(g.cell(1, 2), "typed");
    ASSERT_EQ(edited.count(), 1u);
    EXPECT_EQ(edited.calls[0], std::make_tuple(1, 2, QString("typed")));
}

TEST(StringGridModel, GridGoingAwayLeavesAnEmptyModel) {
    auto g = std::make_unique<StringGrid>(3, 3);
    StringGridModel m(g.get());
    // The model hears the grid's destruction, so grid() is null and it reports no rows.
    g.reset();
    EXPECT_EQ(m.grid(), nullptr);
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(StringGridView, HidesColumnsAndRowsAsTheGridSays) {
    StringGrid g;
    fill(g, 4, 5);
    g.setDefaultRowHeight(19);
    g.setColWidth(0, 120);
    g.setColWidth(2, -1);
    g.setRowHeight(3, 0);
    // The view reads widths and hidden state from the grid when built: grid row 3 is view row 2,
    // and row 0's height is the default 19.
    StringGridView v(&g);
    EXPECT_EQ(v.columnWidth(0), 120);
    EXPECT_TRUE(v.isColumnHidden(2));
    EXPECT_FALSE(v.isColumnHidden(1));
    EXPECT_TRUE(v.isRowHidden(2)) << "grid row 3 is view row 2";
    EXPECT_EQ(v.rowHeight(0), 19);
    g.setColCount(5);  // the model starts afresh: hidden sections come back from the grid
    EXPECT_TRUE(v.isColumnHidden(2));
    EXPECT_TRUE(v.isRowHidden(2));
    EXPECT_EQ(v.columnWidth(0), 120);
    // Giving the column a width and the row a height again shows both.
    g.setColWidth(2, 50);
    g.setRowHeight(3, 19);
    EXPECT_FALSE(v.isColumnHidden(2));
    EXPECT_FALSE(v.isRowHidden(2));
    // An empty row goes in at grid row 1; old row 2, now shown, becomes grid row 3, which is view
    // row 2.
    g.insertRow(1);
    EXPECT_FALSE(v.isRowHidden(2));
    // Grid row 5 is view row 4.
    g.setRowHeight(5, -1);
    EXPECT_TRUE(v.isRowHidden(4));
    // Grid row 1 goes, so hidden grid row 5 becomes grid row 4, view row 3.
    g.removeRows(1, 1);
    EXPECT_TRUE(v.isRowHidden(3)) << "a hidden row keeps hidden as rows above it go";
}

// A grid of 3 columns and `rows` rows shown on screen.
struct ShownGrid {
    // g is declared before v, so the grid exists when the view is built from it and is destroyed
    // after the view.
    StringGrid g;
    StringGridView v{&g};
    explicit ShownGrid(int rows) {
        fill(g, 3, rows);
        // Sized and shown, so rows have on-screen rectangles for visualRect and clicks.
        v.resize(400, 300);
        v.show();
    }
};

TEST(StringGridView, SelectionFollowsTheGridBothWays) {
    ShownGrid shown(6);
    StringGrid& g = shown.g;
    StringGridView& v = shown.v;
    Recorder<int, int> moved(&v, &StringGridView::currentCellChanged);
    // Grid rows 2..4 are view rows 1..3, and current grid row 3 is view row 2.
    g.setSelection(2, 4, 3);
    const QModelIndexList rows = v.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(v.currentIndex().row(), 2);
    EXPECT_EQ(moved.count(), 0u) << "a change made by code is not a user move";

    // A click on the first data row selects grid row 1.
    const QRect cell = v.visualRect(v.model()->index(0, 1));
    // View cell (0, 1) is grid column 1, row 1; currentCellChanged reports column first, then row.
    click(v.viewport(), cell.center());
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), 1);
    EXPECT_EQ(g.selection().top, 1);
    EXPECT_EQ(g.selection().bottom, 1);
    ASSERT_EQ(moved.count(), 1u);
    EXPECT_EQ(moved.calls[0], std::make_tuple(1, 1));

    // Shift+click extends the block downwards.
    click(v.viewport(), v.visualRect(v.model()->index(3, 0)).center(), Qt::ShiftModifier);
    // From grid row 1, Shift+click on view row 3, grid row 4, gives the block 1..4 with row 4
    // current.
    EXPECT_EQ(g.selection().top, 1);
    EXPECT_EQ(g.selection().bottom, 4);
    EXPECT_EQ(g.row(), 4);
}

// Hiding many rows one at a time, as each is a change of its own, or in one
// update, the view ends up showing what the grid says.
class HidingManyRows : public ::testing::TestWithParam<bool> {};

// With false each change goes to the view on its own; with true they sit under one UpdateScope and
// the view rebuilds once at the end.
TEST_P(HidingManyRows, TheViewShowsTheGridsRows) {
    ShownGrid shown(40);
    StringGrid& g = shown.g;
    const auto apply = [&](const std::function<void()>& change) {
        // Returning the void result of change() from a void lambda is valid C++.
        if (!GetParam()) return change();
        const StringGrid::UpdateScope scope(g);
        change();
    };
    apply([&] {
        // Odd rows 1 to 39 are hidden, and row 4 gets height 40; grid row r is view row r - 1,
        // which the checks below follow.
        for (int r = 1; r < 40; r += 2) g.setRowHeight(r, 0);
        g.setRowHeight(4, 40);
    });
    for (int r = 1; r < 40; ++r) EXPECT_EQ(shown.v.isRowHidden(r - 1), r % 2 == 1) << r;
    EXPECT_EQ(shown.v.rowHeight(3), 40);
    apply([&] {
        // Rows are shown again by setting each one back to the default height, not by changing the
        // default.
        for (int r = 1; r < 40; r += 2) g.setRowHeight(r, g.defaultRowHeight());
        g.setRowHeight(4, g.defaultRowHeight());
    });
    for (int r = 1; r < 40; ++r) EXPECT_FALSE(shown.v.isRowHidden(r - 1)) << r;
    EXPECT_EQ(shown.v.rowHeight(3), g.defaultRowHeight()) << "back to the default height";
}

INSTANTIATE_TEST_SUITE_P(Changes, HidingManyRows, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InOneUpdate" : "OneAtATime");
                         });

// A grid of 12 rows shown with rows that may be scattered; clicks by grid row.
struct PickedRows : ShownGrid {
    PickedRows() : ShownGrid(12) {
        // Lets the view select rows that are not one block.
        v.setScatteredRows(true);
        v.resize(400, 500);
    }
    void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
        // Takes a grid row and clicks view row row - 1 at column 1.
        click(v.viewport(), v.visualRect(v.model()->index(row - 1, 1)).center(), mods);
    }
    // The grid rows the view shows selected.
    std::vector<int> shownRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : v.selectionModel()->selectedRows())
            rows.push_back(index.row() + 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<int> selectedRows() const { return g.selection().rows(); }
};

TEST(StringGridView, CtrlClickTakesOneRowInOrOutAndTheViewShowsTheRows) {
    PickedRows p;
    Recorder<int, int> moved(&p.v, &StringGridView::currentCellChanged);
    // A plain click on 3, then Ctrl on 8 and 5, gives {3, 5, 8} with 5 current; each click moved
    // the current cell.
    p.clickRow(3);
    p.clickRow(8, Qt::ControlModifier);
    p.clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(p.shownRows(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(p.g.row(), 5) << "a row taken in becomes current";
    EXPECT_EQ(moved.count(), 3u);

    // The current row taken out: the selected row nearest to it is current.
    p.clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{3, 8}));
    EXPECT_EQ(p.shownRows(), (std::vector<int>{3, 8}));
    // Selected rows 3 and 8 are 2 and 3 rows from 5, so 3 becomes current.
    EXPECT_EQ(p.g.row(), 3);
    EXPECT_EQ(p.v.currentIndex().row(), 2);
    ASSERT_EQ(moved.count(), 4u);
    EXPECT_EQ(std::get<1>(moved.calls.back()), 3);

    // Another row taken out leaves the current row where it is.
    p.clickRow(8, Qt::ControlModifier);
    // Row 8 was not current, so current row 3 stays and no move is reported.
    EXPECT_EQ(p.selectedRows(), std::vector<int>{3});
    EXPECT_EQ(p.g.row(), 3);
    EXPECT_EQ(moved.count(), 4u);
    // The one row left stays selected.
    p.clickRow(3, Qt::ControlModifier);
    EXPECT_EQ(p.selectedRows(), std::vector<int>{3});
    EXPECT_EQ(p.shownRows(), std::vector<int>{3});

    // A plain click on a row of several selects that row alone.
    p.clickRow(6, Qt::ControlModifier);
    p.clickRow(10, Qt::ControlModifier);
    // After Ctrl on 6 and 10, a plain click on 6 drops 3 and 10.
    p.clickRow(6);
    EXPECT_EQ(p.selectedRows(), std::vector<int>{6});
    EXPECT_EQ(p.shownRows(), std::vector<int>{6});
}

struct ShiftCase {
    const char* name;
    // lastKeys are the modifiers for the third click on lastRow, and selected is the grid rows
    // expected after it.
    Qt::KeyboardModifiers lastKeys;
    int lastRow;
    std::vector<int> selected;
};

void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << c.name;
}

class ShiftClicks : public ::testing::TestWithParam<ShiftCase> {};

// After a click on 2 and a Ctrl+click on 6, Shift+click goes from row 6.
TEST_P(ShiftClicks, SelectFromTheLastRowClicked) {
    const ShiftCase& c = GetParam();
    PickedRows p;
    p.clickRow(2);
    p.clickRow(6, Qt::ControlModifier);
    // Shift alone replaces {2, 6} with the block from 6 to lastRow; Shift with Ctrl keeps row 2
    // and adds 6..8.
    p.clickRow(c.lastRow, c.lastKeys);
    EXPECT_EQ(p.selectedRows(), c.selected);
    EXPECT_EQ(p.shownRows(), c.selected);
    EXPECT_EQ(p.g.row(), c.lastRow);
    // A second Shift+click starts from the same row.
    p.clickRow(9, Qt::ShiftModifier);
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{6, 7, 8, 9}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShiftClicks,
    ::testing::Values(
        ShiftCase{"Up", Qt::ShiftModifier, 4, {4, 5, 6}},
        ShiftCase{"Down", Qt::ShiftModifier, 8, {6, 7, 8}},
        ShiftCase{"WithCtrlAdded", Qt::ShiftModifier | Qt::ControlModifier, 8, {2, 6, 7, 8}}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

// The check is asked before the current row moves, and only then; a refusal
// leaves the rows as they were.
TEST(StringGridView, CtrlClickAsksTheCheckBeforeTheCurrentRowMoves) {
    PickedRows p;
    // The plain click on 8 comes before any check is set.
    p.clickRow(8);
    std::vector<int> asked;
    bool allow = true;
    // The check receives column and row; a false return refuses the change.
    p.v.setSelectCellCheck([&](int, int row) {
        asked.push_back(row);
        return allow;
    });
    p.clickRow(3, Qt::ControlModifier);
    p.clickRow(5, Qt::ControlModifier);
    // Rows 3 and 5 were each asked about as they became current.
    ASSERT_EQ(asked, (std::vector<int>{3, 5}));
    asked.clear();
    allow = false;
    p.clickRow(3, Qt::ControlModifier);
    EXPECT_TRUE(asked.empty()) << "a row other than the current one goes without a question";
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{5, 8}));
    // Taking out current row 5 would make 8 current, so 8 is asked about and refused; the Ctrl
    // click on 10 and the Shift click on 11 are refused too.
    p.clickRow(5, Qt::ControlModifier);
    p.clickRow(10, Qt::ControlModifier);
    p.clickRow(11, Qt::ShiftModifier);
    EXPECT_EQ(asked, (std::vector<int>{8, 10, 11}));
    EXPECT_EQ(p.selectedRows(), (std::vector<int>{5, 8}));
    EXPECT_EQ(p.shownRows(), (std::vector<int>{5, 8}));
    EXPECT_EQ(p.g.row(), 5);
}

// From rows picked apart, keys move and extend the selection as one block,
// even with Ctrl.
TEST(StringGridView, KeysKeepTheCurrentRowSelected) {
    PickedRows p;
    p.clickRow(3);
    p.clickRow(6, Qt::ControlModifier);
    ASSERT_EQ(p.selectedRows(), (std::vector<int>{3, 6}));
    // From {3, 6} with 6 current, Ctrl+Down moves to row 7 and selects it alone.
    QTest::keyClick(&p.v, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(p.g.row(), 7);
    EXPECT_EQ(p.selectedRows(), std::vector<int>{7});
    QTest::keyClick(&p.v, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(p.g.selection().contains(p.g.row()));
    EXPECT_EQ(p.shownRows(), p.selectedRows());
    // Ctrl+A selects all 11 rows below the header and leaves row 7 current.
    QTest::keyClick(&p.v, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(p.g.selection().count(), 11);
    EXPECT_EQ(p.g.row(), 7);
}

TEST(GridSelection, RunsJoinSplitAndFindTheNearestRow) {
    using platform::GridSelection;
    const GridSelection picked = GridSelection::of({{8, 9}, {3, 3}, {5, 6}, {4, 4}});
    // Runs are sorted, and each run starting right after the previous one ends joins it: 3, 4 and
    // 5..6 make 3..6; 8..9 stays apart because row 7 lies between; count is 4 + 2.
    EXPECT_EQ(picked.runs, (std::vector<GridSelection::Run>{{3, 6}, {8, 9}}));
    EXPECT_EQ(picked.top, 3);
    EXPECT_EQ(picked.bottom, 9);
    EXPECT_EQ(picked.count(), 6);
    EXPECT_FALSE(picked.contains(7));
    // Removing 5 splits 3..6 into 3..4 and 6.
    const GridSelection split = picked.without(5);
    EXPECT_EQ(split.rows(), (std::vector<int>{3, 4, 6, 8, 9}));
    // Adding 7 joins 6 and 8..9 into 6..9.
    EXPECT_EQ(split.with(7, 7).runs, (std::vector<GridSelection::Run>{{3, 4}, {6, 9}}));
    EXPECT_EQ(split.nearest(5), 4) << "on a tie the row above";
    // Rows 6 and 8 are each 1 from 7, and the tie goes to the row above.
    EXPECT_EQ(split.nearest(7), 6);
    EXPECT_EQ(split.without(9).without(8).bottom, 6);
    // With no row left, top reads -1.
    EXPECT_EQ(GridSelection::of({{2, 2}}).without(2).top, -1);
}

TEST(StringGrid, ScatteredRowsFollowShrinkingRows) {
    StringGrid g(2, 12);
    // The runs are 2..3, 6 and 9..10, with 9 current.
    g.setSelection(platform::GridSelection::of({{2, 3}, {6, 6}, {9, 10}}), 9);
    // Rows 10 and 11 go, so the run 9..10 is cut to 9.
    g.setRowCount(10);
    EXPECT_EQ(g.selection().rows(), (std::vector<int>{2, 3, 6, 9}));
    EXPECT_EQ(g.row(), 9);
    // Rows 8 and 9 go; current row 9 is gone, and of {2, 3, 6} row 6 is nearest.
    g.setRowCount(8);
    EXPECT_EQ(g.selection().rows(), (std::vector<int>{2, 3, 6}));
    EXPECT_EQ(g.row(), 6) << "the current row went: the nearest selected row is current";
}

TEST(StringGridView, ASelectedBlockEndsAtItsShownRows) {
    ShownGrid shown(10);
    StringGrid& g = shown.g;
    g.setRowHeight(2, 0);
    g.setRowHeight(6, 0);
    // View rows 1..5 are grid rows 2..6, whose first and last are hidden.
    const QItemSelection block(shown.v.model()->index(1, 0), shown.v.model()->index(5, 2));
    // NoUpdate sets view row 3, grid row 4, current without touching the selection.
    shown.v.selectionModel()->setCurrentIndex(shown.v.model()->index(3, 0),
                                              QItemSelectionModel::NoUpdate);
    shown.v.selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
    // Hidden grid rows 2 and 6 at the ends are left out, so the grid block is 3..5.
    EXPECT_EQ(g.selection().top, 3);
    EXPECT_EQ(g.selection().bottom, 5);
    EXPECT_EQ(g.row(), 4);
}

TEST(StringGridView, HeaderClickReportsTheFixedCell) {
    ShownGrid shown(3);
    StringGridView& v = shown.v;
    Recorder<int, int> clicked(&v, &StringGridView::fixedCellClicked);
    QHeaderView* h = v.horizontalHeader();
    // Five pixels into section 2 at mid-height; the signal reports column 2, row 0.
    click(h->viewport(), QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    ASSERT_EQ(clicked.count(), 1u);
    EXPECT_EQ(clicked.calls[0], std::make_tuple(2, 0));
}

TEST(StringGridView, ScrollsByGridColumnsAndRows) {
    StringGrid g;
    fill(g, 20, 60);
    g.setDefaultRowHeight(20);
    g.setColWidth(2, -1);
    g.setRowHeight(3, 0);
    StringGridView v(&g);
    v.resize(300, 200);
    v.show();
    EXPECT_EQ(v.leftCol(), 0);
    // The first scrollable row is 1, below the fixed header.
    EXPECT_EQ(v.topRow(), 1);
    v.setLeftCol(4);
    EXPECT_EQ(v.leftCol(), 4) << "the hidden column 2 does not count";
    v.setTopRow(10);
    EXPECT_EQ(v.topRow(), 10) << "the hidden row 3 does not count";
    // The number of whole rows that fit: more than 3, and at 20 pixels each within the viewport
    // height.
    const int fits = v.visibleRowCount();
    EXPECT_GT(fits, 3);
    EXPECT_LE(fits * 20, v.viewport()->height());
    // Row 0 is the fixed header, so the request is refused and row 10 stays on top.
    v.setTopRow(0);
    EXPECT_EQ(v.topRow(), 10) << "the header row cannot scroll";
}
