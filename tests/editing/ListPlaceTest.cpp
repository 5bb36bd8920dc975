// What a list command leaves behind: a drill-down into an edited group, the
// cache lists after a command that stopped, the cell after Escape, and the
// record lists' place after a save or a delete.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "database/GridRows.h"
#include "editing/EditingFixture.h"
#include "shell/recordPlay.h"
#include "support/FakeAudioDevice.h"
#include "support/GridClicks.h"

namespace {

class ListPlace : public EditingWindow {
protected:
    void SetUp() override {
        EditingWindow::SetUp();
        addSampleAddressBook();
        main_->LoadCardTree();
    }
    // The list column and row of a cell that reads the text, trimmed.
    QPoint cellOf(const QString& text) const {
        for (int r = 1; r < list()->rowCount(); ++r)
            for (int c = 0; c < list()->colCount(); ++c)
                if (TrimmedField(list()->cell(c, r)) == text) return {c, r};
        return {-1, -1};
    }
    void doubleClickRow(int row) const { DoubleClickGridRow(main_->sgList, row); }
};

struct DrillCase {
    const char* name;
    int answer;
    const char* clicked;  // the group double-clicked
    const char* opened;   // the group shown afterwards; "" the root stays
    const char* stored;   // the name group 1 holds afterwards
};

class DrillDown : public ListPlace, public ::testing::WithParamInterface<DrillCase> {};

TEST_P(DrillDown, AnEditedGroupListIsSettledBeforeTheGroupOpens) {
    const DrillCase& c = GetParam();
    selectNode(QStringLiteral("名片管理"));
    const QPoint friends = cellOf(QStringLiteral("朋友"));
    ASSERT_GE(friends.y(), 1);
    const QPoint clicked = cellOf(QString::fromUtf8(c.clicked));
    ASSERT_GE(clicked.y(), 1);
    clickRow(friends.y());
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(friends.x(), QStringLiteral("好友")));
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    messages.answer(c.answer);
    doubleClickRow(clicked.y());
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard WHERE Grp_Id = 1"),
              QStringList{QString::fromUtf8(c.stored)});
    const QString opened = QString::fromUtf8(c.opened);
    EXPECT_EQ(selectedName(), opened.isEmpty() ? QStringLiteral("名片管理") : opened);
    // Nothing opened: the edited row stays current.
    if (opened.isEmpty()) {
        EXPECT_EQ(list()->row(), friends.y());
    }
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrillDown,
    ::testing::Values(DrillCase{"EditedRowYes", platform::IDYES, "朋友", "好友", "好友"},
                      DrillCase{"EditedRowNo", platform::IDNO, "朋友", "", "朋友"},
                      DrillCase{"OtherRowYes", platform::IDYES, "同事", "同事", "好友"},
                      DrillCase{"OtherRowNo", platform::IDNO, "同事", "", "朋友"}),
    [](const auto& info) { return std::string(info.param.name); });

// A user's double-click on another row with an edit pending asks once, after
// its second click has come: after 是 the row opens, after 否 the edit is
// dropped and the edited row stays current. A single click asks as well,
// and moves after either answer.
class ByHand : public ::testing::WithParamInterface<int> {
protected:
    bool yes() const { return GetParam() == platform::IDYES; }
    // A single click: the question comes once no second click has followed.
    static void clickAndWaitForTheQuestion(ScriptedMessages& messages, int row) {
        QTest::mouseClick(frmMain->sgList->viewport(), Qt::LeftButton, {},
                          GridRowPoint(frmMain->sgList, row));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.boxes.isEmpty(); }, 60000));
        ASSERT_EQ(messages.boxes.size(), 1);
    }
    // The pause between the hand's clicks stays well inside the interval.
    ScopedDoubleClickInterval slowHand{2000};
};

class GroupsByHand : public ListPlace, public ByHand {};

