// Every way the list's current row or its rows change, and every command
// that reads the list anew or leaves it, with an edit pending on row 3: the
// edit is asked about while its row is current (or stays with its record),
// lands on the record it was typed for, and afterwards the editor shows the
// record of the row that is current. Driven through the real controls.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "database/GridRows.h"
#include "editing/EditingFixture.h"
#include "shell/UnitCardSearch.h"
#include "shell/recordPlay.h"
#include "support/FakeAudioDevice.h"
#include "support/ScriptedFileDialogs.h"
#include "transfer/UnitCom.h"

namespace {

// Texts typed into the editor in SetUp: kNote goes into a recording's note row and kName into a
// card's name row. holders() looks records up by them.
const QString kNote = QStringLiteral("新备注");
const QString kName = QStringLiteral("新名");

// Declared ahead so PathCase can hold a move that drives the fixture.
class CurrentRowPaths;

// One parameter: the view to set up, the control path that changes the current row or rereads the
// list, and the outcome expected after it.
struct PathCase {
    const char* name;
    bool recordView;
    std::function<void(CurrentRowPaths&)> move;
    int answer;           // IDYES or IDNO; 0 when the move asks nothing
    const char* holder;   // the id of the record that ends with the typed text; "" none
    const char* current;  // the id (records) or name (cards) current afterwards; null: any
    int then = 0;         // the answer to the command's own question after the save question
};

// gtest shows a failing parameter by its name instead of its bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class CurrentRowPaths : public EditingWindow, public ::testing::WithParamInterface<PathCase> {
public:
    // Every case starts from the same state: row 3 current, a text typed into the editor and Save
    // enabled.
    void SetUp() override {
        EditingWindow::SetUp();
        // Without a telephone, a receive stops at its port check.
        com_ = std::make_unique<TfrmCom>();
        // frmCom points at the owned instance; TearDown clears it before releasing com_.
        frmCom = com_.get();
        main_->activateWindow();
        // The moves set focus and press keys, so the window is made active and waited for first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        if (GetParam().recordView) {
            ASSERT_NO_FATAL_FAILURE(addNamedRecordings());
            addLeaveWord(8, QStringLiteral("标题八"));
            main_->LoadRecordTree();
            selectNode(QStringLiteral("通话录音管理"));
            // Seven rows: the caption plus recordings 16 down to 11, which puts recording 14 in
            // row 3.
            ASSERT_EQ(list()->rowCount(), 7);
            clickRow(3);
            ASSERT_EQ(list()->cell(0, 3).trimmed(), "14");
            ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, kNote));
        } else {
            addSampleAddressBook();
            main_->LoadCardTree();
            selectNode(QStringLiteral("朋友"));
            // Six rows: the caption plus cards 10 to 14, which puts card 12 (卡12) in row 3.
            ASSERT_EQ(list()->rowCount(), 6);
            // A copy to paste, taken before the edit.
            clickRow(1);
            // Card 10 in row 1 is copied for PasteYes. The copy is taken before the edit, so it
            // holds no typed text.
            trigger(main_->pmiListCopyRecord);
            clickRow(3);
            ASSERT_EQ(list()->cell(1, 3).trimmed(), QStringLiteral("卡12"));
            ASSERT_NO_FATAL_FAILURE(typeIntoEditor(1, kName));
        }
        ASSERT_TRUE(main_->tlbEditSave->isEnabled());
        // Only the boxes raised by the case's move are counted.
        messages.boxes.clear();
    }
    void TearDown() override {
        delete CardSearch;
        CardSearch = nullptr;
        frmCom = nullptr;
        com_.reset();
        EditingWindow::TearDown();
    }

    TfrmMain* main() const { return main_.get(); }
    void clickListRow(int row) const { clickRow(row); }
    void keyDown() const {
        main_->sgList->setFocus();
        // The list gets focus first, so Down moves its current row by one, from 3 to 4.
        QTest::keyClick(main_->sgList, Qt::Key_Down);
    }
    void clickHeader(int column) const {
        QHeaderView* header = main_->sgList->horizontalHeader();
        // The click lands in the middle of that column's header section, as the HeaderSort case
        // needs.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void findPhone(const QString& phone) const {
        main_->PhoneEdt->setFocus();
        typeText(main_->PhoneEdt, phone);
        QTest::mouseClick(main_->RecordSearchBtn, Qt::LeftButton);
    }
    void pickNode(const char* text) const { selectNode(QString::fromUtf8(text)); }
    void addRecord() const { click(main_->tlbEditAddRecord); }
    // A command of a tool bar, or an entry of its drop-down menu.
    void command(QToolButton* button) const { click(button); }
    void command(QAction* entry) const { trigger(entry); }
    void playerDelete() const {
        // The player is created here and opened on the current recording through the tool bar,
        // then its delete button is clicked.
        RecordPlayer = new TRecordPlayer();
        click(main_->tlbPlayRecordbtn);
        ASSERT_TRUE(RecordPlayer->isVisible());
        QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
    }

    void moveUp() const { click(main_->tlbEditUpRecord); }
    void paste() const { trigger(main_->pmiListPasteRecord); }
    void searchCards(const QString& keyword) const {
        // Each search builds a new CardSearch window, which TearDown deletes and nulls.
        CardSearch = new TCardSearch();
        click(main_->SearchBtn);
        ASSERT_TRUE(CardSearch->isVisible());
        typeText(CardSearch->KeyOne, keyword);
        QTest::mouseClick(CardSearch->CardSearchBtn, Qt::LeftButton);
    }
    // The player opens on the current recording and steps with its buttons.
    void playerStep(bool next) const {
        RecordPlayer = new TRecordPlayer();
        click(main_->tlbPlayRecordbtn);
        ASSERT_TRUE(RecordPlayer->isVisible());
        QTest::mouseClick(next ? RecordPlayer->recordDownbtn : RecordPlayer->recordUpbtn,
                          Qt::LeftButton);
    }

    // The ids of the records that hold the typed text.
    QStringList holders() const {
        // The result is the ids of the rows holding the typed text, and it is empty when the edit
        // was dropped.
        return GetParam().recordView
                   ? rows("SELECT VRec_Id FROM VoiceRecord WHERE VRec_Note = '" + kNote + "'")
                   : rows("SELECT BC_Id FROM BusinessCard WHERE BC_Name = '" + kName + "'");
    }
    int questions() const {
        // Counts only YES/NO boxes, that is, the save question. The command's own later box,
        // answered by then, has other buttons and is not counted.
        int count = 0;
        for (const RecordedBox& box : messages.boxes)
            if (box.buttons() == platform::MB_YESNO) ++count;
        return count;
    }
    QString shownNote(int row) const {
        // The list shows an empty note as a single space. This maps it back so it compares equal
        // to the editor cell.
        const QString cell = list()->cell(8, row);
        return cell == QLatin1String(" ") ? QString() : cell;
    }

    // Scoped for the whole test, so the player and the backup, restore and import commands run
    // while these are in place.
    ScopedFakeAudio audio;
    ScopedScriptedFileDialogs dialogs;
    std::unique_ptr<TfrmCom> com_;
};

