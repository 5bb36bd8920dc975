// The Save command and the ask-to-save question through the real main window:
// member lists and recording notes and titles stored in the user's database.
#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "SaveWindowFixture.h"
#include "database/CommaText.h"
#include "shell/TreeNodes.h"
#include "support/FirstTurn.h"

namespace {

// Column indices into the list grid: the card name is column 1, the abbreviation is column 17, and
// column 22 is the status cell that edit() sets to "2" to mark a row modified.
constexpr int kCardName = 1, kCardPinyin = 17, kCardStat = 22;

class SaveCommands : public SaveWindow {
protected:
    // The card group 朋友 (id 1) with the card 卡10, its list shown.
    void showCardGroup() {
        // The group must exist before the card row that refers to it through Grp_Id 1.
        addGroup(1, "0", QStringLiteral("朋友"));
        seed(
            QStringLiteral("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order, "
                           "BC_Status) VALUES (10, 1, '卡10', 1, 0)"));
        // selectIndex(1) picks a tree node by position, and the assert checks that it shows this
        // group's list.
        main_->ShowCardView();
        selectIndex(1);
        // Row 0 of the grid holds headings, so the first card is in row 1. An ASSERT in a helper
        // only leaves the helper, so the calling test goes on after a failure here.
        ASSERT_EQ(list().cell(kCardName, 1), QStringLiteral("卡10"));
    }
    // Recordings 5 and 6 of one answered call, and the local recording 3.
    void seedRecordings() const {
        // One seed call runs all four statements, split by semicolons. The notes 备注5 and 备注6 and
        // the title 旧标题 are the stored values that the tests compare against.
        seed(
            QStringLiteral("INSERT INTO CallRecord VALUES (1, 1, 1, '王', '1380', "
                           "'2024-01-01 10:00:00', 30, 30, 0);"
                           "INSERT INTO VoiceRecord VALUES (5, 1, '/mnt/5.spx', "
                           "'2024-01-01 10:00:00', 30, 0, '备注5');"
                           "INSERT INTO VoiceRecord VALUES (6, 1, '/mnt/6.spx', "
                           "'2024-01-01 11:00:00', 30, 0, '备注6');"
                           "INSERT INTO LeaveWord VALUES (3, '/data/3.spx', '旧标题', "
                           "'2024-01-02 09:00:00', 12, 0)"));
    }
    // Searches column 0 for the id, starting at row 1 to skip the headings. It returns -1 when no
    // row matches, which the callers catch with ASSERT_GT(row, 0).
    int rowWithId(const QString& id) const {
        for (int r = 1; r < list().rowCount(); ++r)
            if (list().cell(0, r) == id) return r;
        return -1;
    }
};

TEST_F(SaveCommands, CardEditedInTheListIsStoredByTheSaveButton) {
    showCardGroup();
    // The row gets status "2" and the Save state is recomputed, as an edit in the editor would do.
    edit(kCardName, 1, QStringLiteral("john smith"), kCardStat);
    ASSERT_TRUE(saveEnabled());

    // The toolbar button; the next test triggers the pmiListSave menu action instead, and both
    // must agree, as saveEnabled checks.
    main_->tlbEditSave->click();

    // rows() gives each row as its columns joined by '|'. The abbreviation is expected to be the
    // upper-case initials of the new name, so "john smith" gives JS; the order stays 1 and the
    // status stays 0 in the database.
    EXPECT_EQ(rows("SELECT BC_Name, BC_Abbreviate, BC_Order, BC_Status FROM BusinessCard"),
              QStringList{"john smith|JS|1|0"});
    const QStringList lines = cacheLines("Grp1.tmp");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(SplitCommaText(lines[1]).value(kCardStat), "4");
    EXPECT_EQ(SplitCommaText(lines[1]).value(kCardPinyin), "JS");
    EXPECT_FALSE(saveEnabled());
    // Status panel 2 shows how many records the current group holds, here the single card.
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("当前分组中的记录数：1"));
    // A save that succeeds shows no message box.
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(SaveCommands, AFailingRowKeepsSaveEnabledAndItsModifiedBit) {
    showCardGroup();
    // From here every UPDATE of BusinessCard aborts through the trigger, so storing row 1 fails.
    refuseUpdates("BusinessCard");
    edit(kCardName, 1, QStringLiteral("李四"), kCardStat);

    main_->pmiListSave->trigger();

    EXPECT_TRUE(saveEnabled());
    // The status stays "2", so the failed row keeps its modified mark.
    EXPECT_EQ(list().cell(kCardStat, 1), "2");
    // The database still holds the seeded name.
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{QStringLiteral("卡10")});
}

