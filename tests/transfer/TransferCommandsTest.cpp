// The receive, send and clear commands of the main window, through the real
// windows against the simulated telephone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "TransferWindowTest.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/MessageService.h"
#include "platform/UsbSerialPort.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/FirstTurn.h"

namespace {

// Each row comes back as its columns joined by "|", ordered by id so comparisons are stable.
const char* const kCalls =
    "SELECT CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone FROM CallRecord ORDER BY CRec_Id";
const char* const kVoices = "SELECT VRec_RecFile, VRec_Note FROM VoiceRecord ORDER BY VRec_Id";
const char* const kWords = "SELECT LW_RecFile, LW_Title FROM LeaveWord ORDER BY LW_Id";
const char* const kCards = "SELECT BC_Name FROM BusinessCard ORDER BY BC_Id";
const QString kRecordQuestion = QStringLiteral("通话录已导入，是否继续导入录音文件");
const QString kCardQuestion = QStringLiteral(
    " 将删除“名片管理”,“内部通讯”中的所有名片记录\n若想删除请点击“确定”,若想退出请点击“取消”");

// Fixture for the main window's receive, send and clear commands against the simulated telephone.
class TransferCommands : public TransferWindowTest {
protected:
    // A whole fetch after the recording picker.
    void fetchAfterReceive(const QStringList& paths) {
        // Writes the selection as the picker would, then starts the fetch without the picker
        // window.
        prepareFetch(paths);
        com_->StartReceive(false);
        ASSERT_TRUE(waitHidden());
    }
    QByteArray recorded(const QString& relative) const {
        return readFileBytes(main_->RecordDir + relative);
    }
    // Names go into the SQL as they are, so they must hold no single quote.
    void seedUserCards(const QStringList& names) {
        QString sql;
        for (const QString& name : names)
            sql += QStringLiteral("INSERT INTO BusinessCard (Grp_Id, BC_Name) VALUES (1, '%1');")
                       .arg(name);
        sqliteExec(userDb(), sql);
    }
    void receiveCards() {
        // OK is queued for the card warning before the click that asks it.
        messages.answer(platform::IDOK);
        main_->CardReciveBtn->click();
    }
};

TEST_F(TransferCommands, RecordReceiveAnsweredCancelImportsCallsWithoutRecordings) {
    serveRecordsWithRecordings();
    messages.answer(platform::IDCANCEL);
    main_->RecReciveBtn->click();
    // The transfer window shows at once with the receive text.
    EXPECT_TRUE(com_->isVisible());
    EXPECT_EQ(com_->lblCom->text(), QStringLiteral("正在从智能电话接收数据 ...."));
    ASSERT_TRUE(waitHidden());

    // Cancel at the recording question is the only box.
    EXPECT_EQ(texts(), QStringList{kRecordQuestion});
    // The calls are in, each with a recording flag of 0.
    EXPECT_EQ(userRows(kCalls), (QStringList{"0|0|张三|1001", "1|0|李四|1002", "2|0|王五|1003"}));
    EXPECT_TRUE(userRows(kVoices).isEmpty());
    EXPECT_TRUE(userRows(kWords).isEmpty());
    // The received file is removed once the calls are merged.
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
    // DBApp is open again on the user's database.
    ASSERT_NE(DBApp, nullptr);
    EXPECT_TRUE(DBApp->IsOpen());
    // A record receive leaves card mode off.
    EXPECT_FALSE(main_->CardMode);
}

// The question says the calls are in: they are by the time it asks.
TEST_F(TransferCommands, TheRecordQuestionAsksOnlyOnceTheCallsAreIn) {
    serveRecordsWithRecordings();
    QStringList callsWhenAsked;
    // This hook runs while a box shows, so it reads the calls as they are when the question asks.
    messages.whileShown = [&](const RecordedBox& box) {
        if (box.text == kRecordQuestion) callsWhenAsked = userRows(kCalls);
    };
    messages.answer(platform::IDCANCEL);
    main_->RecReciveBtn->click();
    const bool hidden = waitHidden();
    // The hook is cleared before any assertion, so nothing later runs it.
    messages.whileShown = {};
    ASSERT_TRUE(hidden);
    EXPECT_EQ(texts(), QStringList{kRecordQuestion});
    const QStringList calls{"0|0|张三|1001", "1|0|李四|1002", "2|0|王五|1003"};
    EXPECT_EQ(callsWhenAsked, calls);
    EXPECT_EQ(userRows(kCalls), calls);
}

// Calls that cannot be stored (a database carrying a trigger that deletes
// every new call, as one made from such a template was) are told as such;
// nothing says they are in, and the received database stays.
TEST_F(TransferCommands, CallsThatCannotBeStoredAreNeverSaidToBeIn) {
    // The trigger deletes every call after each insert, so no received call can stay.
    sqliteExec(userDb(),
               "CREATE TRIGGER wipe AFTER INSERT ON CallRecord BEGIN DELETE FROM CallRecord; END;");
    serveRecordsWithRecordings();
    messages.answer(platform::IDCANCEL);
    main_->RecReciveBtn->click();
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("拷贝通话记录出错\n接收的数据保留在：") + receivedDb()});
    EXPECT_TRUE(userRows(kCalls).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
}