TEST_P(CurrentRowPaths, TheEditLandsOnItsRecordAndTheEditorShowsTheCurrentRow) {
    const PathCase& c = GetParam();
    // Answers are queued in the order the boxes come: the save question first, then the command's
    // own question.
    if (c.answer) messages.answer(c.answer);
    if (c.then) messages.answer(c.then);
    ASSERT_NO_FATAL_FAILURE(c.move(*this));
    EXPECT_EQ(questions(), c.answer ? 1 : 0) << messages.texts().join('\n').toStdString();
    // Every queued answer was used, so no expected box was skipped.
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    const int row = list()->row();
    // A data row, not the caption row, must be current.
    ASSERT_GE(row, 1);
    if (c.current) {
        // Records are keyed by id in column 0 and cards by name in column 1. For example,
        // RowClickYes ends on row 5, which holds id 12, since the rows run 16, 15, 14, 13, 12.
        const int keyColumn = c.recordView ? 0 : 1;
        EXPECT_EQ(TrimmedField(list()->cell(keyColumn, row)), QString::fromUtf8(c.current));
    }
    // The editor shows the current row, whatever is pending on it.
    const bool sameView = main_->ViewName == (c.recordView ? shell::kRecordView : shell::kCardView);
    // The counter names the row the editor shows.
    if (sameView) {
        // The counter ends with the current row number, for example "第5 条" after a click on row 5.
        EXPECT_TRUE(main_->lblCount->text().endsWith(QStringLiteral("第%1 条").arg(row)))
            << main_->lblCount->text().toStdString() << " row " << row;
    }
    // A command such as CardBtn or RecordBtn leaves the view, and then only Save's state is
    // checked: no edit is carried over.
    if (!sameView) {
        EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    } else if (c.recordView) {
        // Editor row 0 shows the note that list column 8 holds for the current row.
        EXPECT_EQ(editor()->cell(1, 0), shownNote(row));
    } else {
        // Editor row r shows list column r, as far as both have rows and columns. A pending name
        // shows in the list too, which is why MoveUp expects 新名 as the current name.
        for (int r = 0; r < editor()->rowCount() && r < list()->colCount(); ++r)
            EXPECT_EQ(editor()->cell(1, r), TrimmedField(list()->cell(r, row)))
                << "editor row " << r;
    }
    // A move that kept the edit with its record leaves it to be saved.
    if (!c.answer && sameView && main_->tlbEditSave->isEnabled()) {
        // Moves that ask nothing, such as a header sort or a move up, keep the edit pending. Save
        // is clicked here so the holder check sees it stored.
        click(main_->tlbEditSave);
        EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    }
    const QString holder = QString::fromUtf8(c.holder);
    // Exactly the expected record holds the typed text, or no record does after 否 or a delete.
    EXPECT_EQ(holders(), holder.isEmpty() ? QStringList() : QStringList{holder})
        << rows("SELECT BC_Id, BC_Name FROM BusinessCard").join(' ').toStdString();
    // With nothing pending, what the editor shows is what the database holds.
    const int shown = list()->row();
    // Ids above 10 are recordings 11 to 16. For these, with nothing pending, the editor's note
    // must match the table's.
    if (c.recordView && list()->cell(0, shown).trimmed().toInt() > 10) {
        const QString id = list()->cell(0, shown).trimmed();
        EXPECT_EQ(
            editor()->cell(1, 0).trimmed(),
            rows("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = " + id).value(0).trimmed());
    }
}

