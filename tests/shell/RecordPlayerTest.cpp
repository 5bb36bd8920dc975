/*
 * Exercises TRecordPlayer, the window that plays the recording selected in the main window's
 * record list. Each test fills the list through RecordViewFixture, shows the player, and drives
 * playback by advancing audio.clock and calling the timer slot tmrRecordPlayerTimer once, reading
 * the device calls back from audio.log. Speex recordings are first converted to a WAV in the
 * player's temporary folder while the window keeps answering, so those tests wait with
 * WaitForConversion. Other groups cover FormatPlayTime, the free-space rule, refusals on opening,
 * what follows the end of the last recording, segments of a call record, deleting, and save-as
 * refusing any file the program keeps.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "core/ParamL.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "platform/WavFile.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/CaseBlindDisk.h"
#include "support/DbFixture.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeDiskSpace.h"
#include "support/FolderListing.h"
#include "support/PlayerConversion.h"
#include "support/RecordViewFixture.h"
#include "support/ScriptedFileDialogs.h"
#include "support/SpeexFiles.h"

namespace {

// Caption of the call-recording root in the record tree.
const QString kCalls = QStringLiteral("通话录音管理");
// Caption of the call-record root.
const QString kRecords = QStringLiteral("通话记录");

// One list row of pipe-separated cells: the id, a call type, a name ending in the id, a number,
// two dates, a length, the file below RecordDir and a blank note. The player's name label shows
// the third cell, so row 2 shows a name ending in 2.
QString recordingRow(int id, const QString& file) {
    return QStringLiteral("%1|已接|张三%1|8001|2024-01-01|2024-01-01|10|%2| ").arg(id).arg(file);
}

// Gives an empty array for a file that cannot be opened, so a missing target compares as empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The player over a fake device on a fake clock, above a record list the
// test fills with recordings it writes into the user's recording folder.
class RecordPlayerTest : public RecordViewFixture {
protected:
    void SetUp() override {
        RecordViewFixture::SetUp();
        // Set in the global RecordPlayer as well as in player, since the main window's play
        // commands show that global.
        RecordPlayer = new TRecordPlayer();
        player = RecordPlayer;
    }
    void TearDown() override {
        // Deleted, and the global cleared, before the base fixture tears down the window and list
        // it sits over.
        delete RecordPlayer;
        RecordPlayer = nullptr;
        RecordViewFixture::TearDown();
    }
    // Call recordings, each a WAV of the given length in ms under the category
    // node (or the root), the first row selected.
    void listWavs(const QList<int>& lengths, bool underCategory = true) {
        // An empty child caption selects the root itself, so underCategory false lists the
        // recordings at root level.
        selectNode(kCalls, underCategory ? QStringLiteral("已接电话录音") : QString());
        QStringList rows;
        for (int i = 0; i < lengths.size(); ++i) {
            // Files go under the d subfolder of RecordDir as f0.wav, f1.wav and so on, with row
            // ids from 1.
            const QString name = QStringLiteral("d/f%1.wav").arg(i);
            EXPECT_TRUE(writeWav(main->RecordDir + name, lengths[i]));
            rows << recordingRow(i + 1, name);
        }
        fillList(kCallRecordingHeader, rows);
    }
    // The same recordings stored in the user's database under one answered
    // call and shown from there, as a delete reloads the list from the
    // database; the list shows them by descending id, the first on top.
    void storeWavs(const QList<int>& lengths) {
        // One answered call with id 1, the call every recording below belongs to.
        seed(
            "INSERT INTO CallRecord VALUES (1, 0, 1, '张三', '8001', '2024-01-01 10:00:00', 30, "
            "0, 0)");
        const int count = int(lengths.size());
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("d/f%1.wav").arg(i);
            EXPECT_TRUE(writeWav(main->RecordDir + name, lengths[i]));
            // Ids count down as count − i, so f0.wav gets the highest id and the top row: with
            // lengths {1000, 2000}, f0 has id 2 and f1 id 1.
            seed(QStringLiteral("INSERT INTO VoiceRecord VALUES (%1, 1, '%2', '2024-01-01', 1, 0, "
                                "' ')")
                     .arg(count - i)
                     .arg(name));
        }
        // The list is rebuilt from the database, as a delete does.
        main->LoadRecordTree();
        // Absolute node 5 of the record tree is the answered-recordings child.
        main->tvTree->setCurrentItem(shell::NodeAt(main->tvTree, 5));  // 已接电话录音
        // Row 1 is the first data row; row 0 is the header.
        main->sgList->grid()->setRow(1);
    }
    // Lets playing time pass, then one tick.
    void playFor(int ms) {
        // The clock alone moves nothing; the position changes only on the tick that follows.
        audio.clock.advance(ms);
        player->tmrRecordPlayerTimer();
    }
    // The play button's caption shows the state: one text while playing, the other while paused or
    // stopped.
    QString caption() const { return player->recordPlaybtn->text(); }
    int trackPosition() const { return player->trckbrRecordPlayer->value(); }

    // Gives the device log, clock, onClose hook and noSoundOutput switch the tests read and set.
    ScopedFakeAudio audio;
    // disk.bytes sets the free space the player is told; -1 means unknown.
    ScopedDiskSpace disk;
    // dialogs.answer queues the file a save dialog returns; dialogs.asked records each dialog
    // shown.
    ScopedScriptedFileDialogs dialogs;
    TRecordPlayer* player = nullptr;
};

TEST_F(RecordPlayerTest, ShowingPlaysTheSelectedRecordingAndLocksTheList) {
    listWavs({1500, 800});
    // Row 2 holds f1.wav, 800 ms long.
    selectRows(2, 2);
    player->show();
    // Showing opens the selected file, seeks to 0 and plays at once.
    EXPECT_EQ(audio.log, (QStringList{"open f1.wav", "seek 0", "play"}));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(caption(), QStringLiteral("暂停"));
    EXPECT_EQ(player->lblRecordName->text(), QStringLiteral("张三2"));
    EXPECT_EQ(player->lblRecordFileName->text(), "d/f1.wav");
    // The length label drops milliseconds, so 800 ms reads as all zeros while the track bar's
    // maximum is 800.
    EXPECT_EQ(player->lblRecordTimeLast->text(), "00:00:00:00");
    EXPECT_EQ(player->trckbrRecordPlayer->maximum(), 800);
    // Tree and list are disabled while the player shows, so the selection cannot change under it.
    EXPECT_FALSE(main->tvTree->isEnabled());
    EXPECT_FALSE(main->sgList->isEnabled());
    EXPECT_TRUE(player->tmrRecordPlayer->isActive());
    // The temporary folder for converted files exists once the player shows.
    EXPECT_TRUE(QDir(player->TempFolder()).exists());
}

TEST_F(RecordPlayerTest, PauseResumeStopAndTheTimeLabels) {
    listWavs({125000});
    player->show();
    // 63500 ms is 1 min 3.5 s, shown as 00:00:01:03; the length of 125000 ms is 2 min 5 s, shown
    // as 00:00:02:05.
    playFor(63500);
    EXPECT_EQ(trackPosition(), 63500);
    EXPECT_EQ(player->lblRecordTime->text(), "00:00:01:03");
    EXPECT_EQ(player->lblRecordTimeLast->text(), "00:00:02:05");
    // Pausing flips the caption, and the position no longer follows the clock.
    player->recordPlaybtn->click();
    EXPECT_EQ(caption(), QStringLiteral("播放"));
    playFor(10000);
    EXPECT_EQ(trackPosition(), 63500);
    audio.log.clear();
    // Resuming seeks to the paused position before playing.
    player->recordPlaybtn->click();
    EXPECT_EQ(audio.log, (QStringList{"seek 63500", "play"}));
    playFor(1000);
    EXPECT_EQ(trackPosition(), 64500);
    // Stop returns the position and the time label to 0; the next play starts with seek 0.
    player->recordStopbtn->click();
    EXPECT_EQ(caption(), QStringLiteral("播放"));
    EXPECT_EQ(trackPosition(), 0);
    EXPECT_EQ(player->lblRecordTime->text(), "00:00:00:00");
    EXPECT_FALSE(player->IsPlaying());
    audio.log.clear();
    player->recordPlaybtn->click();
    EXPECT_EQ(audio.log, (QStringList{"seek 0", "play"}));
}

TEST_F(RecordPlayerTest, ReleasingTheTrackBarPlaysFromThere) {
    listWavs({5000});
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player));
    player->recordPlaybtn->click();  // paused
    // The handle dragged with the mouse from its place to the 3000th ms: a
    // groove of 500 pixels makes each pixel 10 ms.
    QSlider* bar = player->trckbrRecordPlayer;
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    // The groove is made 500 pixels wide for a maximum of 5000 ms, so each pixel is 10 ms and 300
    // pixels reach 3000.
    bar->setFixedWidth(500 + handle.width());
    // The style option is taken again so the handle's rectangle fits the new width.
    option.initFrom(bar);
    const QRect start =
        bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, start.center());
    // During the drag the value and the time label already follow: 3000 ms reads as 00:00:00:03.
    QTest::mouseMove(bar, start.center() + QPoint(300, 0));
    ASSERT_EQ(bar->value(), 3000);
    EXPECT_EQ(player->lblRecordTime->text(), "00:00:00:03");
    audio.log.clear();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start.center() + QPoint(300, 0));
    // Release seeks twice to 3000 and plays; 500 ms more of play reach 3500.
    EXPECT_EQ(audio.log, (QStringList{"seek 3000", "seek 3000", "play"}));
    EXPECT_TRUE(player->IsPlaying());
    playFor(500);
    EXPECT_EQ(trackPosition(), 3500);
}

TEST_F(RecordPlayerTest, AClickOnTheTrackBarsGrooveStopsThenPlaysFromWhereItWent) {
    listWavs({5000});
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player));
    QSlider* bar = player->trckbrRecordPlayer;
    // Three quarters along the groove, away from the handle at 0.
    const QPoint groove(bar->width() * 3 / 4, bar->height() / 2);
    audio.log.clear();
    // Pressing the groove stops playback at once and moves the position forward from 0.
    QTest::mousePress(bar, Qt::LeftButton, {}, groove);
    EXPECT_EQ(audio.log, QStringList{"stop"});
    EXPECT_EQ(caption(), QStringLiteral("播放"));
    const int position = trackPosition();
    EXPECT_GT(position, 0);
    audio.log.clear();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, groove);
    const QString seek = QStringLiteral("seek ") + QString::number(position);
    // Release seeks twice to wherever the press left the position, then plays.
    EXPECT_EQ(audio.log, (QStringList{seek, seek, "play"}));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(caption(), QStringLiteral("暂停"));
}

struct TimeCase {
    const char* name;
    qint64 ms;
    const char* text;
};
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatPlayTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatPlayTimeTest, DaysHoursMinutesSeconds) {
    EXPECT_EQ(FormatPlayTime(GetParam().ms), QString::fromLatin1(GetParam().text));
}

// Fields are days:hours:minutes:seconds with milliseconds dropped: 3723000 ms is 1 h 2 min 3 s,
// 86399999 ms is one millisecond short of a day, and 100 days gives a three-digit first field. A
// negative time gives the single text "0".
INSTANTIATE_TEST_SUITE_P(
    Times, FormatPlayTimeTest,
    ::testing::Values(TimeCase{"Negative", -5, "0"}, TimeCase{"Zero", 0, "00:00:00:00"},
                      TimeCase{"MillisecondsDropped", 999, "00:00:00:00"},
                      TimeCase{"HourMinuteSecond", 3723000, "00:01:02:03"},
                      TimeCase{"LastOfADay", 86399999, "00:23:59:59"},
                      TimeCase{"HundredDays", 100LL * 86400000, "100:00:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// What opening a recording finds: the file, the free space, and the result
// with its message.
struct OpenCase {
    const char* name;
    const char* file;  // below the recording folder
    int bytes;         // -1: no file
    qint64 freeBytes;  // -1: unknown
    // OpenCurrent's return: -1 missing, -2 empty, -3 short of space, kConverting for a file whose
    // conversion then fails.
    int result;
    const char* text;
    const char* caption;
};
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenStateTest : public RecordPlayerTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenStateTest, RefusesWithItsMessageAndDisablesTheButtons) {
    const OpenCase& c = GetParam();
    disk.bytes = c.freeBytes;
    selectNode(kCalls);
    fillList(kCallRecordingHeader, {recordingRow(1, c.file)});
    // No file is written when bytes is -1; otherwise that many bytes of x.
    if (c.bytes >= 0) putRecording(c.file, QByteArray(c.bytes, 'x'));
    player->show();
    // Showing opens once and shows its box; that box is dropped so the explicit OpenCurrent below
    // is checked on its own.
    ASSERT_TRUE(WaitForConversion(player));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_FALSE(player->IsPlaying());
    messages.boxes.clear();
    // A file that is no Speex recording is found so by its conversion.
    EXPECT_EQ(player->OpenCurrent(), c.result);
    ASSERT_TRUE(WaitForConversion(player));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(messages.boxes[0].caption, QString::fromUtf8(c.caption));
    for (QPushButton* b : {player->recordPlaybtn, player->recordStopbtn, player->recordDeletebtn,
                           player->recordSaveAsbtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Previous and next stay enabled so another recording can still be chosen, and the device was
    // never touched.
    EXPECT_TRUE(player->recordUpbtn->isEnabled());
    EXPECT_TRUE(player->recordDownbtn->isEnabled());
    EXPECT_TRUE(audio.log.isEmpty());
}

// A path leaving RecordDir through "../" is refused like a missing file. A 500-byte file of x is
// no Speex recording: OpenCurrent returns kConverting and the box comes when the conversion fails.
INSTANTIATE_TEST_SUITE_P(
    States, OpenStateTest,
    ::testing::Values(OpenCase{"Missing", "d/a.wav", -1, -1, -1, "录音文件不存在 ！ ", " 警告 "},
                      OpenCase{"PathLeavingTheFolder", "../a.wav", -1, -1, -1, "录音文件不存在 ！ ",
                               " 警告 "},
                      OpenCase{"Empty", "d/a.spx", 0, -1, -2, " 文件不完整 ！ ", " 警告 "},
                      OpenCase{"NoDiskSpace", "d/a.spx", 200000, 1000000, -3,
                               " 磁盘空间不足，请释放磁盘空间 ！ ", " 提醒"},
                      OpenCase{"NotSpeex", "d/a.spx", 500, -1, TRecordPlayer::kConverting,
                               " 录音文件转换失败 ！ ", " 警告 "}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpaceCase {
    const char* name;
    qint64 fileBytes;  // -1: no file
    qint64 freeBytes;
    bool enough;
};
void PrintTo(const SpaceCase& c, std::ostream* os) {
    *os << c.name;
}

class DiskSpaceTest : public RecordPlayerTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(DiskSpaceTest, TenTimesTheFileInWholeMiB) {
    const SpaceCase& c = GetParam();
    disk.bytes = c.freeBytes;
    const QString file = c.fileBytes < 0 ? main->RecordDir + "none.spx"
                                         : putRecording("a.spx", QByteArray(c.fileBytes, 'x'));
    // HasDiskSpace needs ten times the file's size in whole MiB free: a 1 MiB file needs 10 MiB,
    // so exactly 10 passes and 9.5 fails. 100000 bytes is 0 whole MiB and needs nothing, a missing
    // file counts as empty, and unknown free space (-1) passes.
    EXPECT_EQ(player->HasDiskSpace(file, main->RecordDir), c.enough);
}

INSTANTIATE_TEST_SUITE_P(Space, DiskSpaceTest,
                         ::testing::Values(SpaceCase{"OneMiBWithTen", 1048576, 10 * 1048576, true},
                                           SpaceCase{"OneMiBWithNineAndAHalf", 1048576,
                                                     9 * 1048576 + 524288, false},
                                           SpaceCase{"SmallFileWithNone", 100000, 0, true},
                                           SpaceCase{"MissingFileCountsAsEmpty", -1, 0, true},
                                           SpaceCase{"UnknownFreeSpacePasses", 1048576, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordPlayerTest, ASpeexRecordingIsConvertedOnceUnderItsWholePath) {
    // Two recordings of one name in different folders keep their own sound.
    selectNode(kCalls);
    ASSERT_TRUE(writeBytes(main->RecordDir + "a/x.spx", QByteArray()));
    QDir().mkpath(main->RecordDir + "a");
    QDir().mkpath(main->RecordDir + "b");
    // The same name x.spx in two folders, encoded with different lengths, as the track maximums
    // below show.
    ASSERT_TRUE(writeBytes(main->RecordDir + "a/x.spx", encodeSpeex({0, 1, 1000, 300.0, 8})));
    ASSERT_TRUE(writeBytes(main->RecordDir + "b/x.spx", encodeSpeex({0, 1, 400, 300.0, 8})));
    fillList(kCallRecordingHeader, {recordingRow(1, "a/x.spx"), recordingRow(2, "b/x.spx")});
    player->show();
    ASSERT_TRUE(WaitForConversion(player));
    const int first = player->trckbrRecordPlayer->maximum();
    const QString firstCopy = player->ConvertedPath();
    player->recordDownbtn->click();
    ASSERT_TRUE(WaitForConversion(player));
    const int second = player->trckbrRecordPlayer->maximum();
    // Each whole path converts to its own WAV, and the first copy remains after the second is
    // made.
    EXPECT_NE(player->ConvertedPath(), firstCopy);
    EXPECT_TRUE(QFile::exists(firstCopy));
    // At least 1000 against under 500 shows each recording played its own sound, not the other's
    // converted copy.
    EXPECT_GE(first, 1000);
    EXPECT_LT(second, 500);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// At the end of the last recording: the play mode, whether the whole root or
// a category is listed, and what follows.
struct ModeCase {
    const char* name;
    bool all;
    bool repeat;
    bool underCategory;
    int row;  // selected afterwards
    bool playing;
    const char* open;  // the files opened after the end
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayModeTest : public RecordPlayerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PlayModeTest, AtTheEndOfTheLastRecording) {
    const ModeCase& c = GetParam();
    // Three WAVs of 300, 400 and 500 ms; the last row, f2.wav, is selected.
    listWavs({300, 400, 500}, c.underCategory);
    selectRows(3, 3);
    // Both radio buttons are set explicitly so exactly one mode is on.
    player->recordPlayAllrb->setChecked(c.all);
    player->recordPlaySingalrb->setChecked(!c.all);
    player->recordPlayRepeatchk->setChecked(c.repeat);
    player->show();
    // 499 ms into the 500 ms file it still plays; the next millisecond reaches its end.
    playFor(499);
    EXPECT_TRUE(player->IsPlaying());
    audio.log.clear();
    playFor(1);
    EXPECT_EQ(selectedTop(), c.row);
    EXPECT_EQ(player->IsPlaying(), c.playing);
    EXPECT_EQ(caption(), c.playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    // Only open calls after the end are compared, joined by commas; "" means none.
    EXPECT_EQ(audio.log.filter("open").join(","), QString::fromLatin1(c.open));
    if (!c.playing) {
        EXPECT_EQ(trackPosition(), 0);
    }
    // No end case asks the player to hide.
    EXPECT_FALSE(player->HideRequested());
}

// Single once reopens f2 at its start without playing; single repeated reopens and plays it; all
// once stops after the last row of a category but wraps to row 1 when the root is listed; all
// repeated wraps to f0.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlayModeTest,
    ::testing::Values(ModeCase{"OneOnceReopensReady", false, false, true, 3, false, "open f2.wav"},
                      ModeCase{"OneRepeatedPlaysAgain", false, true, true, 3, true, "open f2.wav"},
                      ModeCase{"AllOnceStopsAfterACategory", true, false, true, 3, false, ""},
                      ModeCase{"AllOnceOfARootWraps", true, false, false, 1, true, "open f0.wav"},
                      ModeCase{"AllRepeatedWraps", true, true, true, 1, true, "open f0.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordPlayerTest, PreviousAtTheFirstRecordingStopsThere) {
    listWavs({1000, 1000});
    player->show();
    playFor(300);
    // Previous on row 1 shows a reminder, stays on row 1 and stops at position 0.
    player->recordUpbtn->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("已经到了最顶端！ "));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(selectedTop(), 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(trackPosition(), 0);
}

TEST_F(RecordPlayerTest, NextWrapsAndPreviousGoesBack) {
    listWavs({1000, 1000, 1000});
    selectRows(3, 3);
    player->show();
    // Next from the last of three rows wraps to row 1 and plays f0.wav.
    player->recordDownbtn->click();
    EXPECT_EQ(selectedTop(), 1);
    EXPECT_EQ(player->CurrentFile(), "d/f0.wav");
    EXPECT_TRUE(player->IsPlaying());
    player->recordDownbtn->click();
    // Next, then previous, comes back to row 1 with no box.
    player->recordUpbtn->click();
    EXPECT_EQ(selectedTop(), 1);
    EXPECT_EQ(player->CurrentFile(), "d/f0.wav");
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(RecordPlayerTest, ACallRecordPlaysItsRecordingsAsSegmentsInOrder) {
    // Call 5 has two recordings stored under an absolute path; the player finds them below
    // RecordDir, as CurrentFile's c/two.wav shows.
    seed(
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile, VRec_Note) VALUES "
        "(1, 5, '/mnt/mmc/record/c/one.wav', '甲'), (2, 5, '/mnt/mmc/record/c/two.wav', '乙')");
    ASSERT_TRUE(writeWav(main->RecordDir + "c/one.wav", 300));
    ASSERT_TRUE(writeWav(main->RecordDir + "c/two.wav", 200));
    // The call-record root's dialled-calls child; the row is call 5.
    selectNode(kRecords, QStringLiteral("已拨电话"));
    fillList(kCallRecordHeader, {"5|已拨|李四|8002|2024-01-02|30|有"});
    player->show();
    // The note label shows the current segment's note.
    EXPECT_EQ(player->lblNoteText->text(), QStringLiteral("甲"));
    // When the 300 ms first segment ends, the second opens and its note shows.
    playFor(300);
    EXPECT_EQ(player->CurrentFile(), "c/two.wav");
    EXPECT_EQ(player->lblNoteText->text(), QStringLiteral("乙"));
    EXPECT_TRUE(player->IsPlaying());
    playFor(10);
    // The label counts segments from 1.
    EXPECT_EQ(player->lblRecNum->text(), QStringLiteral("第 2 段"));
    playFor(190);  // the last segment ends: one recording once, ready at its start
    EXPECT_EQ(player->CurrentFile(), "c/one.wav");
    EXPECT_EQ(player->SegmentNumber(), 1);
    EXPECT_FALSE(player->IsPlaying());
    // Three opens: one, two, then one again once the last segment ends.
    EXPECT_EQ(audio.log.filter("open").join(","), "open one.wav,open two.wav,open one.wav");
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// A recording of tens of MB, its audio pages repeated.
QByteArray longRecording() {
    // Built once per run and reused; 24 << 20 asks for 24 MiB of repeated pages.
    static const QByteArray made = repeatSpeexPages(encodeSpeex({0, 1, 60000, 300.0, 8}), 24 << 20);
    return made;
}

// Counts the turns the window thread gives a timer of its own, and the
// conversion's progress seen at each.
struct WindowTurns {
    explicit WindowTurns(const QProgressBar* progress) {
        // Each firing of the 1 ms timer is a turn of the window thread; the progress value is kept
        // only while the bar shows.
        QObject::connect(&timer, &QTimer::timeout, [this, progress] {
            if (progress->isVisible()) seen << progress->value();
        });
        timer.start(1);
    }
    QTimer timer;
    QList<int> seen;
};

// The window answers while a long recording converts, the progress rises,
// the buttons wait for the WAV, and the close box stops the conversion: no
// WAV, whole or partial, is left behind and nothing reached the device.
TEST_F(RecordPlayerTest, ALongRecordingConvertsWhileTheWindowAnswersAndClosingStopsIt) {
    selectNode(kCalls);
    putRecording("d/long.spx", longRecording());
    fillList(kCallRecordingHeader, {recordingRow(1, "d/long.spx")});
    // Watching starts before show so turns during the first conversion are counted.
    WindowTurns turns(player->conversionProgress);
    player->show();
    // The conversion is still running when show returns.
    EXPECT_TRUE(player->IsConverting());
    EXPECT_TRUE(player->conversionProgress->isVisible());
    for (QPushButton* b : {player->recordPlaybtn, player->recordStopbtn, player->recordDeletebtn,
                           player->recordSaveAsbtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Turns of the window thread while the progress climbs through three values.
    const auto climbed = [&] {
        QList<int> values = turns.seen;
        // Zeros are dropped and runs of one value collapsed, so three entries are three distinct
        // values seen on separate turns.
        values.removeAll(0);
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values.size() >= 3;
    };
    // Waits up to 120 s for three values or the end of conversion; the next line requires the
    // former.
    ASSERT_TRUE(QTest::qWaitFor([&] { return climbed() || !player->IsConverting(); }, 120000));
    ASSERT_TRUE(player->IsConverting()) << "converted before three steps were seen";
    // Seen values never fall and stay under 100.
    EXPECT_TRUE(std::is_sorted(turns.seen.begin(), turns.seen.end()));
    EXPECT_LT(turns.seen.last(), 100);
    const QString temp = player->TempFolder();
    // Closing mid-conversion stops it and removes the temporary folder with any partial WAV; the
    // record folder holds only the source file.
    player->close();
    EXPECT_FALSE(player->isVisible());
    EXPECT_FALSE(player->IsConverting());
    EXPECT_FALSE(QDir(temp).exists());
    EXPECT_EQ(filesIn(main->RecordDir), QStringList{"d/long.spx"});
    EXPECT_TRUE(audio.log.isEmpty());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Another recording chosen while one converts: that conversion stops and
// leaves nothing; the chosen one converts, opens and plays, its length shown.
TEST_F(RecordPlayerTest, ChoosingAnotherRecordingStopsTheConversionAndLeavesNoPartialWav) {
    selectNode(kCalls);
    putRecording("d/long.spx", longRecording());
    putRecording("d/short.spx", encodeSpeex({0, 1, 2000, 300.0, 8}));
    fillList(kCallRecordingHeader, {recordingRow(1, "d/long.spx"), recordingRow(2, "d/short.spx")});
    player->show();
    ASSERT_TRUE(player->IsConverting());
    // Waits until the long conversion reports progress, so it is surely under way when the next
    // recording is chosen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player->conversionProgress->value() > 0 || !player->IsConverting(); },
        120000));
    ASSERT_TRUE(player->IsConverting());
    QTest::mouseClick(player->recordDownbtn, Qt::LeftButton);
    EXPECT_EQ(player->CurrentFile(), "d/short.spx");
    ASSERT_TRUE(WaitForConversion(player));
    const QString converted = QFileInfo(player->ConvertedPath()).fileName();
    // The temporary folder holds only the short recording's WAV; the long one left no partial
    // file.
    EXPECT_EQ(filesIn(player->TempFolder()), QStringList{converted});
    EXPECT_FALSE(player->conversionProgress->isVisible());
    EXPECT_TRUE(player->recordPlaybtn->isEnabled());
    EXPECT_EQ(audio.log, (QStringList{"open " + converted, "seek 0", "play"}));
    EXPECT_TRUE(player->IsPlaying());
    // 2000 ms reads as 00:00:00:02.
    EXPECT_EQ(player->lblRecordTimeLast->text(), "00:00:00:02");
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Without a sound output the recording cannot play, but its length is the
// WAV header's and is shown.
TEST_F(RecordPlayerTest, TheLengthShowsWithoutASoundOutput) {
    audio.noSoundOutput = true;
    listWavs({125000});
    player->show();
    // The length comes from the WAV header: 125000 ms reads 00:00:02:05 though no device opened.
    EXPECT_EQ(player->lblRecordTimeLast->text(), "00:00:02:05");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("无法打开声音设备，录音不能播放。")});
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(RecordPlayerTest, HidingClosesTheDeviceBeforeItsFolderIsDeleted) {
    selectNode(kCalls);
    ASSERT_TRUE(writeBytes(main->RecordDir + "x.spx", encodeSpeex({})));
    fillList(kCallRecordingHeader, {recordingRow(1, "x.spx")});
    player->show();
    ASSERT_TRUE(WaitForConversion(player));
    player->recordPlaybtn->click();  // paused: the device stays open
    const QString temp = player->TempFolder();
    ASSERT_TRUE(QFile::exists(player->ConvertedPath()));
    bool folderAtClose = false;
    // The hook runs when the device closes and notes whether the temporary folder still existed
    // then.
    audio.onClose = [&] { folderAtClose = QDir(temp).exists(); };
    player->hide();
    EXPECT_TRUE(folderAtClose);
    // The device is stopped and closed last, before the folder goes.
    EXPECT_EQ(audio.log.mid(audio.log.size() - 2), (QStringList{"stop", "close"}));
    EXPECT_FALSE(QDir(temp).exists());
    // Hiding gives tree and list back to the user and stops the tick; the source .spx stays.
    EXPECT_TRUE(main->tvTree->isEnabled());
    EXPECT_TRUE(main->sgList->isEnabled());
    EXPECT_FALSE(player->tmrRecordPlayer->isActive());
    EXPECT_TRUE(QFile::exists(main->RecordDir + "x.spx"));
}

// Records whether the player's timer ran while each box showed.
class TimerWatchingMessages : public ScriptedMessages {
public:
    // Notes the player timer's state at the moment each box is shown, then shows it as usual.
    int showMessage(const QString& text, const QString& caption, unsigned flags) override {
        timerActive.append(RecordPlayer->tmrRecordPlayer->isActive());
        return ScriptedMessages::showMessage(text, caption, flags);
    }
    QList<bool> timerActive;
};

TEST_F(RecordPlayerTest, TheTickWaitsWhileAMessageShows) {
    // The second segment is missing: its message comes from inside a tick.
    seed(
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile) VALUES "
        "(1, 5, '/mnt/mmc/record/one.wav'), (2, 5, '/mnt/mmc/record/gone.wav')");
    // Only one.wav exists; gone.wav is missing.
    ASSERT_TRUE(writeWav(main->RecordDir + "one.wav", 100));
    selectNode(kRecords);
    fillList(kCallRecordHeader, {"5|已拨|李四|8002|2024-01-02|30|有"});
    TimerWatchingMessages watching;
    // The watching service is installed for the play and restored before the checks.
    platform::setMessageService(&watching);
    player->show();
    // 100 ms ends one.wav; the tick moves to the missing segment and its box shows with the timer
    // stopped, which runs again afterwards.
    playFor(100);
    platform::setMessageService(&messages);
    EXPECT_EQ(watching.texts(), QStringList{QStringLiteral("录音文件不存在 ！ ")});
    EXPECT_EQ(watching.timerActive, QList<bool>{false});
    EXPECT_TRUE(player->tmrRecordPlayer->isActive());
}

TEST_F(RecordPlayerTest, DeletingOpensTheRowThatIsSelectedAfterwards) {
    // f0.wav is on top and playing.
    storeWavs({1000, 2000});
    player->show();
    audio.log.clear();
    // The delete question is answered OK.
    messages.answer(platform::IDOK);
    player->recordDeletebtn->click();
    // The device is stopped and closed, then the row now selected, f1.wav, opens without playing.
    EXPECT_EQ(audio.log, (QStringList{"stop", "close", "open f1.wav"}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->HideRequested());
    // The database row and the file of f0 are both gone.
    EXPECT_EQ(sqliteRows(main->UserDbFile, "SELECT VRec_RecFile FROM VoiceRecord"),
              QStringList{"d/f1.wav"});
    EXPECT_FALSE(QFileInfo::exists(main->RecordDir + "d/f0.wav"));
}

// A deleted Speex recording's converted WAV goes with it: it is not left
// playable in the temporary folder.
TEST_F(RecordPlayerTest, DeletingASpeexRecordingRemovesItsConvertedWav) {
    seed(
        "INSERT INTO CallRecord VALUES (1, 0, 1, '张三', '8001', '2024-01-01 10:00:00', 30, 0, "
        "0)");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(
            writeBytes(main->RecordDir + QStringLiteral("d/s%1.spx").arg(i), encodeSpeex({})));
        // Ids 2 and 1, so s0.spx is on top and is converted first.
        seed(QStringLiteral("INSERT INTO VoiceRecord VALUES (%1, 1, 'd/s%2.spx', '2024-01-01', 1, "
                            "0, ' ')")
                 .arg(2 - i)
                 .arg(i));
    }
    main->LoadRecordTree();
    main->tvTree->setCurrentItem(shell::NodeAt(main->tvTree, 5));  // 已接电话录音
    main->sgList->grid()->setRow(1);
    player->show();
    ASSERT_TRUE(WaitForConversion(player));
    // The converted WAV of s0.
    const QString deleted = player->ConvertedPath();
    ASSERT_TRUE(QFile::exists(deleted));
    messages.answer(platform::IDOK);
    QTest::mouseClick(player->recordDeletebtn, Qt::LeftButton);
    // After the delete the next recording converts, so the test waits again.
    ASSERT_TRUE(WaitForConversion(player));
    EXPECT_FALSE(QFileInfo::exists(main->RecordDir + "d/s0.spx"));
    // s0's source and its converted WAV are both removed; s1 gets a converted path of its own.
    EXPECT_FALSE(QFileInfo::exists(deleted));
    EXPECT_TRUE(QFileInfo::exists(main->RecordDir + "d/s1.spx"));
    EXPECT_TRUE(QFileInfo::exists(player->ConvertedPath()));
    EXPECT_NE(player->ConvertedPath(), deleted);
}

TEST_F(RecordPlayerTest, CancellingTheDeleteOpensTheSameRecordingAgain) {
    storeWavs({1000, 2000});
    player->show();
    audio.log.clear();
    messages.answer(platform::IDCANCEL);
    player->recordDeletebtn->click();
    // Cancelling still closes the device, then reopens f0.wav; nothing is deleted.
    EXPECT_EQ(audio.log, (QStringList{"stop", "close", "open f0.wav"}));
    EXPECT_EQ(sqliteRows(main->UserDbFile, "SELECT COUNT(*) FROM VoiceRecord"), QStringList{"2"});
    EXPECT_TRUE(QFileInfo::exists(main->RecordDir + "d/f0.wav"));
}

TEST_F(RecordPlayerTest, DeletingWithNoRecordingLeftHidesOnTheNextTick) {
    listWavs({1000});
    player->show();
    main->sgList->grid()->clearRow(1);  // what the reload leaves: the header and one empty row
    // With no recording left, the delete asks the player to hide; the window stays visible until
    // the next tick hides it.
    player->recordDeletebtn->click();
    EXPECT_TRUE(player->HideRequested());
    EXPECT_TRUE(player->isVisible());
    player->tmrRecordPlayerTimer();
    EXPECT_FALSE(player->isVisible());
}

TEST_F(RecordPlayerTest, ThePlayCommandsOfTheMainWindowShowThePlayer) {
    listWavs({1000});
    // The list was filled by hand: let the row's states enable the commands.
    main->UpdateCommandStates(1);
    ASSERT_TRUE(main->pmiListPlayRecord->isEnabled());
    // The toolbar button and the list's popup action both show the player.
    main->tlbPlayRecordbtn->click();
    EXPECT_TRUE(player->isVisible());
    player->hide();
    main->pmiListPlayRecord->trigger();
    EXPECT_TRUE(player->isVisible());
}

// Without a sound output the player says so once and does not pretend to
// play; saving the recording as a WAV still works.
TEST_F(RecordPlayerTest, WithoutASoundOutputItSaysSoOnceAndSavingStillWorks) {
    audio.noSoundOutput = true;
    listWavs({1500});
    player->show();
    const QString noSound = QStringLiteral("无法打开声音设备，录音不能播放。");
    EXPECT_EQ(messages.texts(), QStringList{noSound});
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(caption(), QStringLiteral("播放"));

    // Play clicked without a device changes nothing and does not repeat the message.
    QTest::mouseClick(player->recordPlaybtn, Qt::LeftButton);
    EXPECT_EQ(caption(), QStringLiteral("播放"));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(messages.texts(), QStringList{noSound});

    ASSERT_TRUE(player->recordSaveAsbtn->isEnabled());
    const QString target = folder.file("saved.wav");
    dialogs.answer(target);
    QTest::mouseClick(player->recordSaveAsbtn, Qt::LeftButton);
    // The copy matches the source byte for byte, and the success box follows the single no-sound
    // box.
    EXPECT_EQ(readAll(target), readAll(main->RecordDir + "d/f0.wav"));
    EXPECT_EQ(messages.texts(), (QStringList{noSound, QStringLiteral("保存成功！")}));
}

// Saving a copy from the player: the chosen file, what was there, the answer
// to the question, and what the target holds afterwards.
class PlayerSaveAsTest : public RecordPlayerTest {
protected:
    // saved.wav in the fixture's folder.
    QString target() const { return folder.file("saved.wav"); }
};

TEST_F(PlayerSaveAsTest, AWavIsCopiedByteForByte) {
    listWavs({700});
    player->show();
    dialogs.answer(target());
    player->recordSaveAsbtn->click();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("录音文件另存为"));
    // The dialog suggests the recording's own file name without its folder.
    EXPECT_EQ(dialogs.asked[0].suggested, "f0.wav");
    EXPECT_EQ(readAll(target()), readAll(main->RecordDir + "d/f0.wav"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
}

TEST_F(PlayerSaveAsTest, ASpeexRecordingIsSavedAsItsWav) {
    selectNode(kCalls);
    ASSERT_TRUE(writeBytes(main->RecordDir + "x.spx", encodeSpeex({})));
    fillList(kCallRecordingHeader, {recordingRow(1, "x.spx")});
    player->show();
    ASSERT_TRUE(WaitForConversion(player));
    dialogs.answer(target());
    player->recordSaveAsbtn->click();
    // A Speex recording is offered under a .wav name and saved as its converted WAV, readable and
    // at least 1000 ms long.
    EXPECT_EQ(dialogs.asked[0].suggested, "x.wav");
    platform::WavAudio wav;
    EXPECT_TRUE(platform::ReadWav(target(), wav));
    EXPECT_GE(wav.durationMs(), 1000);
}

TEST_F(PlayerSaveAsTest, AnExistingTargetIsKeptOnCancel) {
    listWavs({700});
    player->show();
    ASSERT_TRUE(writeBytes(target(), "old"));
    dialogs.answer(target());
    // Cancel on the overwrite question leaves the old contents.
    messages.answer(platform::IDCANCEL);
    player->recordSaveAsbtn->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("确定覆盖旧的文件吗？"));
    // The dialog leaves the question to the program: it is asked once.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].programAsks);
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("警告！！！"));
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_OKCANCEL);
    EXPECT_EQ(readAll(target()), QByteArray("old"));
    dialogs.answer(target());
    // A second save answered OK overwrites the target with the recording.
    messages.answer(platform::IDOK);
    player->recordSaveAsbtn->click();
    EXPECT_EQ(readAll(target()), readAll(main->RecordDir + "d/f0.wav"));
}

TEST_F(PlayerSaveAsTest, TheRecordingItselfIsNeverTheTarget) {
    listWavs({700});
    player->show();
    const QByteArray before = readAll(main->RecordDir + "d/f0.wav");
    // The playing recording itself, confirmed with OK, is refused by its native path and stays
    // unchanged.
    dialogs.answer(main->RecordDir + "d/f0.wav");
    messages.answer(platform::IDOK);
    player->recordSaveAsbtn->click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("不能覆盖程序使用的文件：") +
                          QDir::toNativeSeparators(main->RecordDir + "d/f0.wav")});
    EXPECT_EQ(readAll(main->RecordDir + "d/f0.wav"), before);
}

// A kept file is known by what it is, not by how its path is spelled: with
// the user's recordings moved to a case-blind stick (record a link there),
// a recording chosen under another spelling is still refused.
TEST_F(PlayerSaveAsTest, AKeptFileSpelledOtherwiseOnACaseBlindDiskIsRefused) {
    CaseBlindDisk stick;
    // Skipped when a case-blind disk cannot be made here.
    if (!stick.made()) GTEST_SKIP() << stick.why().toStdString();
    ASSERT_TRUE(QDir().mkpath(stick.file("rec/d")));
    ASSERT_TRUE(writeBytes(stick.file("rec/d/other.spx"), "another call's recording"));
    const QString record = QDir::cleanPath(main->RecordDir);
    // RecordDir is replaced by a link to the stick's rec folder, so the user's recordings live on
    // the case-blind disk.
    ASSERT_TRUE(QDir(record).removeRecursively());
    ASSERT_TRUE(QFile::link(stick.file("rec"), record));
    listWavs({700});
    player->show();
    // Another recording and the playing f0.wav, each spelled in another case, are both refused and
    // left as they were.
    for (const QString& spelled : {stick.file("REC/D/OTHER.SPX"), stick.file("Rec/d/F0.WAV")}) {
        const QByteArray before = readAll(spelled);
        ASSERT_FALSE(before.isEmpty()) << spelled.toStdString();
        messages.boxes.clear();
        dialogs.answer(spelled);
        messages.answer(platform::IDOK);
        QTest::mouseClick(player->recordSaveAsbtn, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("不能覆盖程序使用的文件：") +
                                                QDir::toNativeSeparators(spelled)});
        EXPECT_EQ(readAll(spelled), before) << spelled.toStdString();
    }
    player->hide();
}

// No save-as writes over a file the program keeps, even with the question
// answered OK: it is refused by name before anything is written. A new file
// beside them in the user's folder is still saved.
TEST_F(PlayerSaveAsTest, NoFileTheProgramKeepsIsEverTheTarget) {
    listWavs({700});
    putRecording("d/other.spx", "another call's recording");
    // A journal, a cache list, a user settings file, the global parameter file and the program's
    // user database are made so each exists when chosen.
    ASSERT_TRUE(writeBytes(main->UserDbFile + "-journal", QByteArray(512, '\0')));
    ASSERT_TRUE(writeBytes(main->CacheDir + "Groups.lst", "1,客户\r\n"));
    ASSERT_TRUE(writeBytes(main->UserDir + "alice.ini", "[User]\r\n"));
    ASSERT_TRUE(writeBytes(TParamL::GlobalFilePath(), "[Setup]\r\n"));
    ASSERT_TRUE(writeBytes(platform::ProgramFolder::filePath("userdb"), "users"));
    // A link in the fixture's folder pointing at the user database.
    const QString linkToDb = folder.file("shortcut.wav");
    ASSERT_TRUE(QFile::link(main->UserDbFile, linkToDb));
    const QStringList kept = {main->UserDbFile,
                              main->UserDbFile + "-journal",
                              main->RecordDir + "d/other.spx",
                              main->CacheDir + "Groups.lst",
                              main->UserDir + "alice.ini",
                              TParamL::GlobalFilePath(),
                              platform::ProgramFolder::filePath("userdb"),
                              linkToDb};
    player->show();
    // Each kept file, typed as the target and confirmed, gives one refusal box naming it as typed
    // and stays unchanged.
    for (const QString& file : kept) {
        const QByteArray before = readAll(file);
        messages.boxes.clear();
        dialogs.answer(file);
        messages.answer(platform::IDOK);
        QTest::mouseClick(player->recordSaveAsbtn, Qt::LeftButton);
        ASSERT_EQ(messages.boxes.size(), 1) << file.toStdString();
        EXPECT_EQ(messages.boxes[0].text,
                  QStringLiteral("不能覆盖程序使用的文件：") + QDir::toNativeSeparators(file));
        EXPECT_EQ(readAll(file), before) << file.toStdString();
    }
    // The link is still a link: nothing replaced it.
    EXPECT_TRUE(QFileInfo(linkToDb).isSymLink());

    // A new file in the user folder is not one the program keeps, and it saves.
    const QString beside = main->UserDir + "f0.wav";
    messages.boxes.clear();
    dialogs.answer(beside);
    QTest::mouseClick(player->recordSaveAsbtn, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(readAll(beside), readAll(main->RecordDir + "d/f0.wav"));
}

// The copy is made beside the target under the program's own name: a link
// left where the old copy wrote leads nowhere.
TEST_F(PlayerSaveAsTest, TheCopyWritesThroughNoLink) {
    listWavs({700});
    player->show();
    const QString outside = folder.file("outside.txt");
    ASSERT_TRUE(writeBytes(outside, "outside"));
    // A link at target + ".part" points to a file outside; the save must not write through it.
    ASSERT_TRUE(QFile::link(outside, target() + ".part"));
    dialogs.answer(target());
    QTest::mouseClick(player->recordSaveAsbtn, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    // The outside file is untouched and the target holds the copy.
    EXPECT_EQ(readAll(outside), QByteArray("outside"));
    EXPECT_EQ(readAll(target()), readAll(main->RecordDir + "d/f0.wav"));
}

}  // namespace
