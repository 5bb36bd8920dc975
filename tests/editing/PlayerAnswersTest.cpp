// The player's commands with a note typed in the list, answered as a user
// answers: which recording goes, which note is stored, and that the player
// and the list show the same recording afterwards.
#include <QLabel>
#include <QPushButton>

#include "editing/EditingFixture.h"
#include "shell/recordPlay.h"
#include "support/FakeAudioDevice.h"

namespace {

constexpr int kEscape = platform::IDCANCEL;  // the box left by Escape or its close

// Six call recordings, ids 16 down to 11 in rows 1 to 6, each a WAV d/<id>.wav.
class PlayerAnswers : public EditingWindow {
protected:
    void SetUp() override {
        EditingWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(addNamedRecordings());
        main_->LoadRecordTree();
        selectNode(QStringLiteral("通话录音管理"));
        ASSERT_EQ(ids(), (QStringList{"16", "15", "14", "13", "12", "11"}));
        RecordPlayer = new TRecordPlayer();
    }
    QStringList ids() const {
        QStringList texts;
        for (const QString& id : column(0)) texts << id.trimmed();
        return texts;
    }
    QString currentId() const { return list()->cell(0, list()->row()).trimmed(); }
    QString note(const QString& id) const {
        return rows("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = " + id).value(0);
    }
    void openPlayer() const {
        click(main_->tlbPlayRecordbtn);
        ASSERT_TRUE(RecordPlayer->isVisible());
    }
    QString playerFile() const { return RecordPlayer->CurrentFile(); }
    static QString fileOf(const QString& id) { return QStringLiteral("d/%1.wav").arg(id); }
    // The list shows the player's recording, that row alone selected.
    void expectListShowsThePlayersRecording() const {
        EXPECT_EQ(list()->selection().rows(), std::vector<int>{list()->row()});
        EXPECT_EQ(list()->cell(7, list()->row()), playerFile());
    }