using P = CurrentRowPaths;
// Each case is named by its name field. Record-view cases start on recording 14 and card-view
// cases on card 12; YES stores the typed text there and NO drops it. A then-answer cancels or
// confirms the command's own box. For example, PlayerDeleteYesThenOk stores the note, then deletes
// recording 14, so no record holds the note and 13 becomes current.
INSTANTIATE_TEST_SUITE_P(
    Paths, CurrentRowPaths,
    ::testing::Values(
        PathCase{"RowClickYes", true, [](P& t) { t.clickListRow(5); }, platform::IDYES, "14", "12"},
        PathCase{"RowClickNo", true, [](P& t) { t.clickListRow(5); }, platform::IDNO, "", "12"},
        PathCase{"KeyDownYes", true, [](P& t) { t.keyDown(); }, platform::IDYES, "14", "13"},
        PathCase{"HeaderSortKeepsTheEditWithItsRecord", true, [](P& t) { t.clickHeader(2); }, 0,
                 "14", "14"},
        PathCase{"RecordSearchYes", true, [](P& t) { t.findPhone("13800002"); }, platform::IDYES,
                 "14", "12"},
        PathCase{"RecordSearchNo", true, [](P& t) { t.findPhone("13800002"); }, platform::IDNO, "",
                 nullptr},
        PathCase{"PlayerNextYes", true, [](P& t) { t.playerStep(true); }, platform::IDYES, "14",
                 "13"},
        // 否 drops the note and the step: the player stays on its recording.
        PathCase{"PlayerNextNo", true, [](P& t) { t.playerStep(true); }, platform::IDNO, "", "14"},
        PathCase{"PlayerPreviousYes", true, [](P& t) { t.playerStep(false); }, platform::IDYES,
                 "14", "15"},
        PathCase{"PlayerPreviousNo", true, [](P& t) { t.playerStep(false); }, platform::IDNO, "",
                 "14"},
        PathCase{"TreeClickYes", true, [](P& t) { t.pickNode("已拨电话录音"); }, platform::IDYES,
                 "14", "16"},
        PathCase{"CardRowClickNo", false, [](P& t) { t.clickListRow(5); }, platform::IDNO, "",
                 "卡14"},
        PathCase{"CardSearchYes", false, [](P& t) { t.searchCards(QStringLiteral("卡1")); },
                 platform::IDYES, "12", nullptr},
        PathCase{"AddYes", false, [](P& t) { t.addRecord(); }, platform::IDYES, "12", "未命名"},
        PathCase{"MoveUpKeepsTheEditWithItsRecord", false, [](P& t) { t.moveUp(); }, 0, "12",
                 "新名"},
        PathCase{"PasteYes", false, [](P& t) { t.paste(); }, platform::IDYES, "12", "卡10"},
        // Commands that read the list anew or leave it.
        PathCase{"RecordReceiveYes", true, [](P& t) { t.command(t.main()->RecReciveBtn); },
                 platform::IDYES, "14", "14"},
        PathCase{"RecordReceiveNo", true, [](P& t) { t.command(t.main()->RecReciveBtn); },
                 platform::IDNO, "", "14"},
        PathCase{"RecordRestoreYes", true, [](P& t) { t.command(t.main()->RecImportBtn); },
                 platform::IDYES, "14", nullptr},
        PathCase{"RecordRestoreNo", true, [](P& t) { t.command(t.main()->RecImportBtn); },
                 platform::IDNO, "", "14"},
        PathCase{"RecordBackupYes", true, [](P& t) { t.command(t.main()->pmBackup); },
                 platform::IDYES, "14", "14"},
        PathCase{"RecordBackupNo", true, [](P& t) { t.command(t.main()->pmBackup); },
                 platform::IDNO, "", "14"},
        PathCase{"RecordClearYesThenCancel", true,
                 [](P& t) { t.command(t.main()->tlbEditCleanRecord); }, platform::IDYES, "14",
                 nullptr, platform::IDCANCEL},
        PathCase{"RecordClearNo", true, [](P& t) { t.command(t.main()->tlbEditCleanRecord); },
                 platform::IDNO, "", "14"},
        PathCase{"SaveKeepsTheRow", true, [](P& t) { t.command(t.main()->tlbEditSave); }, 0, "14",
                 "14"},
        PathCase{"CardViewYes", true, [](P& t) { t.command(t.main()->CardBtn); }, platform::IDYES,
                 "14", nullptr},
        PathCase{"CardViewNo", true, [](P& t) { t.command(t.main()->CardBtn); }, platform::IDNO, "",
                 "14"},
        PathCase{"PlayerDeleteYesThenCancel", true, [](P& t) { t.playerDelete(); }, platform::IDYES,
                 "14", "14", platform::IDCANCEL},
        PathCase{"PlayerDeleteYesThenOk", true, [](P& t) { t.playerDelete(); }, platform::IDYES, "",
                 "13", platform::IDOK},
        PathCase{"PlayerDeleteNo", true, [](P& t) { t.playerDelete(); }, platform::IDNO, "", "14"},
        PathCase{"SwitchUserNo", true, [](P& t) { t.command(t.main()->ChangeUserBtn); },
                 platform::IDNO, "", "14"},
        PathCase{"ExitNo", true, [](P& t) { t.command(t.main()->Exitbtn); }, platform::IDNO, "",
                 "14"},
        PathCase{"GroupDownYes", false, [](P& t) { t.command(t.main()->tlbTreeDownSub); },
                 platform::IDYES, "12", "新名"},
        PathCase{"GroupDownNo", false, [](P& t) { t.command(t.main()->tlbTreeDownSub); },
                 platform::IDNO, "", "卡12"},
        PathCase{"CardRestoreYesThenCancel", false,
                 [](P& t) { t.command(t.main()->pmiImportback); }, platform::IDYES, "12", "新名",
                 platform::IDCANCEL},
        PathCase{"CardRestoreNo", false, [](P& t) { t.command(t.main()->pmiImportback); },
                 platform::IDNO, "", "卡12"},
        PathCase{"CardClearYesThenCancel", false, [](P& t) { t.command(t.main()->CleanBtn); },
                 platform::IDYES, "12", "新名", platform::IDCANCEL},
        PathCase{"CardClearNo", false, [](P& t) { t.command(t.main()->CleanBtn); }, platform::IDNO,
                 "", "卡12"},
        PathCase{"CardBackupNo", false, [](P& t) { t.command(t.main()->mnik5100); }, platform::IDNO,
                 "", "卡12"},
        PathCase{"RemoveGroupYesThenCancel", false,
                 [](P& t) { t.command(t.main()->tlbTreeRemoveSub); }, platform::IDYES, "12",
                 nullptr, platform::IDCANCEL},
        PathCase{"ImportNo", false, [](P& t) { t.command(t.main()->pmiImportCSV); }, platform::IDNO,
                 "", "卡12"},
        PathCase{"RecordViewNo", false, [](P& t) { t.command(t.main()->RecordBtn); },
                 platform::IDNO, "", "卡12"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