TEST_F(TransferCommands, ReceiveWithoutRecordingsSaysTheRecordsAreIn) {
    // A database without recordings asks nothing: one confirmation box, for which no answer is
    // queued.
    serveDatabase(
        "INSERT INTO CallRecord VALUES (1, 2, '0', '王五', '1003', '2026-12-01 12:00:00', 0, 0, "
        "0);");
    main_->RecReciveBtn->click();
    ASSERT_TRUE(waitHidden());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("通话录已导入"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(userRows(kCalls), QStringList{"2|0|王五|1003"});
}

TEST_F(TransferCommands, FetchedRecordingsAreReconciledAndMerged) {
    serveRecordsWithRecordings();
    fetchAfterReceive({kCallRecordingA, kVoiceMessage});

    EXPECT_TRUE(messages.boxes.isEmpty()) << texts().join('\n').toStdString();
    EXPECT_EQ(recorded("day1/a.spx"), recordingBytes(1));
    EXPECT_EQ(recorded("lw/m1.spx"), recordingBytes(3));
    // The recording not named in the list is not fetched.
    EXPECT_FALSE(QFileInfo::exists(main_->RecordDir + "day1/b.spx"));
    // Only the call whose recording arrived keeps its recording flag.
    EXPECT_EQ(userRows(kCalls), (QStringList{"0|1|张三|1001", "1|0|李四|1002", "2|0|王五|1003"}));
    EXPECT_EQ(userRows(kVoices), QStringList{kCallRecordingA + "|甲"});
    EXPECT_EQ(userRows(kWords), QStringList{kVoiceMessage + "|留言"});
    // No export list is left after the fetch.
    EXPECT_FALSE(QFileInfo::exists(main_->UserDir + "export.list"));
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
}

TEST_F(TransferCommands, TheSameRecordsReceivedTwiceAreAddedOnce) {
    serveRecordsWithRecordings();
    fetchAfterReceive({kCallRecordingA, kVoiceMessage});
    const QStringList first = userRows(kCalls) + userRows(kVoices) + userRows(kWords);
    // Receiving and fetching the same data again adds no rows.
    fetchAfterReceive({kCallRecordingA, kVoiceMessage});
    EXPECT_EQ(userRows(kCalls) + userRows(kVoices) + userRows(kWords), first);
}

TEST_F(TransferCommands, RecordingsThatDidNotArriveAreCounted) {
    serveRecordsWithRecordings();
    SimulatedTelephone::Faults faults;
    // The telephone leaves out recording B.
    faults.skipPaths = {kCallRecordingB};
    phone.setFaults(faults);
    // The third path leads out of the folder; with the skipped B it makes the two not imported.
    fetchAfterReceive({kCallRecordingA, kCallRecordingB, "/mnt/mmc/record/../x.spx"});
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("有 2 个选中的录音文件没有导入，可以再次接收。"));
    EXPECT_EQ(userRows(kVoices), QStringList{kCallRecordingA + "|甲"});
}

