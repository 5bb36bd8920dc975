// Deleting list rows through the real main window: the database rows, the
// grid rows, the member lists' cache files and the recording files.
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include "core/ParamL.h"
#include "editing/EditingFixture.h"
#include "platform/DiskSpace.h"
#include "support/FolderListing.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"
#include "support/ReadOnlyFolder.h"

namespace {

// Caption expected on every deletion question box and on the second question about a call's
// recordings, spaces included, so comparisons must keep them.
const QString kCaption = QStringLiteral(" 警告 ！ ！ ！ ");

// Seeds one small list of each deletable kind in the fresh window, so each test starts with known
// ids and recording files.
class RowDeletion : public EditingWindow {
protected:
    void SetUp() override {
        EditingWindow::SetUp();
        seedRows();
    }
    // Logs in anew on another data folder, shows the window and seeds it
    // unless it was seeded before.
    void showOn(const QString& dataDir, bool seeded = false) {
        logIn(dataDir);
        // Marked logged in by hand after logIn, and the window is placed and sized so row clicks
        // land on visible cells; the exposure wait keeps later clicks from reaching a window not
        // yet drawn.
        main_->LoggedIn = true;
        main_->move(0, 0);
        main_->resize(1200, 800);
        main_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
        // The killed child passes true because its parent already seeded and extended that folder;
        // seeding again would insert the same ids twice.
        if (!seeded) seedRows();
    }
    // Cards 10 and 11 in group 1, staff 20 and 21 in department 7, items 30 and 31 in resource
    // group 3, calls 1 and 2, recordings 5 and 6 of call 2, local recordings 8 and 9, and the four
    // files those rows are checked against.
    void seedRows() const {
        addGroup(1, "0", "朋友");
        addCard(10, 1);
        addCard(11, 1);
        giveCardsAvatars();
        addDepartment(7, 0, 0, "总部");
        addStaff(20, 7);
        addStaff(21, 7);
        // Resource group 3, named 新闻, is the tree node the LocalInformation case selects.
        seed("INSERT INTO GrpResource VALUES (3, '新闻', 0, 3, 0)");
        // Each item's order equals its id, so item 30 lists before item 31.
        for (int id : {30, 31})
            seed(QStringLiteral("INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_Order, "
                                "LR_Status) VALUES (%1, 3, '条目%1', %1, 0)")
                     .arg(id));
        // Call 1 shows 无 and is deleted with one question; call 2 shows 有 and owns recordings 5
        // and 6, which is what triggers the second question.
        addCallWith(1, 0);
        addCallWith(2, 1);
        // Stored under the telephone's path prefix; the deletion maps it to day1/5.spx below the
        // recording folder, as the RecordingNames cases check.
        addRecording(5, 2, "/mnt/mmc/record/day1/5.spx");
        addRecording(6, 2, "/mnt/mmc/record/day1/6.spx");
        addLeaveWord(8, "留言八");
        addLeaveWord(9, "留言");
        for (const char* file : {"day1/5.spx", "day1/6.spx", "8.spx", "9.spx"}) putRecording(file);
    }
    // A call whose recording flag shows "有" (1) or "无" (0) in its list.
    void addCallWith(int id, int recordings) const {
        // The third value is the recording flag from the recordings argument; name and number are
        // built from the id, so call 2 is 王2 at 13800002.
        seed(QStringLiteral("INSERT INTO CallRecord VALUES (%1, 1, %2, '王%1', '1380000%1', "
                            "'2024-01-01 10:00:00', 30, 0, 0)")
                 .arg(id)
                 .arg(recordings));
    }
    // Loads only the tree; a test must still select a node before the list holds rows.
    void enterView(bool cardView) const {
        cardView ? main_->LoadCardTree() : main_->LoadRecordTree();
    }
};

// ---------------------------------------------------------------- six kinds

struct KindCase {
    // Printed as the test name by PrintTo and kindName.
    const char* name;
    bool cardView;
    // Tree node whose list holds the rows, matched by its text.
    const char* node;
    // Exact question text, with any leading space; a multi-row delete appends a count line to it.
    const char* question;
    // Table and id column feed stored() and total() as SQL text.
    const char* table;
    const char* idColumn;
    int id;
    // Id of a row in the same list that must survive, proving the delete took one row only.
    int other;  // a row of the same list that stays
    // Grid column that shows the id: 20 for cards, 16 for staff, 10 for items, 0 in the record
    // view lists.
    int idListColumn;
    const char* file;   // below the recording folder; null: none
    // Cache file named after the group, department or resource group; after a delete its lines
    // must equal the grid's lines.
    const char* cache;  // the list's cache file; null: none
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class DeletionKinds : public RowDeletion, public ::testing::WithParamInterface<KindCase> {
protected:
    // Counts rows carrying the id in the kind's table, so 1 means stored and 0 means deleted; for
    // Cards and id 10 the query is SELECT COUNT(*) FROM BusinessCard WHERE BC_Id=10.
    int stored(int id) const {
        const KindCase& c = GetParam();
        return count(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3").arg(c.table, c.idColumn).arg(id));
    }
    // Selects the kind's list and the row of its id, then deletes it.
    void deleteRow(int answer) {
        const KindCase& c = GetParam();
        enterView(c.cardView);
        selectNode(QString::fromUtf8(c.node));
        // Row 0 is the header and rowWith gives -1 when nothing matches, so only a positive row is
        // a found data row.
        const int row = rowWith(c.idListColumn, QString::number(c.id));
        ASSERT_GT(row, 0);
        clickRow(row);
        // The answer is queued before the click because the box is answered during the click
        // itself.
        messages.answer(answer);
        click(main_->tlbEditDeleteRecord);
    }
};

// OK must ask exactly one question, and remove the stored row, its file, its grid row, and keep
// the cache file in line with the grid.
TEST_P(DeletionKinds, OkAsksTheKindsQuestionAndDeletesRowFileAndListRow) {
    const KindCase& c = GetParam();
    deleteRow(platform::IDOK);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QString::fromUtf8(c.question));
    EXPECT_EQ(messages.boxes[0].caption, kCaption);
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_OKCANCEL);
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONINFORMATION);
    EXPECT_EQ(stored(c.id), 0);
    EXPECT_EQ(stored(c.other), 1);
    // Only the two recording kinds name a file; the others check no file.
    if (c.file) {
        EXPECT_FALSE(recordingExists(c.file));
    }
    EXPECT_EQ(rowWith(c.idListColumn, QString::number(c.id)), -1);
    if (c.cache) {
        EXPECT_EQ(cacheLines(c.cache), gridLines());
    }
    // The record view was rebuilt from the database: its list shows the rest.
    if (!c.cardView) {
        EXPECT_EQ(selectedName(), QString::fromUtf8(c.node));
    }
}

