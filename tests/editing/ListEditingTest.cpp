// Editing lists in the real main window: the editor grid and the avatar
// menu, new rows, the record clipboard and row moves.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTreeWidget>

#include "database/Pinyin.h"
#include "editing/EditingFixture.h"

namespace {

// Column numbers of the card list. Judging by the tests below, the status column reads "0" for an
// untouched row, "2" for an edited one and "E" for a new one.
constexpr int kCardStatus = 22;
constexpr int kCardOrder = 21;
constexpr int kCardGroup = 19;
constexpr int kCardId = 20;

// Every test starts from the active main window and the sample address book. The book has an extra
// category "新闻" with id 4, which is seeded before the card tree loads.
class ListEditing : public EditingWindow {
protected:
    // The window has to be active before any test checks hasFocus or sends keys, so SetUp waits
    // for that first. The seed has to come before LoadCardTree, or the tree would not show "新闻".
    void SetUp() override {
        EditingWindow::SetUp();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        addSampleAddressBook();
        seed("INSERT INTO GrpResource VALUES (4, '新闻', 0, 4, 0)");
        main_->LoadCardTree();
    }
    // Hides the avatar icon menu if it is still open, so it cannot carry into the next step or
    // test. The avatar test also calls this part way through, before it checks that a right click
    // reopens the menu.
    void tearDownMenu() const {
        if (main_->pmIcons->isVisible()) main_->pmIcons->hide();
    }
    void TearDown() override {
        tearDownMenu();
        EditingWindow::TearDown();
    }
    // A click on the value cell of an editor row.
    void clickEditor(int row, Qt::MouseButton button = Qt::LeftButton) const {
        // Column 1 of the editor grid holds the values. Clicking the centre of that cell makes the
        // row current as a user would.
        const QModelIndex index = main_->sgEdit->gridModel()->index(row, 1);
        QTest::mouseClick(main_->sgEdit->viewport(), button, {},
                          main_->sgEdit->visualRect(index).center());
    }
    // Gives the in-place editor, or null while none is open. The tests assert it is non-null after
    // F2 before they type into it.
    QLineEdit* cellEditor() const { return main_->sgEdit->findChild<QLineEdit*>(); }
    QString status(int row) const { return list()->cell(kCardStatus, row); }
    bool saveEnabled() const { return main_->tlbEditSave->isEnabled(); }
    // Opens the in-place editor on the name of the first card of "朋友".
    void copyACardThenEditAnotherGroup();
    // F2 opens the editor only while the editor grid has the focus, hence the assert. This helper
    // uses ASSERT inside a void method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // there.
    void editFirstName() const {
        openCards(QStringLiteral("朋友"));
        clickEditor(1);
        ASSERT_TRUE(main_->sgEdit->hasFocus());
        QTest::keyClick(main_->sgEdit, Qt::Key_F2);
        ASSERT_NE(cellEditor(), nullptr);
    }
    // Opens the card list of a group and makes its first row current.
    void openCards(const QString& group) const {
        selectNode(group);
        clickRow(1);
    }
};

// ---------------------------------------------------------------- editor

TEST_F(ListEditing, TypingInANameRowChangesTheListAtEveryKeystrokeAndMarksTheRowOnce) {
    ASSERT_NO_FATAL_FAILURE(editFirstName());
    // Moves the cursor to the end without selecting, so the next key adds to the name "卡10"
    // instead of replacing it.
    cellEditor()->end(false);
    QTest::keyClick(cellEditor(), 'a');
    EXPECT_EQ(list()->cell(1, 1), QStringLiteral("卡10a"));
    // The status turns "2" on the first key and stays "2" on the second. Row 2 keeps "0", so only
    // the typed row is marked.
    EXPECT_EQ(status(1), "2");
    EXPECT_TRUE(saveEnabled());
    EXPECT_TRUE(main_->pmiListSave->isEnabled());
    QTest::keyClick(cellEditor(), 'b');
    EXPECT_EQ(list()->cell(1, 1), QStringLiteral("卡10ab"));
    EXPECT_EQ(status(1), "2");
    EXPECT_EQ(status(2), "0");
}

TEST_F(ListEditing, LeavingTheEditorWithTheSameTextChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(editFirstName());
    // Return with the text unchanged must leave the status "0" and keep Save off.
    QTest::keyClick(cellEditor(), Qt::Key_Return);
    EXPECT_EQ(list()->cell(1, 1), QStringLiteral("卡10"));
    EXPECT_EQ(status(1), "0");
    EXPECT_FALSE(saveEnabled());
}

TEST_F(ListEditing, ATrailingBlankCountsAsAChangeAndTheListGetsItTrimmed) {
    ASSERT_NO_FATAL_FAILURE(editFirstName());
    cellEditor()->end(false);
    QTest::keyClick(cellEditor(), ' ');
    // The list shows the trimmed name, yet the row is marked, because the typed text differed by
    // its blank.
    EXPECT_EQ(list()->cell(1, 1), QStringLiteral("卡10"));
    EXPECT_EQ(status(1), "2");
    EXPECT_TRUE(saveEnabled());
}

TEST_F(ListEditing, ACallRecordingNoteIsCopiedAsTypedAndACallRecordTakesNothing) {
    addCall(1, 1);
    addRecording(5, 1);
    main_->LoadRecordTree();
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(1);
    const QStringList before = list()->rowTexts(1);
    clickEditor(0);
    QTest::keyClick(main_->sgEdit, Qt::Key_F2);
    ASSERT_NE(cellEditor(), nullptr);
    cellEditor()->selectAll();
    QTest::keyClicks(cellEditor(), " 9 ");
    // Column 8, the recording's note, keeps its blanks as typed. Every other column of the row
    // must match the copy taken before the edit.
    EXPECT_EQ(list()->cell(8, 1), " 9 ");
    QStringList expected = before;
    expected[8] = " 9 ";
    EXPECT_EQ(list()->rowTexts(1), expected);
    EXPECT_TRUE(saveEnabled());

    QTest::keyClick(cellEditor(), Qt::Key_Escape);
    // Save is switched off by hand so that the second half sees only what the call-record edit
    // does.
    main_->tlbEditSave->setEnabled(false);
    selectNode(QStringLiteral("通话记录"));
    clickRow(1);
    const QStringList call = list()->rowTexts(1);
    clickEditor(0);
    QTest::keyClick(main_->sgEdit, Qt::Key_F2);
    // A call record may open no editor at all, so the typing is tried only if one opened. Either
    // way the row and Save must stay unchanged.
    if (cellEditor()) QTest::keyClicks(cellEditor(), "x");
    EXPECT_EQ(list()->rowTexts(1), call);
    EXPECT_FALSE(saveEnabled());
}

// "同事" has no cards. Entering its editor from the list disables the editor.
TEST_F(ListEditing, AnEmptyListDisablesTheEditorOnEntry) {
    selectNode(QStringLiteral("同事"));
    ASSERT_TRUE(main_->sgEdit->isEnabled());
    main_->sgList->setFocus();
    clickEditor(1);
    EXPECT_FALSE(main_->sgEdit->isEnabled());
}

TEST_F(ListEditing, HiddenEditorRowsCannotBeSelectedByKeyOrCheck) {
    selectNode(QStringLiteral("内部通讯"));  // rows 9, 10 at -1, 11 to 13 at 0
    // Down from row 8 stays on row 8, since every row below it is hidden. sgEditSelectCell refuses
    // one row from each hidden range.
    clickEditor(8);
    ASSERT_EQ(editor()->row(), 8);
    QTest::keyClick(main_->sgEdit, Qt::Key_Down);
    EXPECT_EQ(editor()->row(), 8);
    EXPECT_FALSE(main_->sgEditSelectCell(1, 9));
    EXPECT_FALSE(main_->sgEditSelectCell(1, 12));
    selectNode(QStringLiteral("名片管理"));  // rows 1 to 4 at -1
    // In "名片管理" Down from row 0 stays put, for the same reason.
    clickEditor(0);
    QTest::keyClick(main_->sgEdit, Qt::Key_Down);
    EXPECT_EQ(editor()->row(), 0);
}

// ---------------------------------------------------------------- avatar

TEST_F(ListEditing, AvatarRowSwitchesEditingOffAndAClickOpensTheMenuThere) {
    openCards(QStringLiteral("朋友"));
    clickEditor(1);
    EXPECT_TRUE(main_->sgEdit->isEditable());
    clickEditor(0);
    // Row 0 is the avatar row. Reaching it turns in-place editing off and opens the icon menu.
    EXPECT_FALSE(main_->sgEdit->isEditable());
    ASSERT_TRUE(main_->pmIcons->isVisible());
    const QPoint clicked = main_->sgEdit->viewport()->mapToGlobal(
        main_->sgEdit->visualRect(main_->sgEdit->gridModel()->index(0, 1)).center());
    // The menu opens at the point; where the screen would cut it off, Qt
    // moves it left or up, never past the point.
    const QRect menu = main_->pmIcons->geometry();
    const QRect screen = main_->pmIcons->screen()->geometry();
    // Each edge either starts at the clicked point or lies on the screen's far edge.
    EXPECT_TRUE(menu.left() == clicked.x() || menu.right() == screen.right()) << menu.left();
    EXPECT_TRUE(menu.top() == clicked.y() || menu.bottom() == screen.bottom()) << menu.top();
    EXPECT_LE(menu.left(), clicked.x());
    EXPECT_LE(menu.top(), clicked.y());
    tearDownMenu();
    clickEditor(0, Qt::RightButton);  // another button while the avatar row is current
    EXPECT_TRUE(main_->pmIcons->isVisible());
}

// value is written into the avatar cell, and ticked is the text of the item that should be
// checked. Items read one more than the value, right-aligned to four characters: "7" ticks "   8".
// Going by the cases, an empty or lettered value ticks "   1", "5a" ticks "   6", and "16" ticks
// nothing, since the last item reads "  16".
struct TickCase {
    const char* name;
    const char* value;
    const char* ticked;  // null: no item
};

// Google Test prints a case by its name in failure messages.
void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

class AvatarTicks : public ListEditing, public ::testing::WithParamInterface<TickCase> {};

TEST_P(AvatarTicks, TheMenuOpensWithTheAvatarsItemTicked) {
    openCards(QStringLiteral("朋友"));
    list()->setCell(0, 1, QString::fromUtf8(GetParam().value));
    // Reloads the editor from list row 1, so the menu opens on the value just written.
    main_->ShowRowInEditor(1);
    clickEditor(0);
    ASSERT_TRUE(main_->pmIcons->isVisible());
    QStringList ticked;
    for (QAction* item : main_->pmIcons->actions())
        if (item->isChecked()) ticked << item->text();
    EXPECT_EQ(ticked, GetParam().ticked ? QStringList{GetParam().ticked} : QStringList());
}

// The lambda turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Values, AvatarTicks,
    ::testing::Values(TickCase{"Seven", "7", "   8"}, TickCase{"Twelve", "12", "  13"},
                      TickCase{"Empty", "", "   1"}, TickCase{"Letter", "x", "   1"},
                      TickCase{"SixteenHasNoItem", "16", nullptr},
                      TickCase{"DigitThenLetter", "5a", "   6"}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(ListEditing, ChoosingAnItemStoresItsNumberLessOneAndMarksTheRow) {
    openCards(QStringLiteral("朋友"));
    clickEditor(0);
    ASSERT_TRUE(main_->pmIcons->isVisible());
    // Icon15 is the last item: its text reads "  16" and it carries an icon.
    QAction* last = main_->pmIcons->findChild<QAction*>("Icon15");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), "  16");
    EXPECT_FALSE(last->icon().isNull());
    // Triggering it stores 15, one less than its label, in both the list and the editor. It also
    // marks the row and turns Save on. Icon00 then stores "0".
    last->trigger();
    EXPECT_EQ(list()->cell(0, 1), "15");
    EXPECT_EQ(editor()->cell(1, 0), "15");
    EXPECT_EQ(status(1), "2");
    EXPECT_TRUE(saveEnabled());
    main_->pmIcons->findChild<QAction*>("Icon00")->trigger();
    EXPECT_EQ(list()->cell(0, 1), "0");
}