TEST_F(TransferCommands, CancelDuringTheReceiveLeavesTheUserDatabaseAlone) {
    // A call the user already had; no receive outcome here may touch it.
    sqliteExec(userDb(), "INSERT INTO CallRecord VALUES (7, 0, '0', '旧', '9', 'd', 1, 0, 0);");
    serveRecordsWithRecordings();
    // Pacing slows the telephone so the cancel lands mid-receive.
    phone.setPacing(20000);
    main_->RecReciveBtn->click();
    ASSERT_TRUE(pumpUntil([this] { return com_->prbCom->value() >= 2; }));
    com_->btnCancel->click();
    // The cancel button is disabled as soon as it is used.
    EXPECT_FALSE(com_->btnCancel->isEnabled());
    ASSERT_TRUE(waitHidden());
    // A cancelled receive shows no box and leaves the user's rows as they were.
    EXPECT_EQ(com_->LastOutcome(), TransferWorker::Outcome::Cancelled);
    EXPECT_TRUE(messages.boxes.isEmpty()) << texts().join('\n').toStdString();
    EXPECT_EQ(userRows(kCalls), QStringList{"0|0|旧|9"});
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
}

// A run that ends early tells the user why and imports nothing; an
// activation of the window afterwards does not turn it into success.
struct EarlyEnd {
    const char* name;
    SimulatedTelephone::Faults faults;
    QString message;
};
void PrintTo(const EarlyEnd& c, std::ostream* os) {
    *os << c.name;
}

class TransferEarlyEnd : public TransferCommands, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(TransferEarlyEnd, ImportsNothingAndSaysWhy) {
    sqliteExec(userDb(), "INSERT INTO CallRecord VALUES (7, 0, '0', '旧', '9', 'd', 1, 0, 0);");
    serveRecordsWithRecordings();
    phone.setFaults(GetParam().faults);
    // A stale received file from an earlier run must be gone afterwards and never imported.
    ASSERT_TRUE(writeFileBytes(receivedDb(), "left from an earlier run"));
    main_->RecReciveBtn->click();
    // Waits until the worker has an outcome, then activates the window by hand; Failed must stay
    // set.
    ASSERT_TRUE(pumpUntil([this] { return com_->LastOutcome().has_value(); }));
    com_->FormActivate();
    EXPECT_TRUE(com_->Failed);
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(texts(), QStringList{GetParam().message});
    EXPECT_EQ(userRows(kCalls), QStringList{"0|0|旧|9"});
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
}

// The telephone hangs up inside block 3.
SimulatedTelephone::Faults hangUp() {
    SimulatedTelephone::Faults f;
    f.hangUpInBlock = 3;
    return f;
}
// The telephone stops before block 3.
SimulatedTelephone::Faults stopped() {
    SimulatedTelephone::Faults f;
    f.stopBeforeBlock = 3;
    return f;
}

