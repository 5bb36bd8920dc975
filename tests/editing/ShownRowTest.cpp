// Edits land on the row the user sees: the editor follows the list's current
// row however it changes, the ask-to-save step stores the row that was edited,
// search hits are saved into their own groups and departments, and the orders
// the user gives stay. Everything is driven through the real controls.
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "editing/EditingFixture.h"
#include "shell/UnitCardSearch.h"

namespace {

class ShownRow : public EditingWindow {
protected:
    // Activation is awaited because the keyboard tests depend on focus in an active window. The
    // sample address book is seeded before LoadCardTree builds the tree from it.
    void SetUp() override {
        EditingWindow::SetUp();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        addSampleAddressBook();
        main_->LoadCardTree();
    }
    void TearDown() override {
        // SavingSearchHits creates the search window and this frees it before the base teardown.
        // Deleting a null pointer does nothing, so the other tests are unaffected.
        delete CardSearch;
        CardSearch = nullptr;
        EditingWindow::TearDown();
    }

    // The QLineEdit open inside sgEdit for in-place editing, or null when none is open.
    QLineEdit* cellEditor() const { return main_->sgEdit->findChild<QLineEdit*>(); }
    // Reads value column 1 of an editor row, trimmed because a blank value is shown as a single
    // space.
    QString editorValue(int editorRow) const { return editor()->cell(1, editorRow).trimmed(); }
    bool saveEnabled() const {
        // The toolbar button and the menu action must always agree.
        EXPECT_EQ(main_->tlbEditSave->isEnabled(), main_->pmiListSave->isEnabled());
        return main_->tlbEditSave->isEnabled();
    }
};

// ---------------------------------------------------------------- editor follows the row

class EditorFollowsTheRow;

struct FollowCase {
    const char* name;
    std::function<void(EditorFollowsTheRow&)> steps;  // ends with a click on list row 3 or 2
    // The list row expected to be current after the steps.
    int row;
    // The name expected in list column 1 of that row and in editor row 1.
    const char* shownName;
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

// The helpers are public so the case lambdas can drive the fixture.
class EditorFollowsTheRow : public ShownRow, public ::testing::WithParamInterface<FollowCase> {
public:
    void clickListRow(int row) const { clickRow(row); }
    void pickNode(const char* text) const { selectNode(QString::fromUtf8(text)); }
    // Clicks the up-record button, which moves the current row up one place.
    void moveUp() const { click(main_->tlbEditUpRecord); }
    // The move is a change: leaving the row asks, and Yes stores the move.
    void answerYes() { messages.answer(platform::IDYES); }
};

TEST_P(EditorFollowsTheRow, AndTypingChangesTheRowShown) {
    const FollowCase& c = GetParam();
    // After the steps, the current row, its name cell and the editor must all show the same card.
    c.steps(*this);
    ASSERT_EQ(list()->row(), c.row);
    EXPECT_EQ(list()->cell(1, c.row), QString::fromUtf8(c.shownName));
    EXPECT_EQ(editorValue(1), QString::fromUtf8(c.shownName));
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(1, QStringLiteral("新名")));
    // No answer is left pending: any queued Yes was used by the step that asked, and typing asks
    // nothing.
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    EXPECT_EQ(list()->cell(1, c.row), QStringLiteral("新名"));
    // The first row holding the typed name is the current row, so the edit landed where the user
    // looks.
    EXPECT_EQ(rowWith(1, QStringLiteral("新名")), c.row);
}

INSTANTIATE_TEST_SUITE_P(Moves, EditorFollowsTheRow,
                         ::testing::Values(FollowCase{"SameRowOfAnotherGroupsList",
                                                      [](EditorFollowsTheRow& t) {
                                                          // The same row number in a second group's list must
                                                          // still load that list's card, 卡31.
                                                          t.pickNode("朋友");
                                                          t.clickListRow(2);
                                                          t.pickNode("老同事");
                                                          t.clickListRow(2);
                                                      },
                                                      2, "卡31"},
                                           FollowCase{"RowClickedAgainAfterAMoveUp",
                                                      [](EditorFollowsTheRow& t) {
                                                          // Row 3 moves up to row 2. The later click on row 3
                                                          // leaves the moved row, which asks, Yes stores the
                                                          // move, and row 3 then shows 卡11.
                                                          t.pickNode("朋友");
                                                          t.clickListRow(3);
                                                          t.moveUp();
                                                          t.answerYes();
                                                          t.clickListRow(3);
                                                      },
                                                      3, "卡11"},
                                           FollowCase{"TheMovedRowItself",
                                                      [](EditorFollowsTheRow& t) {
                                                          // No click follows the move, so the moved card 卡12
                                                          // is current in row 2.
                                                          t.pickNode("朋友");
                                                          t.clickListRow(3);
                                                          t.moveUp();
                                                      },
                                                      2, "卡12"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShownRow, ANewListMakesItsFirstRowCurrentWithTheCommandStatesOfThatRow) {
    selectNode(QStringLiteral("朋友"));
    clickRow(3);
    // Up is enabled while row 3 is current.
    EXPECT_TRUE(main_->tlbEditUpRecord->isEnabled());
    selectNode(QStringLiteral("老同事"));
    // A newly selected list makes its row 1 current, and Up is disabled there.
    EXPECT_EQ(list()->row(), 1);
    EXPECT_EQ(editorValue(1), QStringLiteral("卡30"));
    EXPECT_FALSE(main_->tlbEditUpRecord->isEnabled());  // row 1 is at the top
}

TEST_F(ShownRow, AViewSwitchShowsTheCurrentRowOfTheListItLoads) {
    selectNode(QStringLiteral("朋友"));
    clickRow(3);
    // Going to the record view and back reloads the card list. The test only requires that the
    // editor shows the name of whichever row is then current.
    click(main_->RecordBtn);
    click(main_->CardBtn);
    ASSERT_GE(list()->row(), 1);
    const int row = list()->row();
    EXPECT_FALSE(list()->cell(1, row).trimmed().isEmpty());
    EXPECT_EQ(editorValue(1), list()->cell(1, row).trimmed());
}

// ---------------------------------------------------------------- ask before the row moves

struct NoteCase {
    const char* name;
    const char* root;
    // The editor row that the test types into.
    int editorRow;
    int listColumn;  // where the list holds the value
    // The exact text of the expected ask-to-save box.
    const char* question;
    const char* storedSql;  // the value of one id
};

void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << c.name;
}

class AskBeforeTheRowMoves : public ShownRow, public ::testing::WithParamInterface<NoteCase> {
protected:
    void SetUp() override {
        ShownRow::SetUp();
        // Call 1 gets recordings 5 and 6, and two local recordings are added; LoadRecordTree then
        // rebuilds the tree so they are listed.
        addCall(1, 1);
        addRecording(5, 1);
        addRecording(6, 1);
        addLeaveWord(8, QStringLiteral("标题八"));
        addLeaveWord(9, QStringLiteral("标题九"));
        main_->LoadRecordTree();
        selectNode(QString::fromUtf8(GetParam().root));
        // A heading row and at least two records.
        ASSERT_GE(list()->rowCount(), 3);
    }
    QString stored(const QString& id) const {
        // The id is appended to the SQL text. value(0) gives an empty string when no row comes
        // back.
        return rows(QString::fromUtf8(GetParam().storedSql) + id).value(0);
    }
};

TEST_P(AskBeforeTheRowMoves, YesStoresTheRowThatWasEdited) {
    const NoteCase& c = GetParam();
    clickRow(1);
    // The ids are taken from column 0 before the edit, because the answer rebuilds the list and
    // rows are then compared by id.
    const QString edited = list()->cell(0, 1).trimmed(), next = list()->cell(0, 2).trimmed();
    const QString nextBefore = stored(next);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(c.editorRow, QStringLiteral("新备注")));
    ASSERT_TRUE(saveEnabled());
    // Yes is queued before the click on row 2 that raises the question.
    messages.answer(platform::IDYES);
    clickRow(2);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QString::fromUtf8(c.question));
    EXPECT_EQ(stored(edited), QStringLiteral("新备注"));
    // Only the edited record is stored; the record moved to keeps its value.
    EXPECT_EQ(stored(next), nextBefore);
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(list()->row(), 2);
    // The editor shows the new current row's stored value.
    EXPECT_EQ(editorValue(0), nextBefore.trimmed());
}