// Cancel at the only question must leave the row, its file and its grid row.
TEST_P(DeletionKinds, CancelDeletesNothing) {
    const KindCase& c = GetParam();
    deleteRow(platform::IDCANCEL);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(stored(c.id), 1);
    if (c.file) {
        EXPECT_TRUE(recordingExists(c.file));
    }
    EXPECT_GT(rowWith(c.idListColumn, QString::number(c.id)), 0);
}

// The same six kinds feed both DeletionKinds and PickedRows; LocalRecordings deletes 9 and keeps
// 8, the reverse of the other kinds' order.
const KindCase kDeletionKinds[] = {
    KindCase{"Cards", true, "朋友", "确定要删除选中的名片吗？", "BusinessCard", "BC_Id", 10, 11, 20,
             nullptr, "Grp1.tmp"},
    KindCase{"Staff", true, "总部", "确定要删除选中的职员记录吗 ？", "Staff", "SC_Id", 20, 21, 16,
             nullptr, "Dep7.tmp"},
    KindCase{"LocalInformation", true, "新闻", "确定要删除选中的记录吗？", "LocalResource", "LR_Id",
             30, 31, 10, nullptr, "Res3.tmp"},
    KindCase{"CallRecordings", false, "通话录音管理", " 确定要删除选中的录音文件吗？",
             "VoiceRecord", "VRec_Id", 5, 6, 0, "day1/5.spx", nullptr},
    KindCase{"CallRecordWithoutRecordings", false, "通话记录", " 确定要删除选中的通话记录吗？",
             "CallRecord", "CRec_Id", 1, 2, 0, nullptr, nullptr},
    KindCase{"LocalRecordings", false, "本地录音管理", " 确定要删除选中录音文件吗？", "LeaveWord",
             "LW_Id", 9, 8, 0, "9.spx", nullptr}};

// Name generator shared by both instantiations below.
std::string kindName(const ::testing::TestParamInfo<KindCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Roots, DeletionKinds, ::testing::ValuesIn(kDeletionKinds), kindName);

// ---------------------------------------------------------------- picked rows

// Each kind's list with eight rows or more.
class PickedRows : public DeletionKinds {
protected:
    // Adds six rows of each kind (ids 12 to 17 shifted per table), so every list has eight data
    // rows plus the header, which the tests' rowCount of at least 9 relies on.
    void SetUp() override {
        DeletionKinds::SetUp();
        for (int id = 12; id <= 17; ++id) {
            addCard(id, 1);
            addStaff(id + 10, 7);
            seed(QStringLiteral("INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_Order, "
                                "LR_Status) VALUES (%1, 3, '条目%1', %1, 0)")
                     .arg(id + 20));
            // Calls 3 to 8 without recordings, recordings 7 to 12 on call 1 without a file path,
            // and local recordings 10 to 15.
            addCallWith(id - 9, 0);
            addRecording(id - 5, 1);
            addLeaveWord(id - 2, QStringLiteral("留言%1").arg(id));
        }
        // Called again because the new cards need avatars as the first ones did.
        giveCardsAvatars();
    }
    // Counts every row of the kind's table, to check that a delete took exactly the picked rows.
    int total() const {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(GetParam().table));
    }
};