TEST_F(ListEditing, InANestedGroupTheAvatarRowOpensNoMenu) {
    // In the nested group "老同事" the avatar row opens no menu and stays editable. A typed digit
    // goes straight into the cell.
    openCards(QStringLiteral("老同事"));
    clickEditor(0);
    EXPECT_FALSE(main_->pmIcons->isVisible());
    EXPECT_TRUE(main_->sgEdit->isEditable());
    QTest::keyClick(main_->sgEdit, '7');  // the key filter keeps one digit
    EXPECT_EQ(list()->cell(0, 1), "7");
}

TEST_F(ListEditing, WhileThePlayerShowsClicksIntoTheEditorDoNothing) {
    openCards(QStringLiteral("朋友"));
    clickEditor(1);
    // Editing is switched off first, so a click that wrongly turned it on would be caught.
    main_->sgEdit->setEditable(false);
    RecordPlayer = new TRecordPlayer();
    RecordPlayer->show();
    // The handler is called directly at (5, 5) with the player showing. It must neither enable
    // editing nor open the icon menu.
    main_->sgEditMouseDown(Qt::LeftButton, 5, 5);
    EXPECT_FALSE(main_->sgEdit->isEditable());
    EXPECT_FALSE(main_->pmIcons->isVisible());
    RecordPlayer->hide();
}