TEST_P(GroupsByHand, ADoubleClickOnAnotherGroupOpensItAfterOneQuestion) {
    selectNode(QStringLiteral("名片管理"));
    const QPoint friends = cellOf(QStringLiteral("朋友"));
    ASSERT_GE(friends.y(), 1);
    clickRow(friends.y());
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(friends.x(), QStringLiteral("好友")));
    messages.answer(GetParam());
    ASSERT_NO_FATAL_FAILURE(
        clickAndWaitForTheQuestion(messages, cellOf(QStringLiteral("同事")).y()));
    const QString firstName = yes() ? QStringLiteral("好友") : QStringLiteral("朋友");
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard WHERE Grp_Id = 1"), QStringList{firstName});
    const QPoint colleagues = cellOf(QStringLiteral("同事"));
    ASSERT_EQ(list()->row(), colleagues.y());

    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(colleagues.x(), QStringLiteral("同僚")));
    messages.answer(GetParam());
    EXPECT_TRUE(DoubleClickGridRowByHand(main_->sgList, cellOf(firstName).y(), messages))
        << "a question box took the second click";
    EXPECT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard WHERE Grp_Id = 2"),
              QStringList{yes() ? QStringLiteral("同僚") : QStringLiteral("同事")});
    if (yes()) {
        EXPECT_EQ(selectedName(), firstName);
    } else {
        EXPECT_EQ(selectedName(), QStringLiteral("名片管理"));
        EXPECT_EQ(list()->row(), cellOf(QStringLiteral("同事")).y());
    }
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, GroupsByHand, ::testing::Values(platform::IDYES, platform::IDNO),
                         [](const auto& info) {
                             return std::string(info.param == platform::IDYES ? "Yes" : "No");
                         });

// The ask-to-save step empties the cache folder; a command that then stops
// must not leave the view without the lists it shows.
TEST_F(ListPlace, ACommandStoppedAfterASaveLeavesTheCardListsInPlace) {
    selectNode(QStringLiteral("朋友"));
    clickRow(3);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(1, QStringLiteral("新名")));
    messages.answer(platform::IDYES);
    messages.answer(platform::IDCANCEL);
    click(main_->tlbTreeRemoveSub);
    ASSERT_EQ(messages.pendingAnswers(), 0u);
    ASSERT_EQ(rows("SELECT BC_Name FROM BusinessCard WHERE BC_Id = 12"),
              QStringList{QStringLiteral("新名")});
    EXPECT_TRUE(cached(QStringLiteral("Groups.lst")));
    EXPECT_TRUE(cached(QStringLiteral("Deps.lst")));
    // Clearing the cards finds them and asks.
    messages.boxes.clear();
    messages.answer(platform::IDCANCEL);
    click(main_->CleanBtn);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("确定清空当前名片吗"));
}

// A double-click on a category opens it, as on a group or a department.
TEST_F(ListPlace, ADoubleClickOnACategoryOpensIt) {
    seed(
        "INSERT INTO GrpResource (RGrp_Id, RGrp_Name, RGrp_Level, RGrp_Order) VALUES "
        "(4, '天气', 0, 1), (5, '交通', 0, 2)");
    main_->LoadCardTree();
    selectNode(QStringLiteral("本地资讯"));
    const QPoint traffic = cellOf(QStringLiteral("交通"));
    ASSERT_GE(traffic.y(), 1);
    doubleClickRow(traffic.y());
    EXPECT_EQ(selectedName(), QStringLiteral("交通"));
}

// A list opened from the tree starts at its first column.
TEST_F(ListPlace, EachListOpensScrolledToItsFirstColumn) {
    main_->resize(500, 600);
    selectNode(QStringLiteral("朋友"));
    QScrollBar* bar = main_->sgList->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    selectNode(QStringLiteral("总部"));
    EXPECT_EQ(bar->value(), 0);
}

// Six recordings and five local recordings titled 标题1 to 标题5.
class RecordPlace : public EditingWindow {
protected:
    void SetUp() override {
        EditingWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(addNamedRecordings());
        for (int word = 1; word <= 5; ++word)
            addLeaveWord(word, QStringLiteral("标题%1").arg(word));
        main_->LoadRecordTree();
    }
    void clickHeader(int column) const {
        QHeaderView* header = main_->sgList->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    QString currentId() const { return list()->cell(0, list()->row()).trimmed(); }
    // Before the window: the player plays through it until the window goes.
    ScopedFakeAudio audio;
    QStringList ids() const {
        QStringList texts;
        for (const QString& id : column(0)) texts << id.trimmed();
        return texts;
    }
};

// Escape while typing in an editor cell takes the typing back.
TEST_F(RecordPlace, EscapeTakesBackTheTypedNote) {
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(3);
    const QString stored = editor()->cell(1, 0);
    const QModelIndex index = main_->sgEdit->gridModel()->index(0, 1);
    QTest::mouseClick(main_->sgEdit->viewport(), Qt::LeftButton, {},
                      main_->sgEdit->visualRect(index).center());
    QTest::keyClick(main_->sgEdit, Qt::Key_F2);
    QLineEdit* line = main_->sgEdit->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    typeText(line, QStringLiteral("多余"));
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(editor()->cell(1, 0), stored);
    EXPECT_EQ(list()->cell(8, 3), stored);
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    // Nothing is asked on the way to another row, and nothing stored.
    clickRow(5);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VoiceRecord WHERE VRec_Note LIKE '%多余%'"),
              QStringList{"0"});
}

