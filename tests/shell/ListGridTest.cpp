// The list grid as the user moves through it: row changes through the
// ask-to-save gate, the horizontal position kept, sorting by a header click,
// and the tree menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include "ViewWindowFixture.h"

namespace {

// Captions of the call-recording list; column 6 holds the duration that the sort tests click on.
const QStringList kRecordingHeader = {"序号",     "录音状态", "姓名",       "电话号码", "电话时间",
                                      "录音时间", "录音时长", "录音文件名", "备注"};

// Shows the main window at a fixed size, so header sections and cells have real positions for the
// synthetic clicks below.
class ListGrid : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        main_->resize(1000, 700);
        main_->show();
        // Lets the show and the resize take effect before any geometry is read.
        QApplication::processEvents();
    }
    // Rows of call recordings: id and duration given, the rest made up.
    void recordings(const QList<std::pair<QString, QString>>& rows) {
        // Each row carries the given id in column 0 and the duration in column 6; the remark
        // column holds a single blank.
        QList<QStringList> cells;
        for (const auto& [id, duration] : rows)
            cells.append({id, "1", QStringLiteral("张三"), "8001", "2024-03-05 09:00",
                          "2024-03-05 09:00", duration, "r" + id + ".spx", " "});
        fillList(kRecordingHeader, cells);
    }
    // Reads from row 1 on, skipping the header row; cell takes the column first.
    QStringList column(int col) const {
        QStringList texts;
        for (int row = 1; row < list().rowCount(); ++row) texts << list().cell(col, row);
        return texts;
    }
    // Presses at the middle of the section, in viewport coordinates, because
    // sectionViewportPosition already allows for horizontal scrolling.
    void clickHeader(int col) {
        QHeaderView* header = main_->sgList->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                        header->height() / 2);
        mouse(header->viewport(), at);
    }
    // gridModel()->viewRow turns the grid row into the row the view's model uses before visualRect
    // is asked.
    void clickRow(int row, int col) {
        const QRect cell = main_->sgList->visualRect(
            main_->sgList->model()->index(main_->sgList->gridModel()->viewRow(row), col));
        mouse(main_->sgList->viewport(), cell.center());
    }
    // sendEvent delivers press and release at once, without an event loop; the release carries no
    // held buttons.
    static void mouse(QWidget* target, QPoint at) {
        QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    }
    // Sends only a key press, to the list itself.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(main_->sgList, &down);
    }
};

// ---------------------------------------------------------------- sorting

TEST_F(ListGrid, DurationHeaderSortsAsNumbersThenTheOtherWay) {
    select({"通话录音管理", "0"});
    recordings({{"1", "10"}, {"2", "9"}, {"3", "100"}, {"4", "9"}});
    clickHeader(6);
    EXPECT_EQ(column(6), QStringList({"9", "9", "10", "100"}));
    // Ids 2 and 4 share duration 9 and stay in their first order.
    EXPECT_EQ(column(0), QStringList({"2", "4", "1", "3"}));
    EXPECT_TRUE(main_->HeaderClicked);
    // SortAscending holds the direction of the next click: after an ascending sort it is false,
    // after the descending one true.
    EXPECT_FALSE(main_->SortAscending);
    clickHeader(6);
    EXPECT_EQ(column(6), QStringList({"100", "10", "9", "9"}));
    EXPECT_EQ(column(0), QStringList({"3", "1", "2", "4"}));
    EXPECT_TRUE(main_->SortAscending);
}

TEST_F(ListGrid, NameHeaderSortsAsText) {
    select({"本地录音管理"});
    fillList({"序号", "标题", "录音时间", "录音时长", "录音文件名", "本地录音状态"},
             {{"1", "b"}, {"2", "a"}, {"3", "c"}});
    clickHeader(1);
    EXPECT_EQ(column(1), QStringList({"a", "b", "c"}));
}

// In the card list a header click sets HeaderClicked but neither reorders the rows nor turns the
// direction.
TEST_F(ListGrid, CardListHeaderDoesNotSort) {
    select({"名片管理", "1"});
    fillList({"头像", "姓名"}, {{"1", "b"}, {"2", "a"}});
    clickHeader(1);
    EXPECT_EQ(column(1), QStringList({"b", "a"}));
    EXPECT_TRUE(main_->HeaderClicked);
    EXPECT_TRUE(main_->SortAscending);
}

TEST_F(ListGrid, EmptyRecordListHeaderDoesNothing) {
    select({"通话记录"});
    // One row with a blank id and a blank duration: a header click leaves the direction as it was.
    recordings({{" ", " "}});
    clickHeader(0);
    EXPECT_TRUE(main_->SortAscending);
}

TEST_F(ListGrid, PickerSortFlipsTheMainListsNextDirection) {
    recordings({{"2", "5"}, {"1", "6"}});
    platform::StringGrid picker(2, 3);
    picker.setRowTexts(1, {"b", "x"});
    picker.setRowTexts(2, {"a", "y"});
    // Sorts the separate picker grid by column 0; the row a,y moves up whole, the main list keeps
    // its order, yet the main list's next direction still turns.
    main_->SortGrid(&picker, 0, true, true);
    EXPECT_EQ(picker.cell(0, 1), "a");
    EXPECT_EQ(picker.cell(1, 1), "y");
    EXPECT_FALSE(main_->SortAscending);
    EXPECT_EQ(column(0), QStringList({"2", "1"}));
}

TEST_F(ListGrid, ListClickClearsTheHeaderFlag) {
    select({"通话录音管理"});
    recordings({{"1", "10"}, {"2", "9"}});
    clickHeader(6);
    ASSERT_TRUE(main_->HeaderClicked);
    // Any click in the list body clears the flag that a header click set.
    clickRow(2, 2);
    EXPECT_FALSE(main_->HeaderClicked);
}