// ---------------------------------------------------------------- new rows

struct AddCase {
    const char* name;
    const char* node;
    // In "朋友" emptying row 2's status makes the add reuse row 2, so the count stays 6. Without
    // that the new card takes row 6 and the count becomes 7.
    int emptyStatusRow;  // a data row whose status is emptied first; 0: none
    int row;             // the row that takes the new one
    int rowCount;
    QList<QPair<int, const char*>> defaults;  // column, value; the group id is "%1"
    // The editor row that is current after the add: 0 for cards and staff, 1 for "新闻".
    int editorRow;
    // In-place editing after the editor took the focus: the avatar row of a
    // card keeps it off, since that row takes its value from the icon menu.
    bool editing;
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class NewRows : public ListEditing, public ::testing::WithParamInterface<AddCase> {};

TEST_P(NewRows, TheRowTakesTheKindsDefaultsAndNothingElse) {
    const AddCase& c = GetParam();
    selectNode(QString::fromUtf8(c.node));
    // The current tree item's first column gives the id that replaces "%1" in the defaults.
    const QString id = main_->tvShape->currentItem()->text(0);
    if (c.emptyStatusRow) list()->setCell(kCardStatus, c.emptyStatusRow, "");
    click(main_->tlbEditAddRecord);
    EXPECT_EQ(list()->rowCount(), c.rowCount);
    EXPECT_EQ(list()->row(), c.row);
    // Every column starts empty, so any value the add writes beyond the defaults fails the
    // comparison.
    QStringList expected(list()->colCount());
    for (const auto& [column, value] : c.defaults)
        expected[column] = QString::fromUtf8(value).arg(id);
    EXPECT_EQ(list()->rowTexts(c.row), expected);
    EXPECT_TRUE(saveEnabled());
    EXPECT_TRUE(main_->sgEdit->isEnabled());
    EXPECT_EQ(main_->sgEdit->isEditable(), c.editing);
    EXPECT_TRUE(main_->sgEdit->hasFocus());
    EXPECT_EQ(editor()->row(), c.editorRow);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Avatar "0", name "未命名", the group's id, order "0" and status "E" for a new card.
const QList<QPair<int, const char*>> kCardDefaults = {
    {0, "0"}, {1, "未命名"}, {kCardGroup, "%1"}, {kCardOrder, "0"}, {kCardStatus, "E"}};

// The empty "同事" has two rows, and the new card fills row 1 without adding a row.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewRows,
    ::testing::Values(
        AddCase{"EmptyListKeepsItsTwoRows", "同事", 0, 1, 2, kCardDefaults, 0, false},
        AddCase{"FiveCardsGetASixth", "朋友", 0, 6, 7, kCardDefaults, 0, false},
        AddCase{"RowWithAnEmptyStatusIsReused", "朋友", 2, 2, 6, kCardDefaults, 0, false},
        AddCase{"NestedGroupCardKeepsEditing", "老同事", 0, 3, 4, kCardDefaults, 0, true},
        AddCase{
            "Staff", "总部", 0, 4, 5, {{0, "未命名"}, {15, "%1"}, {17, "0"}, {18, "E"}}, 0, true},
        AddCase{"LocalInformation",
                "新闻",
                0,
                1,
                2,
                {{0, "未命名"}, {9, "%1"}, {11, "0"}, {12, "E"}},
                1,
                true}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST_F(ListEditing, ARootTakesNoNewRow) {
    selectNode(QStringLiteral("朋友"));
    selectNode(QStringLiteral("名片管理"));
    const QStringList before = gridLines();
    // The button is forced on so that the click reaches the handler. On a root the handler adds
    // nothing and refreshes the states, which turns the button off again.
    main_->tlbEditAddRecord->setEnabled(true);
    click(main_->tlbEditAddRecord);
    EXPECT_EQ(gridLines(), before);
    EXPECT_FALSE(main_->tlbEditAddRecord->isEnabled());  // the states were refreshed
    EXPECT_FALSE(saveEnabled());
}

TEST_F(ListEditing, AddWithEditsPendingAsksFirstAndNoAddsNothing) {
    openCards(QStringLiteral("朋友"));
    list()->setCell(kCardStatus, 2, "2");
    main_->UpdateSaveState();
    // Answering No discards the pending edit: row 2 goes back to "0", no row is added and Save
    // turns off.
    messages.answer(platform::IDNO);
    click(main_->tlbEditAddRecord);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("名片已经修改，要保存吗？"));
    EXPECT_EQ(list()->rowCount(), 6);
    EXPECT_EQ(status(2), "0");
    EXPECT_FALSE(saveEnabled());
}

TEST_F(ListEditing, AddWithEditsPendingAndYesSavesThenAdds) {
    openCards(QStringLiteral("朋友"));
    list()->setCell(1, 2, QStringLiteral("改名"));
    list()->setCell(kCardStatus, 2, "2");
    main_->UpdateSaveState();
    messages.answer(platform::IDYES);
    click(main_->tlbEditAddRecord);
    // Yes stores the renamed card, row 2 of the list with id 11, before the new row is added as
    // row 6.
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard WHERE BC_Id = 11"),
              QStringList{QStringLiteral("改名")});
    EXPECT_EQ(list()->rowCount(), 7);
    EXPECT_EQ(list()->cell(1, 6), QStringLiteral("未命名"));
}

TEST_F(ListEditing, ANewCardTypedAndSavedIsInsertedWithItsAbbreviationAndOrder) {
    openCards(QStringLiteral("朋友"));
    click(main_->tlbEditAddRecord);
    clickEditor(1);
    QTest::keyClick(main_->sgEdit, Qt::Key_F2);
    ASSERT_NE(cellEditor(), nullptr);
    cellEditor()->selectAll();
    // Characters beyond the keyboard's keys arrive as key events with text.
    for (const QChar c : QStringLiteral("张伟")) {
        // A key code of Key_unknown with text lets the editor take characters that QTest::keyClick
        // cannot name.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(cellEditor(), &key);
    }
    EXPECT_EQ(list()->cell(1, 6), QStringLiteral("张伟"));
    QTest::keyClick(cellEditor(), Qt::Key_Return);
    click(main_->tlbEditSave);
    // The sixth card of group 1 is stored with icon 0, order 6 and its name's pinyin initials.
    EXPECT_EQ(rows("SELECT Grp_Id, BC_IconId, BC_Order, BC_Abbreviate FROM BusinessCard "
                   "WHERE BC_Name = '张伟'"),
              QStringList{"1|0|6|" + PinyinInitialsOfName(QStringLiteral("张伟"))});
    // The abbreviation must not be empty, so the comparison above cannot pass on two empty
    // strings.
    EXPECT_FALSE(PinyinInitialsOfName(QStringLiteral("张伟")).isEmpty());
    EXPECT_FALSE(saveEnabled());
}

// ---------------------------------------------------------------- clipboard

TEST_F(ListEditing, TwoCopiedCardsPasteIntoAnotherGroupAsNewRows) {
    selectNode(QStringLiteral("朋友"));
    selectBlock(2, 3);
    // Copying cards sets clipboard kind 2. Cards of a nested group get the same kind, as a later
    // test checks.
    trigger(main_->pmiListCopyRecord);
    const QStringList copied = {list()->rowTexts(2).join('|'), list()->rowTexts(3).join('|')};
    EXPECT_EQ(main_->RecordClipboardKind, 2);
    selectNode(QStringLiteral("同事"));
    trigger(main_->pmiListPasteRecord);
    ASSERT_EQ(list()->rowCount(), 3);  // an empty list fills rows 1 to n
    for (int r = 1; r <= 2; ++r) {
        QStringList expected = copied[r - 1].split('|');
        // A pasted card takes the target group's id 2, loses its id and is marked new with "E".
        // Every other column is copied as it was.
        expected[kCardGroup] = "2";
        expected[kCardId] = "";
        expected[kCardStatus] = "E";
        EXPECT_EQ(list()->rowTexts(r), expected) << r;
    }
    EXPECT_EQ(list()->row(), 1);
    EXPECT_TRUE(saveEnabled());
    // A paste empties the clipboard and turns Paste off.
    EXPECT_FALSE(main_->pmiListPasteRecord->isEnabled());
    EXPECT_TRUE(main_->RecordClipboard.isEmpty());
}

TEST_F(ListEditing, CardsPickedApartAreCopiedAndPastedAsPicked) {
    selectNode(QStringLiteral("朋友"));
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    clickRow(5, Qt::ControlModifier);
    trigger(main_->pmiListCopyRecord);
    selectNode(QStringLiteral("同事"));
    trigger(main_->pmiListPasteRecord);
    // Only the picked rows 1, 3 and 5 are copied, in their order.
    EXPECT_EQ(column(1), (QStringList{"卡10", "卡12", "卡14"}));
}

TEST_F(ListEditing, PasteAppendsBelowTheRowsOfAList) {
    selectNode(QStringLiteral("老同事"));  // cards of a nested group are cards
    selectBlock(1, 2);
    trigger(main_->pmiListCopyRecord);
    EXPECT_EQ(main_->RecordClipboardKind, 2);
    selectNode(QStringLiteral("朋友"));
    trigger(main_->pmiListPasteRecord);
    // The pasted cards go below the five rows already there. Row 6 becomes current, and row 7
    // takes group 1 of the target.
    EXPECT_EQ(column(1), (QStringList{"卡10", "卡11", "卡12", "卡13", "卡14", "卡30", "卡31"}));
    EXPECT_EQ(list()->row(), 6);
    EXPECT_EQ(list()->cell(kCardGroup, 7), "1");
}

TEST_F(ListEditing, CardsIntoAStaffListBeepAndAreRefused) {
    selectNode(QStringLiteral("朋友"));
    clickRow(1);
    trigger(main_->pmiListCopyRecord);
    selectNode(QStringLiteral("总部"));
    const QStringList before = gridLines();
    trigger(main_->pmiListPasteRecord);
    // A card paste into a staff list beeps, shows the box and changes no line. The clipboard still
    // holds its one card.
    EXPECT_EQ(messages.beeps, 1);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("粘贴板记录格式不符!"));
    EXPECT_EQ(gridLines(), before);
    EXPECT_EQ(main_->RecordClipboard.size(), 1);
}

