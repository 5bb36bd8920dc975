// One transfer at a time: while the telephone link is busy, the commands that
// would start another transfer or change what the running one uses are
// refused, and no request to close the transfer window ends it early.
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "TransferWindowTest.h"
#include "core/RecordingPaths.h"
#include "platform/MessageService.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/ScriptedFileDialogs.h"

namespace {

const QString kRefused = QStringLiteral("正在与电话传输数据，请等传输结束后再操作！");
const char* const kCalls = "SELECT CRec_Name FROM CallRecord ORDER BY CRec_Id";
const char* const kCards = "SELECT BC_Name FROM BusinessCard ORDER BY BC_Id";

class DuringATransfer : public TransferWindowTest {
protected:
    void SetUp() override {
        TransferWindowTest::SetUp();
        sqliteExec(userDb(), "INSERT INTO BusinessCard (Grp_Id, BC_Name) VALUES (1, '甲');");
        serveRecordsWithRecordings();
        // Slow enough that the run is still going while the commands are tried.
        phone.setPacing(3000);
    }
    // The fetch the recording picker starts, on the received database.
    void startFetch() {
        prepareFetch({kCallRecordingA, kCallRecordingB, kVoiceMessage});
        com_->StartReceive(false);
        ASSERT_TRUE(pumpUntil([this] { return phone.blocksSent() >= 1; }));
    }
    void cancelAndWait() {
        if (com_->btnCancel->isEnabled()) QTest::mouseClick(com_->btnCancel, Qt::LeftButton);
        ASSERT_TRUE(waitHidden());
    }
    // Every recording file is one that a row of the user's database names.
    QStringList filesNoRowNames() const {
        QSet<QString> named;
        for (const QString& remote :
             userRows("SELECT VRec_RecFile FROM VoiceRecord UNION SELECT LW_RecFile FROM "
                      "LeaveWord"))
            named.insert(
                QFileInfo(LocalRecordingPath(main_->RecordDir, remote)).absoluteFilePath());
        QStringList orphans;
        QDirIterator files(main_->RecordDir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QFileInfo(files.next()).absoluteFilePath();
            if (!named.contains(file)) orphans.append(file);
        }
        return orphans;
    }
    ScopedScriptedFileDialogs dialogs;
};

struct GuardedCommand {
    const char* name;
    std::function<void(TfrmMain&)> press;
};
void PrintTo(const GuardedCommand& c, std::ostream* os) {
    *os << c.name;
}

class RefusedDuringATransfer : public DuringATransfer,
                               public ::testing::WithParamInterface<GuardedCommand> {};

// Pressed during a recording fetch, whose received database is open as the
// current one: the user is told to wait, nothing is asked or changed, and the
// fetch goes on to import what it brought.
TEST_P(RefusedDuringATransfer, SaysSoAndLeavesTheRunAlone) {
    startFetch();
    // Answers for any question the command would ask, so that a command that
    // is not refused goes as far as it can.
    for (int i = 0; i < 3; ++i) messages.answer(platform::IDOK);
    GetParam().press(*main_);
    EXPECT_EQ(texts(), QStringList{kRefused});
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, receivedDb());
    EXPECT_TRUE(com_->WorkerRunning());