INSTANTIATE_TEST_SUITE_P(Runs, TransferEarlyEnd,
                         ::testing::Values(EarlyEnd{"TelephoneHangsUp", hangUp(),
                                                    "从智能电话读取数据出错!"},
                                           EarlyEnd{"TelephoneStops", stopped(),
                                                    "电话端停止了数据传输，数据传输没有完成！"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferCommands, UsbDropEndsTheReceiveWithAMessage) {
    serveRecordsWithRecordings();
    phone.setPacing(20000);
    main_->RecReciveBtn->click();
    // Waits until the receive has made some progress before the unplug.
    ASSERT_TRUE(pumpUntil([this] { return com_->prbCom->value() >= 1; }));
    // Unplugged: the port is gone, and the status tick (which runs on its own
    // timer too) finds it gone, so the flag cannot come back while the
    // receive still runs.
    ScopedEnvironment unplugged(platform::kSerialPortVariable, QByteArray("/nonexistent/ttyACM9"));
    // The status tick runs once by hand, so the flag falls now and not on the timer's turn.
    main_->tmStatusTimer();
    ASSERT_FALSE(main_->UsbConnected.load());
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(texts(), QStringList{"USB连接已断开，数据传输没有完成！"});
    // A receive cut short merges no calls.
    EXPECT_TRUE(userRows(kCalls).isEmpty());
}

TEST_F(TransferCommands, NoPortSaysSoAndDeletesNothing) {
    seedUserCards({"甲"});
    // With no port, both commands fail before the transfer window or the card question, and the
    // cards stay.
    ParamL->PortName.clear();
    main_->RecReciveBtn->click();
    main_->CardReciveBtn->click();
    EXPECT_FALSE(com_->isVisible());
    EXPECT_EQ(texts(), (QStringList{"串口连接失败！", "串口连接失败！"}));
    EXPECT_EQ(userRows(kCards), QStringList{"甲"});
}

TEST_F(TransferCommands, CardReceiveTakesTheTelephonesCards) {
    seedUserCards({"甲", "乙"});
    serveDatabase(
        "INSERT INTO GrpCard VALUES (5, 0, '同事', 1, 0);"
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (9, 5, '丙');"
        "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name) VALUES (3, 0, 0, "
        "'销售部');");
    receiveCards();
    ASSERT_TRUE(waitHidden());
    // The warning is asked once, with its own caption.
    EXPECT_EQ(texts(), QStringList{kCardQuestion});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral(" 警告 ！ ！ ！ "));
    EXPECT_TRUE(main_->CardMode);
    // The user's cards are replaced by the telephone's.
    EXPECT_EQ(userRows(kCards), QStringList{"丙"});
    EXPECT_EQ(userRows("SELECT Grp_Name FROM GrpCard"), QStringList{"同事"});
    EXPECT_EQ(userRows("SELECT Dep_Name FROM Department"), QStringList{"销售部"});
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    // The card tree shows what came in.
    ASSERT_GE(main_->tvTree->topLevelItemCount(), 2);
    EXPECT_EQ(main_->tvTree->topLevelItem(0)->child(0)->text(0), QStringLiteral("同事"));
    EXPECT_EQ(main_->tvTree->topLevelItem(1)->child(0)->text(0), QStringLiteral("销售部"));
}

// Cards and staff come in with the initials of their names filled.
TEST_F(TransferCommands, ReceivedCardsGetTheInitialsOfTheirNames) {
    serveDatabase(
        "INSERT INTO GrpCard VALUES (5, 0, '同事', 1, 0);"
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (9, 5, '张三');"
        "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name) VALUES (3, 0, 0, "
        "'销售部');"
        "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name) VALUES (4, 3, '王五');");
    receiveCards();
    ASSERT_TRUE(waitHidden());
    // Each name comes with its initials: 张三 gives ZS and 王五 gives WW.
    EXPECT_EQ(userRows("SELECT BC_Name || '|' || BC_Abbreviate FROM BusinessCard"),
              QStringList{"张三|ZS"});
    EXPECT_EQ(userRows("SELECT SC_Name || '|' || SC_Abbreviate FROM Staff"),
              QStringList{"王五|WW"});
}

TEST_F(TransferCommands, CardReceiveAnsweredCancelChangesNothing) {
    seedUserCards({"甲"});
    serveDatabase("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (9, 5, '丙');");
    messages.answer(platform::IDCANCEL);
    main_->CardReciveBtn->click();
    // Cancel at the warning opens no window and sends the telephone no command.
    EXPECT_FALSE(com_->isVisible());
    EXPECT_EQ(userRows(kCards), QStringList{"甲"});
    EXPECT_TRUE(phone.commandsReceived().isEmpty());
}

TEST_F(TransferCommands, CancelledCardReceiveKeepsTheCards) {
    seedUserCards({"甲", "乙"});
    serveDatabase("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (9, 5, '丙');");
    phone.setPacing(20000);
    receiveCards();
    // The cancel lands after some progress; the cards are kept whole.
    ASSERT_TRUE(pumpUntil([this] { return com_->prbCom->value() >= 2; }));
    com_->btnCancel->click();
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(userRows(kCards), (QStringList{"甲", "乙"}));
}

// A received database left from an earlier run is never imported, even
// when the telephone sends nothing before the user cancels.
TEST_F(TransferCommands, AnOldReceivedDatabaseIsNeverImported) {
    seedUserCards({"甲"});
    serveDatabase("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (9, 5, '旧');");
    // A copy of the served database stands where a received one goes, holding a card 旧.
    ASSERT_TRUE(QFile::copy(folder.file("phone.db"), receivedDb()));
    SimulatedTelephone::Faults faults;
    // The silent telephone sends nothing, so only the old file could be imported.
    faults.silent = true;
    phone.setFaults(faults);
    receiveCards();
    // Pumps events for 200 ms before the cancel.
    pumpUntil([] { return false; }, 200);
    com_->btnCancel->click();
    ASSERT_TRUE(waitHidden());
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(userRows(kCards), QStringList{"甲"});
}

TEST_F(TransferCommands, AnUnreadableCardDatabaseKeepsTheCardsAndTheFile) {
    seedUserCards({"甲"});
    // 9000 bytes that are not a database.
    phone.setDatabase(QByteArray(9000, 'x'));
    receiveCards();
    ASSERT_TRUE(waitHidden());
    // The first box is the warning and the second the copy error, which names the file kept.
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_TRUE(messages.boxes[1].text.startsWith(QStringLiteral("拷贝数据出错")));
    EXPECT_TRUE(messages.boxes[1].text.contains(receivedDb()));
    EXPECT_EQ(userRows(kCards), QStringList{"甲"});
    EXPECT_TRUE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
}

TEST_F(TransferCommands, SentCardsArriveOnTheTelephone) {
    seedUserCards({"甲", "乙"});
    sqliteExec(userDb(), "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name) VALUES (4, 1, '丁');");
    main_->SendBtn->click();
    EXPECT_EQ(com_->windowTitle(), QStringLiteral("发送数据"));
    EXPECT_EQ(com_->lblCom->text(), QStringLiteral("发送数据，请稍候..."));
    // A send can take longer than the default wait.
    ASSERT_TRUE(waitHidden(30000));
    EXPECT_EQ(texts(), QStringList{"名片发送成功！"});
    ASSERT_TRUE(phone.uploadEnded());
    const QString sent = folder.file("sent.db");
    // The uploaded bytes are written out as a database file and read back.
    ASSERT_TRUE(writeFileBytes(sent, phone.uploadedData()));
    EXPECT_EQ(sqliteRows(sent, kCards), (QStringList{"甲", "乙"}));
    EXPECT_EQ(sqliteRows(sent, "SELECT SC_Name FROM Staff"), QStringList{"丁"});
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    ASSERT_NE(DBApp, nullptr);
    EXPECT_TRUE(DBApp->IsOpen());
}

// A close of the main window asked for while the cards are packed waits
// for the send, which it would stop, and is carried out after it.
TEST_F(TransferCommands, AMainWindowCloseWhilePackingWaitsForTheSendToEnd) {
    seedUserCards({"甲", "乙"});
    main_->show();
    // Start values that fail both expectations if a watcher never runs.
    int terminationsDuring = -1;
    bool endedWhileSending = true;
    // The outer watcher fires when the send window shows with its cancel disabled, and asks the
    // close then.
    AtFirstTurnWhen(
        main_.get(), [this] { return com_->isVisible() && !com_->btnCancel->isEnabled(); },
        [&] {
            main_->close();
            // No termination yet: the close waits for the send.
            terminationsDuring = messages.terminations;
            // The inner watcher notes whether the send window still showed when a termination
            // came.
            AtFirstTurnWhen(
                main_.get(), [this] { return !com_->isVisible() || messages.terminations > 0; },
                [&] { endedWhileSending = com_->isVisible(); });
        });
    main_->SendBtn->click();
    ASSERT_TRUE(waitHidden(30000));
    EXPECT_EQ(terminationsDuring, 0);
    EXPECT_FALSE(endedWhileSending);
    EXPECT_EQ(texts(), QStringList{"名片发送成功！"});
    ASSERT_TRUE(phone.uploadEnded());
    const QString sent = folder.file("sent.db");
    ASSERT_TRUE(writeFileBytes(sent, phone.uploadedData()));
    EXPECT_EQ(sqliteRows(sent, kCards), (QStringList{"甲", "乙"}));
    // The close asked earlier is carried out once the send ends.
    QTRY_COMPARE(messages.terminations, 1);
}

TEST_F(TransferCommands, FailedPackingSendsNothing) {
    // Without this file, packing fails.
    ASSERT_TRUE(QFile::remove(folder.file("DefaultDb")));
    main_->SendBtn->click();
    // Pumps events for 300 ms so any window or send would have shown.
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(com_->isVisible());
    EXPECT_EQ(texts(), QStringList{"打包数据出错！"});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(phone.commandsReceived().isEmpty());
    ASSERT_NE(DBApp, nullptr);
    EXPECT_TRUE(DBApp->IsOpen());
}

TEST_F(TransferCommands, TheSecondsCounterRunsWhileTheWindowShows) {
    serveRecordsWithRecordings();
    phone.setPacing(20000);
    main_->RecReciveBtn->click();
    // Waits until the counter has shown 2 seconds.
    ASSERT_TRUE(pumpUntil([this] { return com_->lblTime->text() == "2"; }, 5000));
    com_->btnCancel->click();
    ASSERT_TRUE(waitHidden());
    const QString shown = com_->lblTime->text();
    // 1.2 seconds later the counter still shows the same value, so it stops once the window hides.
    pumpUntil([] { return false; }, 1200);
    EXPECT_EQ(com_->lblTime->text(), shown);
}

// ---------------------------------------------------------------- reconcile

class Reconcile : public TransferCommands {
protected:
    // Each table names x.spx, and y.spx and z.spx appear once each; both calls start with flag 1.
    void SetUp() override {
        TransferCommands::SetUp();
        received = folder.copyTemplate("received.db");
        sqliteExec(received,
                   "INSERT INTO CallRecord VALUES (1, 0, '1', 'a', '1', 'd', 1, 1, 0);"
                   "INSERT INTO CallRecord VALUES (2, 0, '1', 'b', '2', 'd', 1, 1, 0);"
                   "INSERT INTO VoiceRecord VALUES (1, 1, '/mnt/mmc/record/x.spx', 'd', 1, 0, '');"
                   "INSERT INTO VoiceRecord VALUES (2, 2, '/mnt/mmc/record/y.spx', 'd', 1, 0, '');"
                   "INSERT INTO LeaveWord VALUES (1, '/mnt/mmc/record/x.spx', 't', 'd', 1, 0);"
                   "INSERT INTO LeaveWord VALUES (2, '/mnt/mmc/record/z.spx', 't', 'd', 1, 0);");
        main_->CurrentDbFile = received;
        main_->OpenDatabase();
    }
    // Call flags in id order, then the voice files, then the leave-word files.
    QStringList state() const {
        return sqliteRows(received, "SELECT CRec_RecFile FROM CallRecord ORDER BY CRec_Id") +
               sqliteRows(received, "SELECT VRec_RecFile FROM VoiceRecord") +
               sqliteRows(received, "SELECT LW_RecFile FROM LeaveWord");
    }
    QString received;
};

TEST_F(Reconcile, WithoutExportListNoRecordingIsKept) {
    // Without a list every recording row goes and every flag turns 0.
    EXPECT_TRUE(main_->ReconcileReceivedRecordings(std::nullopt));
    EXPECT_EQ(state(), (QStringList{"0", "0"}));
}

TEST_F(Reconcile, ALineNamingBothTablesKeepsBoth) {
    // x.spx is kept in both tables; call 1, whose voice row names it, keeps its flag, and the rows
    // for y.spx and z.spx go.
    EXPECT_TRUE(main_->ReconcileReceivedRecordings(QStringList{"/mnt/mmc/record/x.spx"}));
    EXPECT_EQ(state(), (QStringList{"1", "0", "/mnt/mmc/record/x.spx", "/mnt/mmc/record/x.spx"}));
}

// ---------------------------------------------------------------- clears

struct RecordClearCase {
    // Which root is chosen, the question it asks, and the ids, flags and file names left after OK.
    const char* name;
    QString root;
    QString question;
    QStringList callsLeft;
    QStringList voicesLeft;
    QStringList wordsLeft;
    QStringList filesLeft;
};
void PrintTo(const RecordClearCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordClear : public TransferCommands, public ::testing::WithParamInterface<RecordClearCase> {
protected:
    // One voice path leads out of the recording folder to the file x, which no clear may delete.
    void SetUp() override {
        TransferCommands::SetUp();
        sqliteExec(userDb(),
                   "INSERT INTO CallRecord VALUES (1, 0, '1', 'a', '1', 'd', 1, 1, 0);"
                   "INSERT INTO VoiceRecord VALUES (1, 1, '/mnt/mmc/record/v.spx', 'd', 1, 0, '');"
                   "INSERT INTO VoiceRecord VALUES (2, 1, '/mnt/mmc/record/../../../x', 'd', 1, "
                   "0, '');"
                   "INSERT INTO LeaveWord VALUES (1, '/mnt/mmc/record/w.spx', 't', 'd', 1, 0);");
        for (const char* name : {"v.spx", "w.spx"})
            ASSERT_TRUE(writeFileBytes(main_->RecordDir + name, "sound"));
        // A file outside the recording folder that a stored name points at.
        ASSERT_TRUE(writeFileBytes(main_->UserDir + "x", "keep"));
    }
    // Adds a new top-level item with one child and makes it current.
    void selectRoot(const QString& text) {
        auto* root = new QTreeWidgetItem(main_->tvShape, {text});
        new QTreeWidgetItem(root, {"child"});
        main_->tvShape->setCurrentItem(root);
    }
    QStringList filesLeft() const {
        // File names only, sorted by name.
        return QDir(main_->RecordDir).entryList(QDir::Files, QDir::Name);
    }
};

TEST_P(RecordClear, AnsweredOkEmptiesTheTableAndItsFiles) {
    const RecordClearCase& c = GetParam();
    selectRoot(c.root);
    messages.answer(platform::IDOK);
    // The button is enabled by hand; a disabled one ignores the click.
    main_->tlbEditCleanRecord->setEnabled(true);
    main_->tlbEditCleanRecord->click();
    EXPECT_EQ(texts(), QStringList{c.question});
    EXPECT_EQ(userRows("SELECT CRec_RecFile FROM CallRecord"), c.callsLeft);
    EXPECT_EQ(userRows("SELECT VRec_Id FROM VoiceRecord"), c.voicesLeft);
    EXPECT_EQ(userRows("SELECT LW_Id FROM LeaveWord"), c.wordsLeft);
    EXPECT_EQ(filesLeft(), c.filesLeft);
    EXPECT_EQ(readFileBytes(main_->UserDir + "x"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Roots, RecordClear,
    ::testing::Values(
        RecordClearCase{"LocalRecordings",
                        "本地录音管理",
                        " 确定要删除所有的本地录音文件吗？",
                        {"1"},
                        {"1", "2"},
                        {},
                        {"v.spx"}},
        RecordClearCase{"CallRecordings",
                        "通话录音管理",
                        " 确定要删除所有的通话录音文件吗？",
                        {"0"},
                        {},
                        {"1"},
                        {"w.spx"}},
        RecordClearCase{
            "CallRecords", "通话记录", " 确定要删除所有的通话记录吗？", {}, {}, {"1"}, {"w.spx"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordClear, CancelOrANodeBelowTheRootChangesNothing) {
    selectRoot("通话记录");
    main_->tlbEditCleanRecord->setEnabled(true);
    messages.answer(platform::IDCANCEL);
    // Cancel at the question leaves everything.
    main_->tlbEditCleanRecord->click();
    // The first top-level item's first child: no question is asked there, so one box in all.
    main_->tvShape->setCurrentItem(main_->tvShape->topLevelItem(0)->child(0));
    main_->tlbEditCleanRecord->click();
    EXPECT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(userRows("SELECT VRec_Id FROM VoiceRecord"), (QStringList{"1", "2"}));
    EXPECT_EQ(filesLeft(), (QStringList{"v.spx", "w.spx"}));
}

TEST_F(TransferCommands, CardClearEmptiesTheCardTablesWhenTheyAreListed) {
    seedUserCards({"甲"});
    // With no Groups.lst, nothing is asked and no card is removed.
    main_->CleanBtn->click();
    EXPECT_EQ(texts(), QStringList{"名片不存在！ "});
    EXPECT_EQ(userRows(kCards), QStringList{"甲"});

    ASSERT_TRUE(writeFileBytes(main_->CacheDir + "Groups.lst", "x\r\n"));
    messages.answer(platform::IDOK);
    main_->CleanBtn->click();
    EXPECT_EQ(texts().last(), QStringLiteral("确定清空当前名片吗"));
    EXPECT_TRUE(userRows(kCards).isEmpty());
    // The old list is gone; the one rebuilt from the emptied tables is empty.
    EXPECT_EQ(readFileBytes(main_->CacheDir + "Groups.lst"), QByteArray());
}

// The tree shows what is left: the roots without a group or department.
TEST_F(TransferCommands, CardClearEmptiesTheCardTree) {
    sqliteExec(userDb(),
               "INSERT INTO GrpCard VALUES (50, 0, '客户组', 1, 0);"
               "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Order, "
               "Dep_Status) VALUES (60, 0, 0, '销售部', 1, 0);");
    // Loads the tree so the group and department show before the clear.
    main_->LoadCardTree();
    const auto treeTexts = [this] {
        QStringList shown;
        for (QTreeWidgetItemIterator it(main_->tvTree); *it; ++it) shown.append((*it)->text(0));
        return shown;
    };
    ASSERT_TRUE(treeTexts().contains("客户组"));
    ASSERT_TRUE(treeTexts().contains("销售部"));

    messages.answer(platform::IDOK);
    // A real mouse click on the button rather than click().
    QTest::mouseClick(main_->CleanBtn, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(texts(), QStringList{"确定清空当前名片吗"});
    EXPECT_TRUE(userRows("SELECT Grp_Name FROM GrpCard").isEmpty());
    EXPECT_FALSE(treeTexts().contains("客户组"));
    EXPECT_FALSE(treeTexts().contains("销售部"));
    // Every root is left without children.
    for (int i = 0; i < main_->tvTree->topLevelItemCount(); ++i)
        EXPECT_EQ(main_->tvTree->topLevelItem(i)->childCount(), 0)
            << main_->tvTree->topLevelItem(i)->text(0).toStdString();
}

}  // namespace