// A card of "老同事" on the clipboard, then an unsaved edit in "朋友".
void ListEditing::copyACardThenEditAnotherGroup() {
    selectNode(QStringLiteral("老同事"));
    clickRow(1);
    trigger(main_->pmiListCopyRecord);
    selectNode(QStringLiteral("朋友"));
    clickRow(1);
    // Row 3 is marked edited and Save refreshed, so the paste has to ask first.
    list()->setCell(kCardStatus, 3, "2");
    main_->UpdateSaveState();
}

TEST_F(ListEditing, PasteWithEditsPendingAndNoDropsThePastedRowsAndEmptiesTheClipboard) {
    copyACardThenEditAnotherGroup();
    messages.answer(platform::IDNO);
    trigger(main_->pmiListPasteRecord);
    ASSERT_EQ(messages.boxes.size(), 1);
    // No drops both the pending edit and the pasted card, and still empties the clipboard.
    EXPECT_EQ(list()->rowCount(), 6);
    EXPECT_EQ(status(3), "0");
    EXPECT_TRUE(main_->RecordClipboard.isEmpty());
    EXPECT_FALSE(main_->pmiListPasteRecord->isEnabled());
}

TEST_F(ListEditing, PasteWithEditsPendingAndYesStoresThePastedRowsToo) {
    copyACardThenEditAnotherGroup();
    messages.answer(platform::IDYES);
    trigger(main_->pmiListPasteRecord);
    ASSERT_EQ(messages.boxes.size(), 1);
    // Yes stores the edit together with the pasted card: five cards plus one in group 1. "卡30" now
    // exists in two groups.
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard WHERE Grp_Id = 1"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BusinessCard WHERE BC_Name = '卡30'"), 2);
    EXPECT_TRUE(main_->RecordClipboard.isEmpty());
}