// Ctrl+click takes single rows in and out; a delete asks about and deletes
// exactly the rows picked.
TEST_P(PickedRows, CtrlClickedRowsAreTheRowsDeleted) {
    // Picks rows 3, 8 and 5 in that order; the counter names the last clicked row, 5, as current.
    const KindCase& c = GetParam();
    enterView(c.cardView);
    selectNode(QString::fromUtf8(c.node));
    ASSERT_GE(list()->rowCount(), 9);
    clickRow(3);
    clickRow(8, Qt::ControlModifier);
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(list()->selection().rows(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(shownRows(), (std::vector<int>{3, 5, 8}));
    EXPECT_TRUE(main_->lblCount->text().contains(QStringLiteral("已选3 条  第5 条")))
        << main_->lblCount->text().toStdString();
    // A second Ctrl+click on row 5 drops it from the selection, and the counter then names row 3.
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(list()->selection().rows(), (std::vector<int>{3, 8}));
    EXPECT_EQ(shownRows(), (std::vector<int>{3, 8}));
    EXPECT_TRUE(main_->lblCount->text().contains(QStringLiteral("已选2 条  第3 条")))
        << main_->lblCount->text().toStdString();

    // Ids are read before the delete because the rows below shift up afterwards; cells are trimmed
    // because they may carry padding.
    const int picked[] = {list()->cell(c.idListColumn, 3).trimmed().toInt(),
                          list()->cell(c.idListColumn, 8).trimmed().toInt()};
    const int before = total();
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    ASSERT_EQ(messages.boxes.size(), 1);
    // Two picked rows add the count line (共 2 条) after the kind's question.
    EXPECT_EQ(messages.boxes[0].text,
              QString::fromUtf8(c.question) + QStringLiteral("\n（共 2 条）"));
    EXPECT_EQ(stored(picked[0]), 0);
    EXPECT_EQ(stored(picked[1]), 0);
    EXPECT_EQ(total(), before - 2);
    if (c.cache) {
        EXPECT_EQ(cacheLines(c.cache), gridLines());
    }
}

// After a delete the counter counts the rows the list shows highlighted, and
// a list emptied by a delete highlights no blank row.
TEST_P(PickedRows, AfterADeleteTheCounterAndTheHighlightedRowsAgree) {
    // Two rows are deleted first; after that exactly one row may show highlighted and it must be
    // the selection.
    const KindCase& c = GetParam();
    enterView(c.cardView);
    selectNode(QString::fromUtf8(c.node));
    ASSERT_GE(list()->rowCount(), 9);
    clickRow(3);
    clickRow(8, Qt::ControlModifier);
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    // Called directly so the counter is refreshed now instead of on its timer.
    main_->tmStatusTimer();
    const std::vector<int> shown = shownRows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(list()->selection().rows(), shown);
    EXPECT_TRUE(
        main_->lblCount->text().contains(QStringLiteral("已选1 条  第%1 条").arg(shown.front())))
        << main_->lblCount->text().toStdString();

    // A call whose recordings the user keeps (the second question unanswered) stays.
    selectBlock(1, list()->rowCount() - 1);
    // Only one OK is queued, so a second question about a call's recordings finds no answer.
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    main_->tmStatusTimer();
    // The branch follows the counter: an emptied list reports zeros and highlights nothing; a list
    // that kept rows must highlight exactly its selection.
    if (main_->lblCount->text().startsWith(QStringLiteral("共0条"))) {
        EXPECT_EQ(main_->lblCount->text(), QStringLiteral("共0条  已选0条  第0条"));
        EXPECT_EQ(shownRows(), std::vector<int>{});
    } else {
        EXPECT_EQ(list()->selection().rows(), shownRows());
    }
}

INSTANTIATE_TEST_SUITE_P(Roots, PickedRows, ::testing::ValuesIn(kDeletionKinds), kindName);

// ---------------------------------------------------------------- guards

TEST_F(RowDeletion, NoSelectedNodeIsReportedAndDeletesNothing) {
    // With no current tree item the delete is called directly and must only remind the user to
    // choose a node.
    enterView(true);
    main_->tvTree->setCurrentItem(nullptr);
    main_->DeleteSelectedRecords();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("请选择要删除的项目！ "));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard"), 2);
}

// Clearing column 0 of row 1 mimics an emptied list's blank row; the command then shows no box and
// deletes nothing.
TEST_F(RowDeletion, TopRowWithAnEmptyFirstCellDeletesNothing) {
    enterView(true);
    selectNode(QStringLiteral("朋友"));
    list()->setCell(0, 1, QString());
    clickRow(1);
    click(main_->tlbEditDeleteRecord);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard"), 2);
}

TEST_F(RowDeletion, PendingEditsAskTheSaveQuestionFirstAndNoDeletesNothing) {
    enterView(true);
    selectNode(QStringLiteral("朋友"));
    clickRow(1);
    // Column 22 holds the row's edit status; setting it and calling UpdateSaveState puts the list
    // into the pending-edit state that makes the delete ask about saving first.
    list()->setCell(1, 1, QStringLiteral("改名"));
    list()->setCell(22, 1, QStringLiteral("2"));
    main_->UpdateSaveState();
    // 否 to the save question ends the command: no delete question follows, and the grid goes back
    // to the stored names.
    messages.answer(platform::IDNO);
    click(main_->tlbEditDeleteRecord);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("名片已经修改，要保存吗？"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard"), 2);
    EXPECT_EQ(column(1), (QStringList{"卡10", "卡11"}));  // the edit is dropped too
}

TEST_F(RowDeletion, WhileThePlayerShowsTheCommandDoesNothing) {
    enterView(false);
    selectNode(QStringLiteral("本地录音管理"));
    clickRow(1);
    RecordPlayer = new TRecordPlayer();
    RecordPlayer->show();
    // The player may show a box of its own on opening, so the count is taken after it shows.
    const auto shown = messages.boxes.size();  // the player's own, if any
    click(main_->tlbEditDeleteRecord);
    // Both the toolbar button and the popup entry must do nothing while the player is up.
    main_->pmiListDeleteRecord->trigger();
    EXPECT_EQ(messages.boxes.size(), shown);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LeaveWord"), 2);
    RecordPlayer->hide();
}

TEST_F(RowDeletion, ThePlayersOwnDeleteStillWorks) {
    // A recording the player can open, so that its buttons take clicks.
    seed("UPDATE LeaveWord SET LW_RecFile = '9.wav' WHERE LW_Id = 9");
    ASSERT_TRUE(writeWav(main_->RecordDir + "9.wav", 1000));
    enterView(false);
    selectNode(QStringLiteral("本地录音管理"));
    clickRow(rowWith(0, "9"));
    RecordPlayer = new TRecordPlayer();
    click(main_->tlbPlayRecordbtn);
    ASSERT_TRUE(RecordPlayer->isVisible());
    messages.answer(platform::IDOK);
    // The player's own delete removes leave word 9 and its file even though the main window's
    // command is inert while the player shows.
    QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
    EXPECT_EQ(rows("SELECT LW_Id FROM LeaveWord"), QStringList{"8"});
    EXPECT_FALSE(recordingExists("9.wav"));
    RecordPlayer->hide();
}

TEST_F(RowDeletion, PopupEntryDeletesInTheCardView) {
    enterView(true);
    selectNode(QStringLiteral("总部"));
    // Row 2 of 总部 is staff 21, so only 20 stays.
    clickRow(2);
    messages.answer(platform::IDOK);
    trigger(main_->pmiListDeleteRecord);
    EXPECT_EQ(rows("SELECT SC_Id FROM Staff"), QStringList{"20"});
}

TEST_F(RowDeletion, PopupEntryDeletesInTheRecordViewAndTheTreeIsRebuilt) {
    enterView(false);
    selectNode(QStringLiteral("已拨电话录音"));
    // The node's index is kept to check that the rebuilt tree selects the same node again.
    const int index = selectedIndex();
    clickRow(rowWith(0, "6"));
    messages.answer(platform::IDOK);
    trigger(main_->pmiListDeleteRecord);
    EXPECT_EQ(rows("SELECT VRec_Id FROM VoiceRecord"), QStringList{"5"});
    EXPECT_FALSE(recordingExists("day1/6.spx"));
    EXPECT_EQ(selectedIndex(), index);
    EXPECT_EQ(column(0), QStringList{"5"});
    // The list was exported anew, not only trimmed in the grid.
    EXPECT_EQ(LoadListFile(cache("REC1.tmp")).size(), 2);
}

// ---------------------------------------------------------------- member lists

class MemberRows : public RowDeletion {
protected:
    // Five cards, 10 to 14, in group 朋友, with that group's list open before each test.
    void SetUp() override {
        RowDeletion::SetUp();
        for (int id = 12; id <= 14; ++id) addCard(id, 1);
        giveCardsAvatars();
        enterView(true);
        selectNode(QStringLiteral("朋友"));
    }
    void deleteBlock(int top, int bottom) {
        // Selects rows top to bottom, queues OK and runs the toolbar delete.
        selectBlock(top, bottom);
        messages.answer(platform::IDOK);
        click(main_->tlbEditDeleteRecord);
    }
    QStringList storedCards() const {
        return rows("SELECT BC_Id FROM BusinessCard ORDER BY BC_Id");
    }
};

// Rows 2 and 3 hold cards 11 and 12; row 2 then holds card 13, which the editor shows, and the
// status panel counts three.
TEST_F(MemberRows, RowsTwoAndThreeOfFiveGoAndRowTwoBecomesCurrent) {
    deleteBlock(2, 3);
    EXPECT_EQ(column(20), (QStringList{"10", "13", "14"}));
    EXPECT_EQ(list()->row(), 2);
    EXPECT_EQ(editor()->cell(1, 1), QStringLiteral("卡13"));
    EXPECT_EQ(storedCards(), (QStringList{"10", "13", "14"}));
    EXPECT_EQ(cacheLines("Grp1.tmp"), gridLines());
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("当前分组中的记录数：3"));
}

// Deleting the two bottom rows moves the current row to row 1, not to the row above the block.
TEST_F(MemberRows, RowsFourAndFiveGoAndRowOneBecomesCurrent) {
    deleteBlock(4, 5);
    EXPECT_EQ(column(20), (QStringList{"10", "11", "12"}));
    EXPECT_EQ(list()->row(), 1);
}

// Deleting the only card leaves the header and one blank row of 23 empty cells; the cache file's
// second line of 22 commas holds those 23 empty fields.
TEST_F(MemberRows, TheOnlyCardLeavesOneEmptyRowAndAFileOfEmptyFields) {
    addGroup(2, "0", "同事");
    addCard(40, 2);
    giveCardsAvatars();
    main_->LoadCardTree();
    selectNode(QStringLiteral("同事"));
    deleteBlock(1, 1);
    EXPECT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(list()->rowTexts(1), QStringList(23, QString()));
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("当前分组中的记录数：0"));
    const QStringList lines = cacheLines("Grp2.tmp");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], list()->rowTexts(0).join(','));
    EXPECT_EQ(lines[1], QString(22, ','));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard WHERE Grp_Id=2"), 0);
}