// ---------------------------------------------------------------- row changes

TEST_F(ListGrid, RowChangeSetsTheStatesOfTheNewRow) {
    select({"名片管理", "1"});
    fillList({"头像", "姓名"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // Row 2 of 3 has rows on both sides, so both step buttons are on; Down reaches the last row
    // and turns the down button off.
    clickRow(2, 1);
    EXPECT_EQ(list().row(), 2);
    EXPECT_TRUE(main_->tlbEditUpRecord->isEnabled());
    EXPECT_TRUE(main_->tlbEditDownRecord->isEnabled());
    key(Qt::Key_Down);
    EXPECT_EQ(list().row(), 3);
    EXPECT_FALSE(main_->tlbEditDownRecord->isEnabled());
}

TEST_F(ListGrid, PendingEditsAskOnceOnARowChange) {
    select({"名片管理", "1"});
    fillList({"头像", "姓名"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    clickRow(1, 1);
    // An enabled save button stands for edits not yet saved; the preset answer No is given to the
    // question.
    main_->tlbEditSave->setEnabled(true);
    messages.answer(platform::IDNO);
    key(Qt::Key_Down);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名片已经修改，要保存吗？")});
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    key(Qt::Key_Down);
    clickRow(1, 1);
    // Only the first move asks: after No the save button is off, so the later Down and click raise
    // no box.
    EXPECT_EQ(messages.boxes.size(), 1);
}

// ---------------------------------------------------------------- scroll position

TEST_F(ListGrid, AnotherRowKeepsTheFirstVisibleColumn) {
    select({"通话录音管理"});
    QList<std::pair<QString, QString>> rows;
    // Thirty rows at 200 px a column overflow the 1000 px window both ways, so there is room to
    // scroll sideways and down.
    for (int i = 1; i <= 30; ++i) rows.append({QString::number(i), "5"});
    recordings(rows);
    for (int col = 0; col < list().colCount(); ++col) list().setColWidth(col, 200);
    QApplication::processEvents();
    clickRow(1, 0);
    main_->sgList->setLeftCol(4);
    ASSERT_EQ(main_->sgList->leftCol(), 4);
    key(Qt::Key_Down);
    EXPECT_EQ(list().row(), 2);
    EXPECT_EQ(main_->sgList->leftCol(), 4);
    // A click on column 5, already in view, leaves the first visible column at 4.
    clickRow(5, 5);
    EXPECT_EQ(list().row(), 5);
    EXPECT_EQ(main_->sgList->leftCol(), 4);
    // Far down: the list scrolls to the row, but not sideways.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(list().row(), 30);
    EXPECT_EQ(main_->sgList->leftCol(), 4);
    // A top row past 1 shows that the list did scroll down.
    EXPECT_GT(main_->sgList->topRow(), 1);
    // Moving along the row still scrolls sideways.
    key(Qt::Key_Home);
    EXPECT_EQ(main_->sgList->leftCol(), 0);
}

// ---------------------------------------------------------------- tree menu and splitters

TEST_F(ListGrid, TreeMenuExpandsAndCollapses) {
    // Selecting nodes under both top-level items, before everything is collapsed.
    select({"名片管理", "1", "11"});
    select({"内部通讯", "2"});
    main_->tvTree->collapseAll();
    main_->pmiTreeExpand->trigger();
    EXPECT_TRUE(main_->tvTree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(main_->tvTree->topLevelItem(0)->child(0)->isExpanded());
    main_->pmiTreeClose->trigger();
    EXPECT_FALSE(main_->tvTree->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(main_->tvTree->topLevelItem(1)->isExpanded());
    // With the player shown, the expand action leaves the first top-level item collapsed.
    showPlayer();
    main_->pmiTreeExpand->trigger();
    EXPECT_FALSE(main_->tvTree->topLevelItem(0)->isExpanded());
}

TEST_F(ListGrid, SplittersNeverHideTheTreeBarOrTheEditPanel) {
    // Asks the splitters for a zero-width tree pane and a zero-height edit pane; the panels must
    // keep the tree toolbar's width and some height.
    main_->splHorazontal->setSizes({0, 1000});
    main_->splVertical->setSizes({1000, 0});
    QApplication::processEvents();
    EXPECT_GE(main_->pnlTree->width(), main_->tlbTree->width());
    EXPECT_GT(main_->pnlEdit->height(), 0);
}

}  // namespace

namespace {

TEST_F(ListGrid, ClickedCallRecordBecomesTheCurrentRecording) {
    select({"通话记录", "1"});
    fillList({"序号", "通话状态", "姓名", "电话号码", "电话时间", "通话时长", "录音文件"},
             {{"12", "1", QStringLiteral("张三"), "8001", "t", "30", "有"},
              {"13", "1", QStringLiteral("李四"), "8002", "t", "40", "无"}});
    // A click on a call record makes its id and name the current recording.
    clickRow(1, 2);
    EXPECT_EQ(main_->Recording.id, "12");
    EXPECT_EQ(main_->Recording.name, QStringLiteral("张三"));
    key(Qt::Key_Down);
    EXPECT_EQ(main_->Recording.id, "13");
    // The second row's recording-file column reads 无, and after moving there the play button is
    // off.
    EXPECT_FALSE(main_->tlbPlayRecordbtn->isEnabled());
}

TEST_F(ListGrid, ClickInARecordingListLeavesTheCurrentRecording) {
    select({"通话录音管理"});
    recordings({{"1", "10"}, {"2", "9"}});
    clickRow(2, 2);
    // A click in the call-recording list leaves the current recording empty.
    EXPECT_TRUE(main_->Recording.id.isEmpty());
}

}  // namespace