// SafeSave cannot put a file where a folder stands, not even for root. The
// rows are stored all the same: Save ends disabled, so the user does not
// save them again, and the file is named.
TEST_F(SaveCommands, ACacheFileThatCannotBeWrittenIsShownButTheStoredRowsDisableSave) {
    showCardGroup();
    edit(kCardName, 1, QStringLiteral("李四"), kCardStat);
    // The cache file is replaced by a folder of the same name, made with a child so the path is
    // surely a directory. Writing the file must then fail while the database update still
    // succeeds.
    QFile::remove(cache("Grp1.tmp"));
    ASSERT_TRUE(QDir().mkpath(cache("Grp1.tmp/x")));

    main_->tlbEditSave->click();

    // Exactly one error box is expected. It names the file and says the data was saved, and a
    // termination count of 0 means the failure does not end the program.
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误！"));
    EXPECT_TRUE(messages.boxes[0].text.contains("Grp1.tmp"));
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("数据已保存")));
    EXPECT_EQ(messages.terminations, 0);
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{QStringLiteral("李四")});
}

TEST_F(SaveCommands, GateYesStoresAndEmptiesTheCacheFolder) {
    showCardGroup();
    edit(kCardName, 1, QStringLiteral("李四"), kCardStat);
    // Queues Yes as the answer to the next question. Selecting tree index 0 leaves the edited
    // group and so raises the ask-to-save box.
    messages.answer(platform::IDYES);

    selectIndex(0);

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名片已经修改，要保存吗？")});
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{QStringLiteral("李四")});
    // After Yes the group's cache file no longer appears in the cache folder.
    EXPECT_FALSE(cacheFiles().contains("Grp1.tmp"));
    // Index 0 is the root 名片管理, and the selection really moved there.
    EXPECT_EQ(main_->tvTree->currentItem()->text(0), QStringLiteral("名片管理"));
    EXPECT_FALSE(saveEnabled());
}

TEST_F(SaveCommands, GateNoDropsTheEdit) {
    showCardGroup();
    edit(kCardName, 1, QStringLiteral("李四"), kCardStat);
    // No is queued this time, so the question raised by leaving the group drops the edit.
    messages.answer(platform::IDNO);

    selectIndex(0);

    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{QStringLiteral("卡10")});
    // No also takes the typed name back out of the grid, not only out of the database.
    EXPECT_EQ(list().cell(kCardName, 1), QStringLiteral("卡10"));
    EXPECT_FALSE(saveEnabled());
}

TEST_F(SaveCommands, WithoutASelectedNodeNothingIsSavedAndTheCountStays) {
    main_->ShowCardView();
    // With no current node in tvShape, there is no list for the save to store.
    main_->tvShape->setCurrentItem(nullptr);
    // A marker text that a save would replace with the record count.
    main_->StatusPanel(2)->setText(QStringLiteral("before"));

    main_->mmiFileSaveClick();

    // Save is expected to stay enabled, and the marker stays, because nothing was stored.
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("before"));
}

TEST_F(SaveCommands, AnUnknownRootSavesNothing) {
    main_->ShowCardView();
    // A root whose text matches none of the known roots; SaveCurrentList must return false for it.
    auto* unknown = new QTreeWidgetItem(main_->tvShape, {QStringLiteral("使领馆")});
    main_->tvShape->setCurrentItem(unknown);
    EXPECT_FALSE(main_->SaveCurrentList());
}

TEST_F(SaveCommands, CallRecordListStoresNothingAndReportsSuccess) {
    seedRecordings();
    main_->ShowRecordView();
    selectIndex(0);
    const QStringList before = rows("SELECT * FROM CallRecord");
    // Save is enabled by hand because nothing was edited. The click should only disable it and
    // leave CallRecord as it was.
    main_->tlbEditSave->setEnabled(true);

    main_->tlbEditSave->click();

    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(rows("SELECT * FROM CallRecord"), before);
}

TEST_F(SaveCommands, CallRecordingNoteOfTheCurrentRowOnlyIsStoredAndShownAfterTheRebuild) {
    seedRecordings();
    main_->ShowRecordView();
    // selectIndex(4) is expected to list recordings 5 and 6. Their rows are found by id because
    // their order in the list is not fixed here.
    selectIndex(4);
    const int row = rowWithId("5");
    const int other = rowWithId("6");
    ASSERT_GT(row, 0);
    ASSERT_GT(other, 0);
    // Row 6's note is changed in the grid while it is not the current row. Only row 5, made
    // current by setRow, has its note stored, and after the rebuild row 6 shows 备注6 again.
    list().setCell(8, other, QStringLiteral("不存"));
    list().setRow(row);
    list().setCell(8, row, QStringLiteral("新备注"));
    main_->tlbEditSave->setEnabled(true);

    main_->tlbEditSave->click();

    EXPECT_EQ(rows("SELECT VRec_Id, VRec_Note FROM VoiceRecord ORDER BY VRec_Id"),
              (QStringList{QStringLiteral("5|新备注"), QStringLiteral("6|备注6")}));
    // The rows are looked up again because the save rebuilds the list.
    EXPECT_EQ(list().cell(8, rowWithId("5")), QStringLiteral("新备注"));
    EXPECT_EQ(list().cell(8, rowWithId("6")), QStringLiteral("备注6"));
    EXPECT_FALSE(saveEnabled());
}