TEST_F(MemberRows, ADeleteFailingInTheMiddleChangesNothing) {
    // The trigger fails the delete of card 12 only; rows 2 to 4 hold cards 11 to 13, so card 11 is
    // deleted before the failure and the test checks it is kept all the same.
    seed(
        "CREATE TRIGGER keep12 BEFORE DELETE ON BusinessCard WHEN old.BC_Id = 12 "
        "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    const QStringList fileBefore = cacheLines("Grp1.tmp");
    const QStringList gridBefore = gridLines();
    deleteBlock(2, 4);
    // Database, grid and cache file all match their state before the delete.
    EXPECT_EQ(storedCards(), (QStringList{"10", "11", "12", "13", "14"}));
    EXPECT_EQ(gridLines(), gridBefore);
    EXPECT_EQ(cacheLines("Grp1.tmp"), fileBefore);
}

// ---------------------------------------------------------------- recordings

TEST_F(RowDeletion, CallWithRecordingsAsksAgainAndOkDeletesCallVoiceRecordsAndFiles) {
    enterView(false);
    selectNode(QStringLiteral("通话记录"));
    clickRow(rowWith(0, "2"));
    // Column 6 shows the recording flag; 有 is what leads to the second question.
    ASSERT_EQ(list()->cell(6, list()->row()), QStringLiteral("有"));
    // Two OKs are queued: one for the delete question and one for deleting the recordings along
    // with the call.
    messages.answer(platform::IDOK);
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.boxes[1].text, QStringLiteral(" 该通话记录有录音，确定和录音一起删除吗？"));
    EXPECT_EQ(messages.boxes[1].caption, kCaption);
    EXPECT_EQ(rows("SELECT CRec_Id FROM CallRecord"), QStringList{"1"});
    // Both recordings of call 2 go with it, rows and files.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), 0);
    EXPECT_FALSE(recordingExists("day1/5.spx"));
    EXPECT_FALSE(recordingExists("day1/6.spx"));
}