    cancelAndWait();
    EXPECT_EQ(com_->LastOutcome(), TransferWorker::Outcome::Cancelled);
    EXPECT_EQ(main_->CurrentDbFile, userDb());
    EXPECT_EQ(userRows(kCalls), (QStringList{"张三", "李四", "王五"}));
    EXPECT_EQ(userRows(kCards), QStringList{"甲"});
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_TRUE(filesNoRowNames().isEmpty()) << filesNoRowNames().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedDuringATransfer,
    ::testing::Values(
        GuardedCommand{"RecordReceive", [](TfrmMain& m) { clickButton(m.RecReciveBtn); }},
        GuardedCommand{"CardReceive", [](TfrmMain& m) { clickButton(m.CardReciveBtn); }},
        GuardedCommand{"CardSend", [](TfrmMain& m) { clickButton(m.SendBtn); }},
        GuardedCommand{"CardClear",
                       [](TfrmMain& m) {
                           writeFileBytes(m.CacheDir + "Groups.lst", "x\r\n");
                           clickButton(m.CleanBtn);
                       }},
        GuardedCommand{"RecordClear",
                       [](TfrmMain& m) {
                           auto* root = new QTreeWidgetItem(m.tvShape, {"通话记录"});
                           m.tvShape->setCurrentItem(root);
                           m.tlbEditCleanRecord->setEnabled(true);
                           clickButton(m.tlbEditCleanRecord);
                       }},
        GuardedCommand{"CardRestore", [](TfrmMain& m) { clickButton(m.ImportBtn); }},
        GuardedCommand{"RecordRestore", [](TfrmMain& m) { clickButton(m.RecImportBtn); }},
        GuardedCommand{"ImportFile",
                       [](TfrmMain& m) { chooseFromMenu(m.pmImport, m.pmiImportCSV); }},
        GuardedCommand{"SwitchUser", [](TfrmMain& m) { clickButton(m.ChangeUserBtn); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The transfer window counts as busy until its hide step has unpacked what
// arrived, not only while its worker runs.
TEST_F(DuringATransfer, ASecondReceiveWaitsForTheUnpacking) {
    phone.setPacing(0);
    prepareFetch({kCallRecordingA});
    com_->StartReceive(false);
    ASSERT_TRUE(pumpUntil([this] { return !com_->WorkerRunning(); }));
    // A full second before the hide timer's next look.
    com_->tmrTransform->start();
    ASSERT_TRUE(com_->isVisible());
    clickButton(main_->RecReciveBtn);
    EXPECT_EQ(texts(), QStringList{kRefused});
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(userRows("SELECT VRec_RecFile FROM VoiceRecord"), QStringList{kCallRecordingA});

    // Afterwards a receive starts as usual.
    messages.answer(platform::IDCANCEL);
    clickButton(main_->RecReciveBtn);
    EXPECT_TRUE(com_->WorkerRunning());
    EXPECT_EQ(texts(), QStringList{kRefused});
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(com_->LastOutcome(), TransferWorker::Outcome::Completed);
}

// Escape and a close request act as Cancel: the window stays until the
// worker has done its stop steps, and only then does its hide step.
struct CloseRequest {
    const char* name;
    bool database;
    std::function<void(QWidget*)> send;
};
void PrintTo(const CloseRequest& c, std::ostream* os) {
    *os << c.name;
}

class TransferWindowClose : public DuringATransfer,
                            public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(TransferWindowClose, ActsAsCancel) {
    const CloseRequest& c = GetParam();
    sqliteExec(userDb(), "INSERT INTO CallRecord VALUES (7, 0, '0', '旧', '9', 'd', 1, 0, 0);");
    if (c.database) {
        phone.setPacing(20000);
        clickButton(main_->RecReciveBtn);
        ASSERT_TRUE(pumpUntil([this] { return com_->prbCom->value() >= 2; }));
    } else {
        startFetch();
    }
    c.send(com_.get());
    EXPECT_TRUE(com_->isVisible());
    EXPECT_FALSE(com_->btnCancel->isEnabled());
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(com_->LastOutcome(), TransferWorker::Outcome::Cancelled);
    EXPECT_EQ(main_->CurrentDbFile, userDb());
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    if (c.database) {
        EXPECT_TRUE(messages.boxes.isEmpty()) << texts().join('\n').toStdString();
        EXPECT_EQ(userRows(kCalls), QStringList{"旧"});
    } else {
        // The import ran once the worker had stopped, with what it fetched.
        QStringList calls = userRows(kCalls);
        calls.sort();
        QStringList expected{"张三", "李四", "王五", "旧"};
        expected.sort();
        EXPECT_EQ(calls, expected);
        EXPECT_TRUE(filesNoRowNames().isEmpty()) << filesNoRowNames().join('\n').toStdString();
    }
}

void pressEscape(QWidget* window) {
    QTest::keyClick(window, Qt::Key_Escape);
}
void askToClose(QWidget* window) {
    window->close();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TransferWindowClose,
    ::testing::Values(CloseRequest{"EscapeDuringTheDatabaseReceive", true, pressEscape},
                      CloseRequest{"CloseDuringTheDatabaseReceive", true, askToClose},
                      CloseRequest{"EscapeDuringTheRecordingFetch", false, pressEscape},
                      CloseRequest{"CloseDuringTheRecordingFetch", false, askToClose}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the run is over the hide step does its work; a close request in the
// meantime does not drop what arrived.
TEST_F(DuringATransfer, EscapeAfterTheRunHasEndedChangesNothing) {
    phone.setPacing(0);
    serveDatabase(
        "INSERT INTO CallRecord VALUES (1, 2, '0', '王五', '1003', '2026-12-01 12:00:00', 0, 0, "
        "0);");
    clickButton(main_->RecReciveBtn);
    ASSERT_TRUE(pumpUntil([this] { return !com_->WorkerRunning(); }));
    com_->tmrTransform->start();
    ASSERT_TRUE(com_->isVisible());
    pressEscape(com_.get());
    ASSERT_TRUE(waitHidden());
    EXPECT_EQ(com_->LastOutcome(), TransferWorker::Outcome::Completed);
    EXPECT_EQ(userRows(kCalls), QStringList{"王五"});
    EXPECT_EQ(texts(), QStringList{"通话录已导入"});
}

}  // namespace