// ---------------------------------------------------------------- moves

TEST_F(ListEditing, RowThreeUpSwapsRowsTwoAndThreeAndRenumbers) {
    selectNode(QStringLiteral("朋友"));
    clickRow(3);
    click(main_->tlbEditUpRecord);
    // Up from row 3 swaps rows 2 and 3, renumbers the orders 1 to 5 and marks only the two swapped
    // rows.
    EXPECT_EQ(column(1), (QStringList{"卡10", "卡12", "卡11", "卡13", "卡14"}));
    EXPECT_EQ(column(kCardOrder), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(kCardStatus), (QStringList{"0", "2", "2", "0", "0"}));
    EXPECT_EQ(list()->selection().top, 2);
    EXPECT_EQ(list()->row(), 2);
    EXPECT_TRUE(saveEnabled());
    EXPECT_TRUE(main_->tlbEditUpRecord->isEnabled());
    click(main_->tlbEditUpRecord);
    EXPECT_EQ(column(1).first(), QStringLiteral("卡12"));
    // A second Up brings "卡12" to row 1, which switches Up off.
    EXPECT_FALSE(main_->tlbEditUpRecord->isEnabled());  // the block reached the top
}

TEST_F(ListEditing, ABlockMovesDownAndTheSelectionFollows) {
    selectNode(QStringLiteral("朋友"));
    selectBlock(2, 4);
    click(main_->tlbEditDownRecord);
    // The block of rows 2 to 4 moves down one row and "卡14" moves up above it. Rows 2 to 5 all
    // change order, so all four are marked.
    EXPECT_EQ(column(1), (QStringList{"卡10", "卡14", "卡11", "卡12", "卡13"}));
    EXPECT_EQ(list()->selection().top, 3);
    EXPECT_EQ(list()->selection().bottom, 5);
    EXPECT_EQ(list()->row(), 5);
    EXPECT_FALSE(main_->tlbEditDownRecord->isEnabled());
    EXPECT_EQ(column(kCardStatus), (QStringList{"0", "2", "2", "2", "2"}));
}