// Ctrl+click adds the row clicked, not the block up to it; Shift+click goes
// from that row; a delete of several rows says how many.
TEST_F(RecordPlace, CtrlClickAddsOneRowAndADeleteOfSeveralSaysHowMany) {
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(2);
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(list()->selection().rows(), (std::vector<int>{2, 5}));
    EXPECT_EQ(list()->row(), 5);
    clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(list()->selection().rows(), (std::vector<int>{4, 5}));
    messages.answer(platform::IDCANCEL);
    click(main_->tlbEditDeleteRecord);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("共 2 条")))
        << messages.boxes[0].text.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), 6);
}

// Ctrl+click on a row of the selected block takes that row out, at an end
// or inside. The counter and the editor follow the current row.
TEST_F(RecordPlace, CtrlClickInTheBlockTakesThatRowOut) {
    selectNode(QStringLiteral("通话录音管理"));
    selectBlock(2, 5);
    ASSERT_EQ(list()->selection().count(), 4);
    ASSERT_EQ(list()->row(), 5);
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(list()->selection().top, 2);
    EXPECT_EQ(list()->selection().bottom, 4);
    EXPECT_EQ(list()->row(), 4);
    EXPECT_EQ(editor()->cell(1, 0), list()->cell(8, 4));
    EXPECT_TRUE(main_->lblCount->text().contains(QStringLiteral("已选3 条  第4 条")))
        << main_->lblCount->text().toStdString();
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(list()->selection().top, 3);
    EXPECT_EQ(list()->selection().bottom, 4);
    EXPECT_EQ(list()->row(), 4);
    selectBlock(1, 4);
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(list()->selection().rows(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(list()->row(), 4);
    EXPECT_TRUE(main_->lblCount->text().contains(QStringLiteral("已选3 条  第4 条")))
        << main_->lblCount->text().toStdString();
}

// A plain click on a row of several selected selects that row alone, and
// the counter says so.
TEST_F(RecordPlace, AClickInTheSelectedRowsSelectsThatRowAlone) {
    selectNode(QStringLiteral("通话录音管理"));
    selectBlock(2, 5);
    clickRow(3);
    EXPECT_EQ(list()->selection().rows(), std::vector<int>{3});
    EXPECT_TRUE(main_->lblCount->text().contains(QStringLiteral("已选1 条  第3 条")))
        << main_->lblCount->text().toStdString();
}

struct TakenOutCase {
    const char* name;
    int answer;
    bool stored;  // the typed note is in the database afterwards
};

void PrintTo(const TakenOutCase& c, std::ostream* os) {
    *os << c.name;
}

class CurrentRowTakenOut : public RecordPlace,
                           public ::testing::WithParamInterface<TakenOutCase> {};

// Ctrl+click on the current row with a note typed: the move to the selected
// row nearest to it is asked about first, as any move of the current row.
TEST_P(CurrentRowTakenOut, AsksAboutTheTypedNoteFirst) {
    const TakenOutCase& c = GetParam();
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(5);
    clickRow(2, Qt::ControlModifier);
    ASSERT_EQ(list()->row(), 2);
    const QString edited = currentId(), nearest = list()->cell(0, 5).trimmed();
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    messages.answer(c.answer);
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = %1").arg(edited)),
        QStringList{c.stored ? QStringLiteral("新备注") : QStringLiteral("备注%1").arg(edited)});
    EXPECT_EQ(currentId(), nearest);
    EXPECT_EQ(list()->selection().rows(), std::vector<int>{list()->row()});
    EXPECT_EQ(shownRows(), std::vector<int>{list()->row()});
    EXPECT_EQ(editor()->cell(1, 0), list()->cell(8, list()->row()));
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, CurrentRowTakenOut,
                         ::testing::Values(TakenOutCase{"Yes", platform::IDYES, true},
                                           TakenOutCase{"No", platform::IDNO, false}),
                         [](const ::testing::TestParamInfo<TakenOutCase>& info) {
                             return std::string(info.param.name);
                         });

// The player shows the note as typed for the recording, saved or not.
TEST_F(RecordPlace, ThePlayerShowsTheNoteTypedForItsRecording) {
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(3);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    RecordPlayer = new TRecordPlayer();
    click(main_->tlbPlayRecordbtn);
    ASSERT_TRUE(RecordPlayer->isVisible());
    EXPECT_EQ(RecordPlayer->lblNoteText->text(), QStringLiteral("新备注"));
}

// At the list's first row the player's 上一条 has nowhere to go: it asks
// nothing and the typed note stays pending.
TEST_F(RecordPlace, PreviousOnTheFirstRowAsksNothingAndKeepsTheNote) {
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(1);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    RecordPlayer = new TRecordPlayer();
    click(main_->tlbPlayRecordbtn);
    ASSERT_TRUE(RecordPlayer->isVisible());
    messages.boxes.clear();
    QTest::mouseClick(RecordPlayer->recordUpbtn, Qt::LeftButton);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("已经到了最顶端！ "));
    EXPECT_EQ(list()->row(), 1);
    EXPECT_EQ(editor()->cell(1, 0), QStringLiteral("新备注"));
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    click(main_->tlbEditSave);
    EXPECT_EQ(rows("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = 16"),
              QStringList{QStringLiteral("新备注")});
}