    ScopedFakeAudio audio;
};

struct DeleteCase {
    const char* name;
    int answer;       // to the ask-to-save box
    bool noteStored;  // the typed note is in the database afterwards
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerDelete : public PlayerAnswers, public ::testing::WithParamInterface<DeleteCase> {};

// Rows 3 to 6 selected, a note typed for row 6: the player shows row 3
// (id 14), and its 删除 deletes that recording and no other.
TEST_P(PlayerDelete, DeletesTheRecordingShownAfterTheNoteIsSettled) {
    const DeleteCase& c = GetParam();
    selectBlock(3, 6);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    ASSERT_NO_FATAL_FAILURE(openPlayer());
    ASSERT_EQ(playerFile(), fileOf("14"));
    messages.boxes.clear();
    messages.answer(c.answer);
    if (c.noteStored) messages.answer(platform::IDCANCEL);  // the deletion's question
    QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
    EXPECT_EQ(note("11"), c.noteStored ? QStringLiteral("新备注") : QStringLiteral("备注11"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), 6);
    EXPECT_EQ(playerFile(), fileOf("14"));
    expectListShowsThePlayersRecording();

    messages.boxes.clear();
    messages.answer(platform::IDOK);
    QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral(" 确定要删除选中的录音文件吗？\ne  2024-01-01 10:00:00"));
    EXPECT_EQ(ids(), (QStringList{"16", "15", "13", "12", "11"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord WHERE VRec_Id = 14"), 0);
    EXPECT_FALSE(recordingExists(fileOf("14")));
    for (const char* kept : {"11", "12", "13", "15", "16"})
        EXPECT_TRUE(recordingExists(fileOf(kept))) << kept;
    // The row in the deleted one's place opens in the player.
    EXPECT_EQ(currentId(), "13");
    EXPECT_EQ(playerFile(), fileOf("13"));
    expectListShowsThePlayersRecording();
}

INSTANTIATE_TEST_SUITE_P(Answers, PlayerDelete,
                         ::testing::Values(DeleteCase{"No", platform::IDNO, false},
                                           DeleteCase{"Yes", platform::IDYES, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayerDeleteAlone : public PlayerAnswers, public ::testing::WithParamInterface<int> {};

// With nothing pending, the player's 删除 of a block asks about its one
// recording, by name and date; Cancel keeps it, and either way the list
// shows the recording the player shows, that row alone.
TEST_P(PlayerDeleteAlone, DeleteWithNothingPendingTakesOnlyTheRecordingShown) {
    const bool ok = GetParam() == platform::IDOK;
    selectBlock(2, 5);
    ASSERT_NO_FATAL_FAILURE(openPlayer());
    ASSERT_EQ(playerFile(), fileOf("15"));
    messages.answer(GetParam());
    QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral(" 确定要删除选中的录音文件吗？\nb  2024-01-01 10:00:00"));
    EXPECT_EQ(ids(), ok ? (QStringList{"16", "14", "13", "12", "11"})
                        : (QStringList{"16", "15", "14", "13", "12", "11"}));
    EXPECT_EQ(recordingExists(fileOf("15")), !ok);
    for (const char* kept : {"11", "12", "13", "14", "16"})
        EXPECT_TRUE(recordingExists(fileOf(kept))) << kept;
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), ok ? 5 : 6);
    EXPECT_EQ(playerFile(), fileOf(ok ? "14" : "15"));
    expectListShowsThePlayersRecording();
}

INSTANTIATE_TEST_SUITE_P(Answers, PlayerDeleteAlone,
                         ::testing::Values(platform::IDOK, platform::IDCANCEL),
                         [](const auto& info) {
                             return std::string(info.param == platform::IDOK ? "Ok" : "Cancel");
                         });

// The player's 删除 on the last of two rows leaves the first one shown;
// 上一条 there has nowhere to go and says so.
TEST_F(PlayerAnswers, PreviousAfterTheLastRowWentSaysTheTopIsReached) {
    seed("DELETE FROM VoiceRecord WHERE VRec_Id <= 14");
    main_->LoadRecordTree();
    selectNode(QStringLiteral("通话录音管理"));
    ASSERT_EQ(ids(), (QStringList{"16", "15"}));
    clickRow(2);
    ASSERT_NO_FATAL_FAILURE(openPlayer());
    messages.answer(platform::IDOK);
    QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
    ASSERT_EQ(ids(), QStringList{"16"});
    ASSERT_EQ(playerFile(), fileOf("16"));
    messages.boxes.clear();
    QTest::mouseClick(RecordPlayer->recordUpbtn, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("已经到了最顶端！ ")});
    EXPECT_EQ(playerFile(), fileOf("16"));
    expectListShowsThePlayersRecording();
}

struct StepCase {
    const char* name;
    bool next;     // 下一条, else 上一条
    int row;       // the row played and edited
    int answer;    // to the ask-to-save box
    bool pending;  // the typed note still waits afterwards
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerStep : public PlayerAnswers, public ::testing::WithParamInterface<StepCase> {};

// A step answered 否 drops the note and goes nowhere; answered with Escape
// it goes nowhere and the note waits. The player and the list stay on the
// recording, also on the last row where 下一条 would wrap to the first.
TEST_P(PlayerStep, AStepNotAnsweredYesStaysOnTheRecording) {
    const StepCase& c = GetParam();
    clickRow(c.row);
    const QString id = currentId();
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    ASSERT_NO_FATAL_FAILURE(openPlayer());
    ASSERT_EQ(playerFile(), fileOf(id));
    messages.boxes.clear();
    messages.answer(c.answer);
    QTest::mouseClick(c.next ? RecordPlayer->recordDownbtn : RecordPlayer->recordUpbtn,
                      Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("通话录音备注内容已修改,要保存吗?")});
    EXPECT_EQ(note(id), QStringLiteral("备注") + id);
    EXPECT_EQ(list()->row(), c.row);
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(playerFile(), fileOf(id));
    expectListShowsThePlayersRecording();
    const QString shownNote = c.pending ? QStringLiteral("新备注") : QStringLiteral("备注") + id;
    EXPECT_EQ(RecordPlayer->lblNoteText->text(), shownNote);
    EXPECT_EQ(list()->cell(8, c.row), shownNote);
    EXPECT_EQ(editor()->cell(1, 0), shownNote);
    EXPECT_EQ(main_->tlbEditSave->isEnabled(), c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PlayerStep,
    ::testing::Values(StepCase{"NextNoInTheMiddle", true, 3, platform::IDNO, false},
                      StepCase{"PreviousNoInTheMiddle", false, 3, platform::IDNO, false},
                      StepCase{"NextNoOnTheLastRow", true, 6, platform::IDNO, false},
                      StepCase{"PreviousNoOnTheLastRow", false, 6, platform::IDNO, false},
                      StepCase{"NextEscape", true, 3, kEscape, true},
                      StepCase{"PreviousEscapeOnTheLastRow", false, 6, kEscape, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Escape (or the box's close) at the ask-to-save box answers neither 是 nor
// 否: whatever command asked does not run, and the typed note waits.
class EscapeAtTheQuestion : public PlayerAnswers,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(EscapeAtTheQuestion, KeepsTheNotePendingAndRunsNothing) {
    const std::string command = GetParam();
    clickRow(3);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    if (command == "PlayerDelete") {
        ASSERT_NO_FATAL_FAILURE(openPlayer());
    }
    messages.boxes.clear();
    messages.answer(kEscape);
    if (command == "ClickAnotherRow") {
        clickRow(5);
    } else if (command == "ToolBarDelete") {
        click(main_->tlbEditDeleteRecord);
    } else if (command == "PlayerDelete") {
        QTest::mouseClick(RecordPlayer->recordDeletebtn, Qt::LeftButton);
        EXPECT_EQ(playerFile(), fileOf("14"));
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("通话录音备注内容已修改,要保存吗?")});
    EXPECT_EQ(messages.pendingAnswers(), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VoiceRecord"), 6);
    EXPECT_EQ(note("14"), QStringLiteral("备注14"));
    EXPECT_EQ(list()->row(), 3);
    EXPECT_EQ(editor()->cell(1, 0), QStringLiteral("新备注"));
    EXPECT_EQ(list()->cell(8, 3), QStringLiteral("新备注"));
    EXPECT_TRUE(main_->tlbEditSave->isEnabled());
    if (RecordPlayer->isVisible()) RecordPlayer->hide();
    // The note is stored by 保存 as typed.
    click(main_->tlbEditSave);
    EXPECT_EQ(note("14"), QStringLiteral("新备注"));
}

INSTANTIATE_TEST_SUITE_P(Commands, EscapeAtTheQuestion,
                         ::testing::Values("ClickAnotherRow", "ToolBarDelete", "PlayerDelete"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