TEST_F(RowDeletion, CancelAtTheSecondQuestionStopsThere) {
    enterView(false);
    selectNode(QStringLiteral("通话记录"));
    selectBlock(1, 2);  // both calls; the one with recordings asks
    messages.answer(platform::IDOK);
    messages.answer(platform::IDCANCEL);
    click(main_->tlbEditDeleteRecord);
    // Cancel at the second question keeps call 2, its two recordings and its file, and call 1 as
    // well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CallRecord WHERE CRec_Id=2"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), 2);
    EXPECT_TRUE(recordingExists("day1/5.spx"));
    // The list shows what is stored: the call asked about first is kept,
    // and so is the one after it, never reached.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CallRecord WHERE CRec_Id=1"), 1);
    EXPECT_GT(rowWith(0, "1"), 0);
    EXPECT_GT(rowWith(0, "2"), 0);
}

TEST_F(RowDeletion, AMissingFileIsPassedOverSilently) {
    // Only the file is removed; its row stays, so the delete meets a missing file.
    QFile::remove(main_->RecordDir + "9.spx");
    enterView(false);
    selectNode(QStringLiteral("本地录音管理"));
    clickRow(rowWith(0, "9"));
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    // The single box is the question; a missing file adds no error box, and the row still goes.
    EXPECT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(rows("SELECT LW_Id FROM LeaveWord"), QStringList{"8"});
}