TEST_P(AskBeforeTheRowMoves, NoDropsTheEditAndTheClickedRowBecomesCurrent) {
    const NoteCase& c = GetParam();
    clickRow(1);
    const QString edited = list()->cell(0, 1).trimmed(), next = list()->cell(0, 2).trimmed();
    // Both stored values are kept, so No can be shown to change neither of them.
    const QString editedBefore = stored(edited), nextBefore = stored(next);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(c.editorRow, QStringLiteral("新备注")));
    messages.answer(platform::IDNO);
    clickRow(2);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(stored(edited), editedBefore);
    EXPECT_EQ(stored(next), nextBefore);
    EXPECT_FALSE(saveEnabled());
    // Even after No, the clicked row becomes current and still holds the same id.
    EXPECT_EQ(list()->row(), 2);
    EXPECT_EQ(list()->cell(0, 2).trimmed(), next);
    EXPECT_EQ(editorValue(0), nextBefore.trimmed());
    // The list was read again: the typed text is gone from it.
    EXPECT_EQ(rowWith(c.listColumn, QStringLiteral("新备注")), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, AskBeforeTheRowMoves,
    ::testing::Values(NoteCase{"CallRecordingNote", "通话录音管理", 0, 8,
                               "通话录音备注内容已修改,要保存吗?",
                               "SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = "},
                      NoteCase{"LocalRecordingTitle", "本地录音管理", 0, 1,
                               "本地录音标题已修改,要保存吗?",
                               "SELECT LW_Title FROM LeaveWord WHERE LW_Id = "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- search hits

struct FoundCase {
    const char* name;
    // Selected before the search, so the hit may belong to a different container.
    const char* node;  // selected when the search starts
    const char* keyword;
    const char* nameOfRow2Prefix;  // the name's text before the id
    const char* storedSql;         // name, container and order of one id
    const char* owner;             // the container the hit belongs to
    const char* question;
};

void PrintTo(const FoundCase& c, std::ostream* os) {
    *os << c.name;
}

class SavingSearchHits : public ShownRow, public ::testing::WithParamInterface<FoundCase> {
protected:
    void SetUp() override {
        ShownRow::SetUp();
        // The search window is created for each test and freed in TearDown.
        CardSearch = new TCardSearch();
        const FoundCase& c = GetParam();
        selectNode(QString::fromUtf8(c.node));
        click(main_->SearchBtn);
        ASSERT_TRUE(CardSearch->isVisible());
        // The keyword goes into the first key field, and the search fills the list with hits.
        typeText(CardSearch->KeyOne, QString::fromUtf8(c.keyword));
        QTest::mouseClick(CardSearch->CardSearchBtn, Qt::LeftButton);
        ASSERT_GE(list()->rowCount(), 3);
        clickRow(2);
        // The name column is found by its text, because search lists and group lists may differ in
        // layout.
        nameColumn = columnHolding(2, QString::fromUtf8(c.nameOfRow2Prefix));
        ASSERT_GE(nameColumn, 0);
        // The name with the prefix cut off is the id; for example, 卡12 with prefix 卡 gives 12.
        id =
            list()->cell(nameColumn, 2).trimmed().mid(QString::fromUtf8(c.nameOfRow2Prefix).size());
        ASSERT_NO_FATAL_FAILURE(typeIntoEditor(nameColumn, QStringLiteral("新名")));
        ASSERT_TRUE(saveEnabled());
        // Boxes shown so far are cleared, so the tests count only those raised afterwards.
        messages.boxes.clear();
    }
    // The first column of that row whose text starts with the prefix.
    int columnHolding(int row, const QString& prefix) const {
        // Returns -1 when no column of the row starts with the prefix.
        for (int c = 0; c < list()->colCount(); ++c)
            if (list()->cell(c, row).trimmed().startsWith(prefix)) return c;
        return -1;
    }
    // The stored name, container and order of the hit, joined by '|'.
    QString stored() const { return rows(QString::fromUtf8(GetParam().storedSql) + id).value(0); }
    // For example, a hit with id 12 in group 1 is expected to be stored as 新名|1|12.
    QString expected() const {
        // The hit keeps its own container and order (each seeded equal to its id).
        return QStringLiteral("新名|") + QString::fromUtf8(GetParam().owner) + '|' + id;
    }
    int nameColumn = -1;
    QString id;
};

TEST_P(SavingSearchHits, TheSaveButtonStoresTheHitInItsOwnContainer) {
    click(main_->tlbEditSave);
    // The Save button stores without asking, so no box appears.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(stored(), expected());
    EXPECT_FALSE(saveEnabled());
    // The group counts and the department count are unchanged, so the hit was not moved into the
    // node selected when the search began; for example, 老同事 is group 3.
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard WHERE Grp_Id = 1"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard WHERE Grp_Id = 3"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Staff WHERE Dep_Id = 7"), 3);
    // Nothing is pending afterwards: the tree lets the user go.
    selectNode(QStringLiteral("朋友"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(selectedName(), QStringLiteral("朋友"));
}

TEST_P(SavingSearchHits, TheAskToSaveStepNamesTheHitsAndYesStoresThem) {
    messages.answer(platform::IDYES);
    // Leaving for 朋友 asks exactly once. Yes stores the hit, and the list then shows 朋友 with 卡10
    // first.
    selectNode(QStringLiteral("朋友"));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QString::fromUtf8(GetParam().question));
    EXPECT_EQ(stored(), expected());
    EXPECT_EQ(selectedName(), QStringLiteral("朋友"));
    EXPECT_EQ(rowWith(1, QStringLiteral("卡10")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Hits, SavingSearchHits,
    ::testing::Values(FoundCase{"CardsFromTheRoot", "名片管理", "卡1", "卡",
                                "SELECT BC_Name, Grp_Id, BC_Order FROM BusinessCard WHERE BC_Id = ",
                                "1", "名片已经修改，要保存吗？"},
                      FoundCase{"CardsFromAnotherGroup", "老同事", "卡1", "卡",
                                "SELECT BC_Name, Grp_Id, BC_Order FROM BusinessCard WHERE BC_Id = ",
                                "1", "名片已经修改，要保存吗？"},
                      FoundCase{"Staff", "内部通讯", "员工2", "员工",
                                "SELECT SC_Name, Dep_Id, SC_Order FROM Staff WHERE SC_Id = ", "7",
                                "内部名片已经修改，要保存吗？"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- orders

TEST_F(ShownRow, LocalInformationKeepsTheOrderShownForEveryEntry) {
    // All three entries share order 0, so their stored orders cannot tell them apart; the save
    // must write the order shown.
    seed(
        "INSERT INTO GrpResource VALUES (4, '新闻', 0, 4, 0);"
        "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_Order, LR_Status) "
        "VALUES (1, 4, '甲', 0, 0), (2, 4, '乙', 0, 0), (3, 4, '丙', 0, 0)");
    main_->LoadCardTree();
    selectNode(QStringLiteral("新闻"));
    ASSERT_EQ(list()->rowCount(), 4);
    clickRow(1);
    // Moving row 1 down swaps the first two entries, and shown captures the list after the move.
    click(main_->tlbEditDownRecord);
    const QStringList shown = column(0);
    click(main_->tlbEditSave);
    // The stored orders, with ties broken by id, must give the names in the order shown.
    EXPECT_EQ(rows("SELECT LR_Name FROM LocalResource ORDER BY LR_Order, LR_Id"), shown);
    // A rebuild followed by reselecting the group shows the same order.
    main_->LoadCardTree();
    selectNode(QStringLiteral("新闻"));
    EXPECT_EQ(column(0), shown);
}

TEST_F(ShownRow, ARenamedDepartmentKeepsItsStoredOrder) {
    selectNode(QStringLiteral("内部通讯"));
    clickRow(1);
    // The order stored meanwhile, as renumbering the departments of the tree
    // does, while the list shown keeps the order it was read with.
    seed("UPDATE Department SET Dep_Order = 4 WHERE Dep_Id = 7");
    int nameColumn = -1;
    // Looks for the column of row 1 that holds 总部.
    for (int c = 0; c < list()->colCount() && nameColumn < 0; ++c)
        if (list()->cell(c, 1).trimmed() == QStringLiteral("总部")) nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(nameColumn, QStringLiteral("总部门")));
    // The save writes the new name but keeps the order 4 stored meanwhile, not the order the list
    // was read with.
    click(main_->tlbEditSave);
    EXPECT_EQ(rows("SELECT Dep_Name, Dep_Order FROM Department WHERE Dep_Id = 7"),
              QStringList{QStringLiteral("总部门|4")});
}

TEST_F(ShownRow, CardGroupsMovedInTheTreeStayInThatOrderAfterARebuild) {
    selectNode(QStringLiteral("朋友"));
    // Moves the group 朋友 down among its siblings in the tree.
    click(main_->tlbTreeDownSub);
    // A group with the lowest id, stored after the others by its order.
    seed("INSERT INTO GrpCard VALUES (0, 0, '新组', 5, 0)");
    main_->LoadCardTree();
    // trees() lines read name/id, with one leading dash per level below the root.
    const QStringList lines = trees();
    // mid(root, 6) takes the root's line and the five lines after it.
    const int root = int(lines.indexOf(QStringLiteral("名片管理/名片管理")));
    ASSERT_GE(root, 0);
    EXPECT_EQ(lines.mid(root, 6), (QStringList{"名片管理/名片管理", "-同事/2", "--老同事/3",
                                               "-朋友/1", "-新组/0", "内部通讯/内部通讯"}))
        << lines.join('\n').toStdString();
}

// ---------------------------------------------------------------- editor texts

struct CellCase {
    const char* name;
    // Whether the record tree must be loaded; the card tree is already loaded by ShownRow's SetUp.
    bool recordView;
    const char* node;
    // The editor row that holds the value.
    int editorRow;
    // The list column where the list shows the same value.
    int listColumn;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorCells : public ShownRow, public ::testing::WithParamInterface<CellCase> {
protected:
    void SetUp() override {
        ShownRow::SetUp();
        addCall(1, 1);
        addRecording(5, 1);
        addLeaveWord(8, QStringLiteral("标题八"));
        // An empty note, title and job title: the list shows a blank for each.
        seed(
            "UPDATE VoiceRecord SET VRec_Note = ''; UPDATE LeaveWord SET LW_Title = '';"
            "UPDATE BusinessCard SET BC_Title = ''");
        // The record tree is loaded only for the record cases, after the blanking so it shows the
        // empty values.
        if (GetParam().recordView) main_->LoadRecordTree();
        selectNode(QString::fromUtf8(GetParam().node));
        clickRow(1);
    }
    // Opens the in-place editor on the row's value with the cursor at its end.
    QLineEdit* openEditor() const {
        // Targets value column 1 of the editor row. The click selects the cell and F2 opens its
        // editor.
        const QModelIndex index = main_->sgEdit->gridModel()->index(GetParam().editorRow, 1);
        QTest::mouseClick(main_->sgEdit->viewport(), Qt::LeftButton, {},
                          main_->sgEdit->visualRect(index).center());
        QTest::keyClick(main_->sgEdit, Qt::Key_F2);
        QLineEdit* line = cellEditor();
        // Moves the cursor to the end without selecting, so typed text is appended. The result is
        // null when no editor opened.
        if (line) line->end(false);
        return line;
    }
};

TEST_P(EditorCells, TypingIntoTheStandInBlankStartsFromEmpty) {
    const CellCase& c = GetParam();
    // An empty value is shown as a single space.
    ASSERT_EQ(list()->cell(c.listColumn, 1), QStringLiteral(" "));
    QLineEdit* line = openEditor();
    ASSERT_NE(line, nullptr);
    // The typed text replaces that space rather than following it.
    typeText(line, QStringLiteral("测试备注A"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(list()->cell(c.listColumn, 1), QStringLiteral("测试备注A"));
    EXPECT_EQ(editorValue(c.editorRow), QStringLiteral("测试备注A"));
}

// A refused character undoes the whole edit of the cell, as the message
// says: the cell and Save are as they were before its first keystroke.
TEST_P(EditorCells, CharactersGbkLacksAreRefusedByNameAndTheEditIsUndone) {
    const CellCase& c = GetParam();
    const QStringList before = list()->rowTexts(1);
    const QString shownBefore = editorValue(c.editorRow);
    // Nothing has been edited yet.
    ASSERT_FALSE(saveEnabled());
    QLineEdit* line = openEditor();
    ASSERT_NE(line, nullptr);
    // Typing two plain characters makes Save enabled.
    typeText(line, QStringLiteral("Xa"));
    ASSERT_TRUE(saveEnabled());
    // A character that GBK lacks is delivered as the text of a key event that has no key code.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::sendKeyEvent(QTest::Press, line, Qt::Key_unknown, emoji, {});
    QTest::sendKeyEvent(QTest::Release, line, Qt::Key_unknown, emoji, {});
    // One box appears, and its text names the refused character.
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.boxes[0].text.contains(emoji)) << messages.boxes[0].text.toStdString();
    // The line editor goes back to the value it had before "Xa", not just before the emoji.
    EXPECT_EQ(line->text(), shownBefore);
    EXPECT_EQ(list()->rowTexts(1), before);
    EXPECT_EQ(editorValue(c.editorRow), shownBefore);
    EXPECT_FALSE(saveEnabled());
    // Return then commits nothing: no second box appears, and the row and Save stay unchanged.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(list()->rowTexts(1), before);
    EXPECT_FALSE(saveEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cells, EditorCells,
    ::testing::Values(CellCase{"CardJobTitle", false, "朋友", 2, 2},
                      CellCase{"CallRecordingNote", true, "通话录音管理", 0, 8},
                      CellCase{"LocalRecordingTitle", true, "本地录音管理", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- keyboard

TEST_F(ShownRow, TabLeavesTheGridsAndArrowsMoveWithinThem) {
    selectNode(QStringLiteral("朋友"));
    main_->tvTree->setFocus();
    ASSERT_TRUE(main_->tvTree->hasFocus());
    // From the tree, Tab reaches the list, then goes on to the editor in a few steps.
    QList<QWidget*> reached;
    // Presses Tab up to 40 times from the tree, recording each widget that gets focus, until the
    // editor has it. The list must be among those reached.
    for (int i = 0; i < 40 && !main_->sgEdit->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_TRUE(reached.contains(main_->sgList));
    EXPECT_TRUE(main_->sgEdit->hasFocus());
    // Passing through the list leaves row 1 current.
    EXPECT_EQ(list()->row(), 1);
    // Tab leaves the editor instead of moving between its cells.
    QTest::keyClick(main_->sgEdit, Qt::Key_Tab);
    EXPECT_FALSE(main_->sgEdit->hasFocus());
    // Shift+Tab goes back the same way, out of the list as well.
    main_->sgList->setFocus();
    // Shift+Tab leaves the list as well.
    QTest::keyClick(main_->sgList, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(main_->sgList->hasFocus());
    main_->sgList->setFocus();
    // Down moves within the list and keeps the focus there. Row 2 becomes current and the editor
    // follows it.
    QTest::keyClick(main_->sgList, Qt::Key_Down);
    EXPECT_TRUE(main_->sgList->hasFocus());
    EXPECT_EQ(list()->row(), 2);
    EXPECT_EQ(editorValue(1), list()->cell(1, 2));
}

}  // namespace