TEST_F(SaveCommands, LocalRecordingTitleIsStoredAndAFailureKeepsSave) {
    seedRecordings();
    main_->ShowRecordView();
    // Index 8 lists the local recordings, and row 1 must be LeaveWord 3.
    selectIndex(8);
    ASSERT_EQ(list().cell(0, 1), "3");
    list().setRow(1);
    list().setCell(1, 1, QStringLiteral("新标题"));
    main_->tlbEditSave->setEnabled(true);
    main_->tlbEditSave->click();
    EXPECT_EQ(rows("SELECT LW_Title FROM LeaveWord"), QStringList{QStringLiteral("新标题")});
    EXPECT_FALSE(saveEnabled());

    // Second round: the trigger makes the title update fail. Save stays enabled, while the list is
    // still rebuilt from the database, so the grid shows the stored 新标题 again.
    refuseUpdates("LeaveWord");
    selectIndex(8);
    list().setRow(1);
    list().setCell(1, 1, QStringLiteral("再改"));
    main_->tlbEditSave->setEnabled(true);
    main_->tlbEditSave->click();
    EXPECT_EQ(rows("SELECT LW_Title FROM LeaveWord"), QStringList{QStringLiteral("新标题")});
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(list().cell(1, 1), QStringLiteral("新标题")) << "the list is rebuilt all the same";
}

}  // namespace

namespace {

// Input that reaches the main window while a save holds the thread waits in
// the queue (posted here, as the window system queues it) until the window
// next takes its events: it is taken then, and not carried out after the save.
struct QueuedInput {
    const char* name;
    // Posts a test's input to the tree. The point is where to click and is ignored by postDownKey.
    std::function<void(QTreeWidget*, QPoint)> post;
};
// Lets gtest print a case by its name in failure messages.
void PrintTo(const QueuedInput& c, std::ostream* os) {
    *os << c.name;
}

// Posts a left press and release at `at` in viewport coordinates, with the matching global
// position. Posting rather than sending leaves both events waiting in the queue.
void postClick(QTreeWidget* tree, QPoint at) {
    QWidget* viewport = tree->viewport();
    const QPointF global = viewport->mapToGlobal(at);
    QCoreApplication::postEvent(viewport, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                          Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(viewport, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                          Qt::LeftButton, Qt::NoButton, {}));
}

// Posts the Down key press and release to the tree itself, which holds the focus in the test.
void postDownKey(QTreeWidget* tree, QPoint) {
    QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, {}));
    QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, {}));
}

class InputDuringSave : public SaveCommands, public ::testing::WithParamInterface<QueuedInput> {};

TEST_P(InputDuringSave, IsTakenAndNotCarriedOutAfterTheSave) {
    addGroup(2, "0", QStringLiteral("同事"));
    showCardGroup();
    // The window is sized and shown so the tree has real item rectangles for the click point.
    main_->resize(1000, 700);
    main_->show();
    QTreeWidget* tree = main_->tvTree;
    tree->setFocus();
    // The point is the centre of node 2, which must be the group 同事 added before the card group.
    const QPoint other = tree->visualItemRect(shell::NodeAt(tree, 2)).center();
    ASSERT_EQ(shell::NodeAt(tree, 2)->text(0), QStringLiteral("同事"));
    edit(kCardName, 1, QStringLiteral("李四"), kCardStat);
    bool posted = false;
    // The condition always returns true, so the callback posts the input at the first chance
    // AtFirstTurnWhen gives it. posted records that this happened before the checks.
    AtFirstTurnWhen(
        main_.get(), [] { return true; },
        [&] {
            GetParam().post(tree, other);
            posted = true;
        });
    QTest::mouseClick(main_->tlbEditSave, Qt::LeftButton);
    // Delivers whatever is still queued after the click's save has returned.
    QCoreApplication::processEvents();
    ASSERT_TRUE(posted);
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{"李四"});
    // The selection is still 朋友, so the queued click or key did not move it.
    EXPECT_EQ(selectedName(), QStringLiteral("朋友"));
    EXPECT_FALSE(saveEnabled());
    // Once the save has ended the tree answers again.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(selectedName(), QStringLiteral("同事"));
}

// The lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(Inputs, InputDuringSave,
                         ::testing::Values(QueuedInput{"ClickOnAnotherGroup", postClick},
                                           QueuedInput{"DownKeyOnTheTree", postDownKey}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