TEST_F(RowDeletion, AFailingDatabaseDeleteKeepsTheFileAndTheRowAndSaysSo) {
    // The trigger fails every VoiceRecord delete, so the database step fails after the question is
    // answered.
    seed(
        "CREATE TRIGGER keep5 BEFORE DELETE ON VoiceRecord "
        "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    enterView(false);
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(rowWith(0, "5"));
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord WHERE VRec_Id=5"), 1);
    EXPECT_TRUE(recordingExists("day1/5.spx"));
    EXPECT_GT(rowWith(0, "5"), 0) << "the list shows what is stored";
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_TRUE(messages.boxes[1].text.startsWith(QStringLiteral(" 删除失败 ！ ")));
    // No work entries may be left in the user folder after the failed delete.
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
}

TEST_F(RowDeletion, ARowWhoseIdIsNoWholeNumberIsPassedOver) {
    enterView(false);
    selectNode(QStringLiteral("本地录音管理"));
    const int row = rowWith(0, "9");
    clickRow(row);
    // An id of 9x is no whole number, so the row is skipped: nothing is deleted and the file
    // stays.
    list()->setCell(0, row, QStringLiteral("9x"));
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LeaveWord"), 2);
    EXPECT_TRUE(recordingExists("9.spx"));
}

TEST_F(RowDeletion, ClearingTheCallRecordingsDeletesEveryMappedFile) {
    // Made in the user folder, beside the recording folder, which recording 7 reaches through ../.
    const QString outside = main_->UserDir + "outside.spx";
    QFile(outside).open(QIODevice::WriteOnly);
    addRecording(7, 2, "../outside.spx");
    enterView(false);
    selectNode(QStringLiteral("通话录音管理"));
    messages.answer(platform::IDOK);
    // Clearing the call recordings empties VoiceRecord, deletes the files that map below the
    // recording folder, leaves local recording 9.spx, and keeps the file outside.
    click(main_->tlbEditCleanRecord);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), 0);
    EXPECT_FALSE(recordingExists("day1/5.spx"));
    EXPECT_FALSE(recordingExists("day1/6.spx"));
    EXPECT_TRUE(recordingExists("9.spx"));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// ---------------------------------------------------------------- names

