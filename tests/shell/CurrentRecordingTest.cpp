/*
 * Checks how the main unit picks the current recording from the selected list row and moves the
 * selection between rows. Each test picks a tree node with selectNode and fills the list grid with
 * pipe-separated rows through fillList. It then selects rows and calls SelectCurrentRecording,
 * SelectNextRecording, SelectPreviousRecording, NoLaterCallRecording or IsLastRecording, and reads
 * back main->Recording or the selection. Call rows are matched to VoiceRecord rows seeded in the
 * database by the call's id. The two parameterised suites describe rows by letters, so each case
 * varies the node, the rows and the selection.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

#include "core/RecordingPaths.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "support/RecordViewFixture.h"

namespace {

// Tree root names. kRecords is the only root for which fillRows builds call-record rows; under any
// other root it builds recording rows.
const QString kCalls = QStringLiteral("通话录音管理");
const QString kLocal = QStringLiteral("本地录音管理");
const QString kRecords = QStringLiteral("通话记录");

// Call recordings: id, direction, name, phone, call date, recording date, seconds, file, note.
QString recordingRow(int id, const QString& file) {
    // The seconds cell is id * 10, so id 7 gives the "70" the first test expects. The note cell is
    // a single space.
    return QStringLiteral("%1|已接|张三|8001|2024-01-01|2024-01-01|%2|%3| ")
        .arg(id)
        .arg(id * 10)
        .arg(file);
}

// Call records: id, direction, name, phone, date, seconds, has-recording.
QString callRow(int id, bool has) {
    return QStringLiteral("%1|已拨|李四|8002|2024-01-02|30|%2").arg(id).arg(has ? "有" : "无");
}

using CurrentRecordingTest = RecordViewFixture;

// A record list whose rows are described by letters: y has a recording, n not.
class RecordRowsFixture : public RecordViewFixture {
protected:
    // The root arrives as a UTF-8 C string because the case structs hold const char*. child
    // selects a child node instead of the root.
    void fillRows(const char* rootName, bool child, const char* letters) {
        const QString root = QString::fromUtf8(rootName);
        selectNode(root, child ? QStringLiteral("类别") : QString());
        QStringList rows;
        const QString flags = QString::fromLatin1(letters);
        // Rows are numbered from 1. Under kRecords, "yny" gives calls 1 to 3 with only the middle
        // one lacking a recording. Under any other root, each letter becomes a recording row
        // f0.spx, f1.spx and so on, whatever the letter.
        for (int i = 0; i < flags.size(); ++i)
            rows << (root == kRecords ? callRow(i + 1, flags[i] == 'y')
                                      : recordingRow(i + 1, QStringLiteral("f%1.spx").arg(i)));
        fillList(root == kRecords ? kCallRecordHeader : kCallRecordingHeader, rows);
    }
};

TEST_F(CurrentRecordingTest, ACallRecordingIsTakenWithItsNoteFoundById) {
    // The list shows the file without the telephone's folder; the note is
    // found by the recording's id all the same.
    seed(
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile, VRec_Note) VALUES "
        "(7, 1, '/mnt/mmc/record/day1/a.spx', '客户回电')");
    selectNode(kCalls, QStringLiteral("已接电话录音"));
    fillList(kCallRecordingHeader, {recordingRow(3, "day1/b.spx"), recordingRow(7, "day1/a.spx")});
    // The second data row is id 7, whose file matches the seeded VoiceRecord row only by id, not
    // by the full stored path.
    selectRows(2, 2);
    ASSERT_EQ(main->SelectCurrentRecording(), 0);
    EXPECT_EQ(main->Recording.id, "7");
    EXPECT_EQ(main->Recording.name, QStringLiteral("张三"));
    EXPECT_EQ(main->Recording.path, "day1/a.spx");
    EXPECT_EQ(main->Recording.duration, "70");
    // A single recording gives one segment, equal to the path shown in the list.
    EXPECT_EQ(main->Recording.segments, QStringList{"day1/a.spx"});
    EXPECT_EQ(main->Recording.notes, QStringList{QStringLiteral("客户回电")});
    // Id 3 has no VoiceRecord row, and its note comes back as a single space.
    EXPECT_EQ(main->GetRecordNote("3"), " ");
}

TEST_F(CurrentRecordingTest, ARowWithoutIdKeepsThePreviousRecordingPath) {
    selectNode(kCalls);
    fillList(kCallRecordingHeader, {recordingRow(1, "a.spx"), " |||||||b.spx| "});
    // No rows are selected yet, so this reads the first row, which sets path to a.spx.
    ASSERT_EQ(main->SelectCurrentRecording(), 0);
    selectRows(2, 2);
    // The second row's id cell is blank, so the call fails, yet the id is copied while path keeps
    // the earlier value.
    EXPECT_EQ(main->SelectCurrentRecording(), -1);
    EXPECT_EQ(main->Recording.path, "a.spx");
    EXPECT_EQ(main->Recording.id, " ");
}

// In local recordings the name is taken from the date cell, and a quoted id cell is still
// accepted.
TEST_F(CurrentRecordingTest, LocalRecordingsAreTakenOnlyUnderTheirRoot) {
    selectNode(kLocal);
    fillList(kLocalRecordingHeader, {QStringLiteral("\"4\"|留言|2024-01-03|12|msg/c.spx| ")});
    ASSERT_EQ(main->SelectCurrentRecording(), 0);
    EXPECT_EQ(main->Recording.name, "2024-01-03");
    EXPECT_EQ(main->Recording.path, "msg/c.spx");
    EXPECT_EQ(main->Recording.duration, "12");
    // Recording is cleared so that the failing calls below can be seen to write no path.
    main->Recording = {};
    selectNode(kLocal, QStringLiteral("子节点"));
    EXPECT_EQ(main->SelectCurrentRecording(), -1);
    EXPECT_TRUE(main->Recording.path.isEmpty());
    selectNode(QStringLiteral("名片管理"));
    EXPECT_EQ(main->SelectCurrentRecording(), -1);
}

// Call 5 owns VoiceRecord rows 1 and 3, stored under two different folders. Row 2 belongs to call
// 9 and must not appear.
TEST_F(CurrentRecordingTest, ACallRecordWithTwoRecordingsGivesTwoSegmentsInOrder) {
    seed(
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile, VRec_Note) VALUES "
        "(1, 5, '/mnt/mmc/record/d/first.spx', '一'), (2, 9, '/mnt/mmc/record/x.spx', NULL), "
        "(3, 5, '/data/local/record/second.spx', '二')");
    selectNode(kRecords, QStringLiteral("已拨电话"));
    fillList(kCallRecordHeader, {callRow(4, false), callRow(5, true)});
    // The button is enabled beforehand, so the failing call below must be what disables it.
    main->tlbPlayRecordbtn->setEnabled(true);
    // The first row, call 4, has no recording. The call fails and the play and save-as actions are
    // switched off.
    EXPECT_EQ(main->SelectCurrentRecording(), -1);
    EXPECT_FALSE(main->pmiListPlayRecord->isEnabled());
    EXPECT_FALSE(main->tlbPlayRecordbtn->isEnabled());
    EXPECT_FALSE(main->tlbEditSaveAsBtn->isEnabled());
    selectRows(2, 2);
    ASSERT_EQ(main->SelectCurrentRecording(), 0);
    EXPECT_TRUE(main->tlbPlayRecordbtn->isEnabled());
    EXPECT_TRUE(main->tlbEditSaveAsBtn->isEnabled());
    // path joins the segments with ", " and keeps a trailing separator. The segments keep the full
    // stored paths in VRec_Id order.
    EXPECT_EQ(main->Recording.path, "/mnt/mmc/record/d/first.spx, /data/local/record/second.spx, ");
    EXPECT_EQ(main->Recording.segments,
              (QStringList{"/mnt/mmc/record/d/first.spx", "/data/local/record/second.spx"}));
    EXPECT_EQ(main->Recording.notes, (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    // The second segment, stored outside the first folder, still maps to a file of the same name
    // directly in RecordDir.
    EXPECT_EQ(LocalRecordingPath(main->RecordDir, main->Recording.segments[1]),
              QDir::cleanPath(main->RecordDir + "second.spx"));
}

// Row movement: the tree, which rows are call records with a recording, the
// selected block, the step and the row selected afterwards.
struct MoveCase {
    const char* name;
    const char* root;
    bool child;
    const char* rows;  // one letter per data row: y has a recording, n not
    // top and bottom are the 1-based data rows of the selected block. next picks
    // SelectNextRecording, and expected is the top row selected afterwards.
    int top;
    int bottom;
    bool next;
    int expected;
};
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class RowMovementTest : public RecordRowsFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(RowMovementTest, SelectsTheRowWithARecording) {
    const MoveCase& c = GetParam();
    fillRows(c.root, c.child, c.rows);
    selectRows(c.top, c.bottom);
    if (c.next)
        main->SelectNextRecording();
    else
        main->SelectPreviousRecording();
    EXPECT_EQ(selectedTop(), c.expected);
    // Whatever block was selected, the move leaves exactly one row selected.
    EXPECT_EQ(main->sgList->grid()->selection().count(), 1);
}

// Moving back never wraps, but moving forward wraps to row 1. Call rows skip entries without a
// recording, so "ynny" from row 1 goes to row 4. A block 2 to 3 ending on the last row wraps, and
// a root with no recordings leaves the selection alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowMovementTest,
    ::testing::Values(
        MoveCase{"RecordingPrevious", "通话录音管理", false, "yyy", 3, 3, false, 2},
        MoveCase{"RecordingPreviousAtFirstStays", "通话录音管理", true, "yyy", 1, 1, false, 1},
        MoveCase{"PreviousInAOneRowListStays", "本地录音管理", false, "y", 1, 1, false, 1},
        MoveCase{"RecordingNext", "通话录音管理", false, "yyy", 1, 1, true, 2},
        MoveCase{"RecordingNextWrapsFromLast", "通话录音管理", true, "yyy", 3, 3, true, 1},
        MoveCase{"BlockEndingOnLastWraps", "本地录音管理", false, "yyy", 2, 3, true, 1},
        MoveCase{"CallPreviousSkipsRowsWithout", "通话记录", false, "ynny", 4, 4, false, 1},
        MoveCase{"CallPreviousWithoutEarlierStays", "通话记录", true, "nny", 3, 3, false, 3},
        MoveCase{"CallNextSkipsRowsWithout", "通话记录", false, "ynny", 1, 1, true, 4},
        MoveCase{"CallNextWraps", "通话记录", false, "ynyn", 3, 3, true, 1},
        MoveCase{"CallNextWithoutOtherStays", "通话记录", true, "nyn", 2, 2, true, 2},
        MoveCase{"OtherRootStays", "名片管理", false, "yyy", 2, 2, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of playing a whole list: the tree, the rows, the selection, and
// the answers of NoLaterCallRecording and IsLastRecording.
struct EndCase {
    const char* name;
    const char* root;
    bool child;
    const char* rows;
    int top;
    // The expected result of NoLaterCallRecording for the selected row.
    bool noLater;
    // The expected result of IsLastRecording for the selected row.
    bool last;
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class ListEndTest : public RecordRowsFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ListEndTest, TellsWhetherPlayingReachedTheEnd) {
    const EndCase& c = GetParam();
    fillRows(c.root, c.child, c.rows);
    selectRows(c.top, c.top);
    EXPECT_EQ(main->NoLaterCallRecording(), c.noLater);
    EXPECT_EQ(main->IsLastRecording(), c.last);
}

// At a root, IsLastRecording stays false even on the last row, while NoLaterCallRecording is true.
// Under a call child node, "yyn" at row 2 has no later recording, so both answers are true.
INSTANTIATE_TEST_SUITE_P(
    Ends, ListEndTest,
    ::testing::Values(
        EndCase{"RecordingCategoryLastRow", "通话录音管理", true, "yyy", 3, true, true},
        EndCase{"RecordingCategoryMiddle", "通话录音管理", true, "yyy", 2, true, false},
        EndCase{"RecordingRootNeverEnds", "通话录音管理", false, "yyy", 3, true, false},
        EndCase{"CallLaterRecording", "通话记录", true, "yny", 1, false, false},
        EndCase{"CallNoLaterRecording", "通话记录", true, "yyn", 2, true, true},
        EndCase{"CallLastRow", "通话记录", true, "yyy", 3, true, true},
        EndCase{"CallRootNeverEnds", "通话记录", false, "yyn", 2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