struct PickedMoveCase {
    const char* name;
    bool up;
    std::vector<int> picked;
    // The rows expected to be selected after the move.
    std::vector<int> after;
};

void PrintTo(const PickedMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class PickedMoves : public ListEditing, public ::testing::WithParamInterface<PickedMoveCase> {};

// Rows picked apart move each by one row, and stay selected.
TEST_P(PickedMoves, EachPickedRowMovesByOne) {
    const PickedMoveCase& c = GetParam();
    selectNode(QStringLiteral("朋友"));
    clickRow(c.picked[0]);
    clickRow(c.picked[1], Qt::ControlModifier);
    click(c.up ? main_->tlbEditUpRecord : main_->tlbEditDownRecord);
    // Up from rows 2 and 4 and Down from rows 1 and 3 give the same order. Each moved pair is
    // swapped, and row 5 keeps its status "0".
    EXPECT_EQ(column(1), (QStringList{"卡11", "卡10", "卡13", "卡12", "卡14"}));
    EXPECT_EQ(column(kCardOrder), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(kCardStatus), (QStringList{"2", "2", "2", "2", "0"}));
    EXPECT_EQ(list()->selection().rows(), c.after);
    // The view's highlight must match the list's own selection.
    EXPECT_EQ(shownRows(), c.after);
    EXPECT_EQ(list()->row(), c.after.back());
}

INSTANTIATE_TEST_SUITE_P(Directions, PickedMoves,
                         ::testing::Values(PickedMoveCase{"Up", true, {2, 4}, {1, 3}},
                                           PickedMoveCase{"Down", false, {1, 3}, {2, 4}}),
                         [](const ::testing::TestParamInfo<PickedMoveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ListEditing, OrdersOfAnyStepReadOneToNAfterAMove) {
    selectNode(QStringLiteral("总部"));
    ASSERT_EQ(list()->rowCount(), 4);
    // Orders 10, 20 and 30 in staff column 17 are renumbered 1, 2, 3 by one move down. The heading
    // in row 0 stays.
    for (int r = 1; r <= 3; ++r) list()->setCell(17, r, QString::number(r * 10));
    clickRow(1);
    click(main_->tlbEditDownRecord);  // staff rows move too
    EXPECT_EQ(column(0), (QStringList{"员工21", "员工20", "员工22"}));
    EXPECT_EQ(column(17), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(list()->cell(17, 0), QStringLiteral("序列号"));
}

TEST_F(ListEditing, MovesAtEitherEndAndInAOneRowListDoNothing) {
    selectNode(QStringLiteral("朋友"));
    clickRow(1);
    const QStringList before = gridLines();
    // The menu handlers are called directly, so a button that is switched off cannot hide a move
    // at either end.
    main_->mmiEditUpRecordClick();
    clickRow(5);
    main_->mmiEditDownRecordClick();
    EXPECT_EQ(gridLines(), before);
    // Card 50 in group 2 gives "同事" exactly one row once the tree is reloaded.
    addCard(50, 2);
    main_->LoadCardTree();
    selectNode(QStringLiteral("同事"));
    clickRow(1);
    const QStringList single = gridLines();
    main_->mmiEditDownRecordClick();
    main_->mmiEditUpRecordClick();
    EXPECT_EQ(gridLines(), single);
    // Moves that did nothing leave Save off.
    EXPECT_FALSE(saveEnabled());
}

}  // namespace