struct NameCase {
    const char* name;
    // Written into LeaveWord 9 by the test before the delete.
    const char* stored;   // the recording's name in the database and the list
    // Relative to the recording folder; when it is null, no file inside may go.
    const char* deleted;  // the file below the recording folder that goes; null: none
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingNames : public RowDeletion, public ::testing::WithParamInterface<NameCase> {};

// Every case deletes row 9; only the name decides which file, if any, goes.
TEST_P(RecordingNames, DeletesTheMappedFileOrNothingAndNeverOutsideTheFolder) {
    const NameCase& c = GetParam();
    // Files inside the folder, beside it and elsewhere below the user folder.
    const QStringList inside = {"day1/a.spx", "a.spx", "etc/x", "b"};
    for (const QString& file : inside) putRecording(file);
    // Same names in the user folder and in the temp root, which ../ names would reach if they were
    // followed.
    const QStringList outside = {main_->UserDir + "a.spx", main_->UserDir + "b",
                                 folder.path() + "/a.spx"};
    for (const QString& file : outside) QFile(file).open(QIODevice::WriteOnly);
    seed(QStringLiteral("UPDATE LeaveWord SET LW_RecFile = '%1' WHERE LW_Id = 9").arg(c.stored));
    enterView(false);
    selectNode(QStringLiteral("本地录音管理"));
    clickRow(rowWith(0, "9"));
    messages.answer(platform::IDOK);
    click(main_->tlbEditDeleteRecord);
    EXPECT_EQ(rows("SELECT LW_Id FROM LeaveWord"), QStringList{"8"});
    for (const QString& file : inside)
        EXPECT_EQ(recordingExists(file), !c.deleted || file != c.deleted) << file.toStdString();
    for (const QString& file : outside) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, RecordingNames,
    ::testing::Values(NameCase{"TelephonePath", "/mnt/mmc/record/day1/a.spx", "day1/a.spx"},
                      NameCase{"RelativeName", "day1/a.spx", "day1/a.spx"},
                      NameCase{"ParentFolder", "../a.spx", nullptr},
                      NameCase{"OtherAbsolutePathStaysInside", "/etc/x", "etc/x"},
                      NameCase{"ParentInTheMiddle", "a/../../b", nullptr},
                      NameCase{"Backslash", "a\\b", nullptr}, NameCase{"Empty", "", nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------- written down first

// Each delete of rows with files: a row of call recordings, of local
// recordings, a call with its recordings.
struct FileRowCase {
    const char* node;
    // Id looked up in column 0 of the node's list.
    const char* id;
    // One OK is queued per question: two for the call with recordings.
    int answers;  // the questions asked
    const char* file;
    // A count query that gives 1 while the row is stored.
    const char* table;
};
// One case per way a delete removes files: a call recording, a local recording, and a call with
// recordings.
const FileRowCase kFileRows[] = {
    {"通话录音管理", "5", 1, "day1/5.spx", "SELECT COUNT(*) FROM VoiceRecord WHERE VRec_Id=5"},
    {"本地录音管理", "9", 1, "9.spx", "SELECT COUNT(*) FROM LeaveWord WHERE LW_Id=9"},
    {"通话记录", "2", 2, "day1/6.spx", "SELECT COUNT(*) FROM CallRecord WHERE CRec_Id=2"},
};

// The user folder takes no journal: the delete is told, naming the folder
// and why, and nothing goes, neither row nor file nor grid row.
TEST_F(RowDeletion, ADeleteThatCannotBeWrittenDownIsToldAndDeletesNothing) {
    // The settings saved as each window goes must not name a folder gone by then.
    const QString dataDir = ParamL->DataDir;
    // Each read-only run logs in on a new folder ro0, ro1 and so on.
    int round = 0;
    for (const FileRowCase& c : kFileRows) {
        for (const bool fullDisk : {false, true}) {
            SCOPED_TRACE(std::string(c.node) + (fullDisk ? " on a full disk" : " read-only"));
            std::unique_ptr<FullDisk> disk;
            if (fullDisk) {
                disk = std::make_unique<FullDisk>(FullDisk::Kind::SmallTmpfs);
                // When no small tmpfs could be made the full-disk run is skipped and the read-only
                // run alone is checked.
                if (disk->kind() != FullDisk::Kind::SmallTmpfs) continue;
            }
            // showOn seeds the new folder, so each round starts from the seeded rows.
            showOn(fullDisk ? disk->file("data")
                            : folder.file(QStringLiteral("ro%1").arg(round++)));
            enterView(false);
            selectNode(QString::fromUtf8(c.node));
            clickRow(rowWith(0, c.id));
            messages.boxes.clear();
            for (int i = 0; i < c.answers; ++i) messages.answer(platform::IDOK);
            {
                // Declared in this block so that the read-only state is in place only around the
                // click.
                std::unique_ptr<ReadOnlyFolder> readOnly;
                if (fullDisk) {
                    // Leaves no free room on the disk just before the click.
                    disk->leaveRoom(0);
                } else {
                    readOnly = std::make_unique<ReadOnlyFolder>(main_->UserDir);
                    if (!readOnly->made()) GTEST_SKIP() << "cannot make a read-only folder here";
                }
                click(main_->tlbEditDeleteRecord);
                // Room is given back at once so the checks and the window's teardown can write.
                if (fullDisk) disk->makeRoom();
            }
            // The expected text names the fault and the user folder through platform::FaultText.
            const platform::WriteFault fault =
                fullDisk ? platform::WriteFault::NoRoom : platform::WriteFault::ReadOnly;
            // The questions answered plus one failure box.
            ASSERT_EQ(messages.boxes.size(), std::size_t(c.answers + 1));
            EXPECT_EQ(messages.boxes.back().text, QStringLiteral(" 删除失败 ！ \n") +
                                                      platform::FaultText(fault, main_->UserDir));
            // Row, file and list row must all stay.
            EXPECT_EQ(count(QString::fromUtf8(c.table)), 1);
            EXPECT_TRUE(recordingExists(QString::fromUtf8(c.file)));
            EXPECT_GT(rowWith(0, QString::fromUtf8(c.id)), 0) << "the list shows what is stored";
            // The window is reset after DataDir is restored so that the next round logs in on a
            // folder of its own.
            ParamL->DataDir = dataDir;
            main_.reset();
        }
    }
}

// Names of the environment variables that pass the data folder and node to the child process.
const char* const kChildDataEnv = "TC_ROW_DELETE_CHILD_DATA";
const char* const kChildNodeEnv = "TC_ROW_DELETE_CHILD_NODE";
// Enough recordings that deleting their files takes long enough for the child to be killed part
// way.
constexpr int kManyFiles = 40;

// Recordings enough that deleting their files outlasts the watching
// thread's turn: call 3 with kManyFiles recordings, and as many local ones.
class KilledRowDelete : public RowDeletion {
protected:
    void addMany() {
        // Kept in a member so manyLeft reads the folder without going through main_.
        recordDir_ = main_->RecordDir;
        // Call 3 shows 有 and owns recordings 100 to 139 in many/; leave words 200 to 239 have
        // files 200.spx to 239.spx.
        addCallWith(3, 1);
        for (int i = 0; i < kManyFiles; ++i) {
            addRecording(100 + i, 3, QStringLiteral("/mnt/mmc/record/many/%1.spx").arg(100 + i));
            addLeaveWord(200 + i, QStringLiteral("留言%1").arg(i));
            putRecording(QStringLiteral("many/%1.spx").arg(100 + i));
            putRecording(QStringLiteral("%1.spx").arg(200 + i));
        }
    }
    // How many of the many recordings of the call (or the local ones) are there.
    int manyLeft(bool calls) const {
        const QString& record = recordDir_;
        return calls ? QDir(record + "many").entryList(QDir::Files).size()
                     : QDir(record).entryList({"2??.spx"}, QDir::Files).size();
    }
    QString recordDir_;
};

// Killed once the rows are committed and the first file went: the next login
// deletes the rest of the files of those rows, and nothing else.
TEST_F(KilledRowDelete, TheNextLoginDeletesTheFilesOfRowsThatWent) {
    for (const bool calls : {false, true}) {
        SCOPED_TRACE(calls ? "a call" : "local recordings");
        const QString node = calls ? QStringLiteral("通话记录") : QStringLiteral("本地录音管理");
        // Each kind gets its own folder, data0 or data1, so one run's leftovers cannot meet the
        // other's.
        const QString dataDir = folder.file(QStringLiteral("data%1").arg(int(calls)));
        showOn(dataDir);
        addMany();
        // The window is reset before the child starts, so the child opens the folder alone.
        main_.reset();
        ASSERT_TRUE(RunKilledChild("KilledRowDeleteChild.RunsForTheParent",
                                   {{kChildDataEnv, dataDir}, {kChildNodeEnv, node}}))
            << "the delete ended before the chosen step";
        // Logging in again must finish the files of the rows that went before the kill.
        logIn(dataDir);
        const QStringList left = filesIn(main_->RecordDir);
        EXPECT_EQ(manyLeft(calls), 0) << left.join(',').toStdString();
        // The other kind's forty files must all remain, and so must the seeded day1/5.spx.
        EXPECT_EQ(manyLeft(!calls), kManyFiles) << left.join(',').toStdString();
        EXPECT_TRUE(left.contains("day1/5.spx"));
        // The rows were committed before the kill, so none of the chosen kind's rows may be
        // stored.
        EXPECT_EQ(count(calls ? "SELECT COUNT(*) FROM VoiceRecord WHERE VRec_Id >= 100"
                              : "SELECT COUNT(*) FROM LeaveWord WHERE LW_Id >= 200"),
                  0);
        EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
        main_.reset();
    }
}

// Not a test of its own: the body of the child processes above.
class KilledRowDeleteChild : public KilledRowDelete {};

TEST_F(KilledRowDeleteChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kChildDataEnv);
    // A normal run has no data folder in the environment and skips.
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill tests";
    // The parent has already seeded and extended this folder.
    showOn(dataDir, true);
    recordDir_ = main_->RecordDir;
    const QString node = qEnvironmentVariable(kChildNodeEnv);
    const bool calls = node == QStringLiteral("通话记录");
    enterView(false);
    selectNode(node);
    if (calls) {
        // The call needs a second OK for its recordings.
        clickRow(rowWith(0, "3"));
        messages.answer(platform::IDOK);
    } else {
        // Row 239 is the block's top and row 200 its bottom, taking all forty local recordings.
        selectBlock(rowWith(0, QString::number(200 + kManyFiles - 1)), rowWith(0, "200"));
    }
    messages.answer(platform::IDOK);
    {
        // The delete runs without a turn of the event loop.
        const KillWhen atTheStep([&] { return manyLeft(calls) < kManyFiles; });
        click(main_->tlbEditDeleteRecord);
    }
    // Reached only if the click returned without the kill firing.
    FAIL() << "the delete ended before the chosen step";
}

}  // namespace