class RecordsByHand : public RecordPlace, public ByHand {
protected:
    QString title(const QString& id) const {
        return rows("SELECT LW_Title FROM LeaveWord WHERE LW_Id = " + id).value(0);
    }
};

TEST_P(RecordsByHand, ADoubleClickOnAnotherRecordingPlaysItAfterOneQuestion) {
    RecordPlayer = new TRecordPlayer();
    selectNode(QStringLiteral("本地录音管理"));
    ASSERT_GE(list()->rowCount(), 5);
    clickRow(1);
    const QString first = currentId(), second = list()->cell(0, 2).trimmed(),
                  fourth = list()->cell(0, 4).trimmed();
    const QString firstTitle = title(first), secondTitle = title(second);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新标题")));
    messages.answer(GetParam());
    ASSERT_NO_FATAL_FAILURE(clickAndWaitForTheQuestion(messages, 2));
    EXPECT_EQ(title(first), yes() ? QStringLiteral("新标题") : firstTitle);
    ASSERT_EQ(currentId(), second);

    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("另一标题")));
    messages.answer(GetParam());
    EXPECT_TRUE(DoubleClickGridRowByHand(main_->sgList, 4, messages))
        << "a question box took the second click";
    // The player may say its file is missing; two questions in all.
    EXPECT_EQ(
        std::count_if(messages.boxes.begin(), messages.boxes.end(),
                      [](const RecordedBox& box) { return box.buttons() == platform::MB_YESNO; }),
        2);
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    EXPECT_EQ(title(second), yes() ? QStringLiteral("另一标题") : secondTitle);
    EXPECT_EQ(currentId(), fourth);
    EXPECT_EQ(RecordPlayer->isVisible(), yes());
}

INSTANTIATE_TEST_SUITE_P(Answers, RecordsByHand, ::testing::Values(platform::IDYES, platform::IDNO),
                         [](const auto& info) {
                             return std::string(info.param == platform::IDYES ? "Yes" : "No");
                         });

struct PlaceCase {
    const char* name;
    const char* node;
    int sortColumn;       // the header clicked first
    bool remove;          // delete the current row (else save a typed text)
    int editorRow;        // the editor row typed into
    const char* current;  // the id current afterwards
};

class RecordListPlace : public RecordPlace, public ::testing::WithParamInterface<PlaceCase> {};

// 保存 and 删除 keep the list's sort and the user's place in it.
TEST_P(RecordListPlace, SaveAndDeleteKeepTheSortAndTheRow) {
    const PlaceCase& c = GetParam();
    selectNode(QString::fromUtf8(c.node));
    clickHeader(c.sortColumn);
    const QStringList sorted = ids();
    clickRow(3);
    if (c.remove) {
        messages.answer(platform::IDOK);
        click(main_->tlbEditDeleteRecord);
    } else {
        // A text that keeps the row's place in the sort.
        ASSERT_NO_FATAL_FAILURE(typeIntoEditor(c.editorRow, QStringLiteral("标题3新")));
        click(main_->tlbEditSave);
    }
    QStringList expected = sorted;
    if (c.remove) expected.removeAt(2);
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(list()->row(), 3);
    EXPECT_EQ(currentId(), QString::fromUtf8(c.current));
    EXPECT_TRUE(main_->lblCount->text().endsWith(QStringLiteral("第3 条")))
        << main_->lblCount->text().toStdString();
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordListPlace,
    ::testing::Values(PlaceCase{"CallRecordingSave", "通话录音管理", 2, false, 0, "16"},
                      PlaceCase{"CallRecordingDelete", "通话录音管理", 2, true, 0, "11"},
                      PlaceCase{"LocalRecordingSave", "本地录音管理", 1, false, 0, "3"},
                      PlaceCase{"LocalRecordingDelete", "本地录音管理", 1, true, 0, "4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
