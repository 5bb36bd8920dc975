// The record backup's and restore's copies use no telephone. While one runs,
// only the commands that touch the recordings or the user are refused, in
// words that name the copy; a close or exit asks whether to stop it, and a
// stopped copy ends at once.
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "TransferWindowTest.h"
#include "core/RunningWorkers.h"
#include "platform/MessageService.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/HeldCopy.h"
#include "support/ScriptedFileDialogs.h"

namespace {

const QString kTransferRefused = QStringLiteral("正在与电话传输数据，请等传输结束后再操作！");
const QString kBackupRunning = QStringLiteral("正在进行录音备份，请等备份结束后再操作！");
const QString kRestoreRunning = QStringLiteral("正在进行录音恢复，请等恢复结束后再操作！");
const QString kStopBackup = QStringLiteral(
    "录音备份尚未完成，现在退出，这次备份将不完整，不会保留。\n确定停止备份并退出吗？");
const QString kStopRestore = QStringLiteral(
    "录音恢复尚未完成，现在退出，备份中的录音将不能全部恢复。\n确定停止恢复并退出吗？");
const QString kSucceeded = QStringLiteral(" 备份成功 ！ ");
const QStringList kRecordings = {"day1/a.spx", "day1/b.spx", "lw/m1.spx"};

class DuringACopy : public TransferWindowTest {
protected:
    void SetUp() override {
        TransferWindowTest::SetUp();
        sqliteExec(userDb(),
                   "INSERT INTO CallRecord VALUES (1, 0, '1', '张三', '1001', "
                   "'2026-12-01 10:00:00', 30, 20, 0);"
                   "INSERT INTO VoiceRecord VALUES (1, 1, 'day1/a.spx', '2026-12-01', 20, 0, '');"
                   "INSERT INTO VoiceRecord VALUES (2, 1, 'day1/b.spx', '2026-12-01', 20, 0, '');"
                   "INSERT INTO LeaveWord VALUES (1, 'lw/m1.spx', '留言', '2026-12-02', 12, 0);");
        for (const QString& file : kRecordings) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(main_->RecordDir + file).absolutePath()));
            ASSERT_TRUE(writeFileBytes(main_->RecordDir + file, file.toUtf8()));
        }
        main_->LoadRecordTree();
    }
    void TearDown() override {
        if (held) held->release();
        EXPECT_TRUE(pumpUntil([] { return !RunningCopy(); }));
        TransferWindowTest::TearDown();
    }
    QString backupFolder(const QString& name) const {
        return folder.file(QStringLiteral("backups/") + name);
    }
    // A whole backup, then the user's recordings gone; the restore that
    // brings them back is held at its first file.
    void startHeldRestore() {
        const QString dir = backupFolder(QStringLiteral("whole"));
        dialogs.answer(dir);
        clickButton(main_->RecExportBtn);
        ASSERT_EQ(texts(), QStringList{kSucceeded});
        messages.boxes.clear();
        ASSERT_TRUE(QDir(main_->RecordDir).removeRecursively());
        held.emplace();
        dialogs.answer(dir + "/record.bin");
        clickButton(main_->RecImportBtn);
        ASSERT_TRUE(pumpUntil([this] { return held->holding(); }));
        ASSERT_EQ(RunningCopy(), WorkerKind::RecordRestore);
        ASSERT_TRUE(texts().isEmpty()) << texts().join('\n').toStdString();
        dialogs.asked.clear();
    }
    int restoredFiles() const {
        int present = 0;
        for (const QString& file : kRecordings)
            present += QFileInfo::exists(main_->RecordDir + file);
        return present;
    }
    ScopedScriptedFileDialogs dialogs;
    std::optional<HeldCopy> held;
};

struct CommandDuringCopy {
    const char* name;
    std::function<void(TfrmMain&)> press;
    bool refused;  // refused with the copy's words, else it goes on as usual
};
void PrintTo(const CommandDuringCopy& c, std::ostream* os) {
    *os << c.name;
}

class CommandsDuringARestore : public DuringACopy,
                               public ::testing::WithParamInterface<CommandDuringCopy> {};

TEST_P(CommandsDuringARestore, OnlyThoseTouchingTheRecordingsAreRefused) {
    const CommandDuringCopy& c = GetParam();
    startHeldRestore();
    // Any question a command asks is declined, so that it changes nothing.
    c.press(*main_);
    if (com_->isVisible() && com_->btnCancel->isEnabled())
        QTest::mouseClick(com_->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(waitHidden());
    if (c.refused) {
        EXPECT_EQ(texts(), QStringList{kRestoreRunning});
        EXPECT_TRUE(dialogs.asked.isEmpty());
    } else {
        EXPECT_FALSE(texts().contains(kTransferRefused)) << texts().join('\n').toStdString();
        EXPECT_FALSE(texts().contains(kRestoreRunning));
        // The command went as far as its first question, dialog or transfer.
        EXPECT_TRUE(!texts().isEmpty() || !dialogs.asked.isEmpty() ||
                    com_->LastOutcome().has_value());
    }
    // The copy goes on, and brings every recording once released.
    EXPECT_EQ(RunningCopy(), WorkerKind::RecordRestore);
    held->release();
    ASSERT_TRUE(pumpUntil([] { return !RunningCopy(); }));
    EXPECT_EQ(restoredFiles(), int(kRecordings.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandsDuringARestore,
    ::testing::Values(
        CommandDuringCopy{"RecordRestore", [](TfrmMain& m) { clickButton(m.RecImportBtn); }, true},
        CommandDuringCopy{"RecordBackup", [](TfrmMain& m) { clickButton(m.RecExportBtn); }, true},
        CommandDuringCopy{"RecordClear",
                          [](TfrmMain& m) {
                              m.tvShape->setCurrentItem(m.tvShape->topLevelItem(0));
                              m.tlbEditCleanRecord->setEnabled(true);
                              clickButton(m.tlbEditCleanRecord);
                          },
                          true},
        CommandDuringCopy{"SwitchUser", [](TfrmMain& m) { clickButton(m.ChangeUserBtn); }, true},
        // A receive replaces the database the restore's records merge into.
        CommandDuringCopy{"RecordReceive", [](TfrmMain& m) { clickButton(m.RecReciveBtn); }, true},
        CommandDuringCopy{"CardReceive", [](TfrmMain& m) { clickButton(m.CardReciveBtn); }, false},
        CommandDuringCopy{"CardSend", [](TfrmMain& m) { clickButton(m.SendBtn); }, false},
        CommandDuringCopy{"CardClear",
                          [](TfrmMain& m) {
                              writeFileBytes(m.CacheDir + "Groups.lst", "x\r\n");
                              clickButton(m.CleanBtn);
                          },
                          false},
        CommandDuringCopy{"CardRestore", [](TfrmMain& m) { clickButton(m.ImportBtn); }, false},
        // With no node chosen it goes as far as asking for one.
        CommandDuringCopy{"ImportFile",
                          [](TfrmMain& m) {
                              m.tvShape->setCurrentItem(nullptr);
                              chooseFromMenu(m.pmImport, m.pmiImportCSV);
                          },
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndRequest {
    const char* name;
    std::function<void(TfrmMain&)> send;
    int answer;
};
void PrintTo(const EndRequest& c, std::ostream* os) {
    *os << c.name;
}

class EndDuringARestore : public DuringACopy, public ::testing::WithParamInterface<EndRequest> {};

// A Yes stops the copy, which ends though nobody releases it; a No keeps
// program and copy running.
TEST_P(EndDuringARestore, AsksWhetherToStopTheCopy) {
    const EndRequest& c = GetParam();
    startHeldRestore();
    messages.answer(c.answer);
    c.send(*main_);
    EXPECT_EQ(texts(), QStringList{kStopRestore});
    if (c.answer == platform::IDYES) {
        EXPECT_EQ(messages.terminations, 1);
        EXPECT_TRUE(pumpUntil([] { return !RunningCopy(); }));
        EXPECT_LT(restoredFiles(), int(kRecordings.size()));
        // What the stop left behind is told with its true count.
        QCoreApplication::processEvents();
        const int left = int(kRecordings.size()) - restoredFiles();
        EXPECT_EQ(texts(),
                  (QStringList{kStopRestore,
                               QStringLiteral(" %1 个录音文件未能从备份中恢复 ！ ").arg(left)}));
    } else {
        EXPECT_EQ(messages.terminations, 0);
        EXPECT_EQ(RunningCopy(), WorkerKind::RecordRestore);
        held->release();
        ASSERT_TRUE(pumpUntil([] { return !RunningCopy(); }));
        EXPECT_EQ(restoredFiles(), int(kRecordings.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EndDuringARestore,
    ::testing::Values(EndRequest{"CloseYes", [](TfrmMain& m) { m.close(); }, platform::IDYES},
                      EndRequest{"CloseNo", [](TfrmMain& m) { m.close(); }, platform::IDNO},
                      EndRequest{"ExitYes", [](TfrmMain& m) { clickButton(m.Exitbtn); },
                                 platform::IDYES}),
    [](const auto& info) { return std::string(info.param.name); });

// The backup's copy keeps the window busy, but a user switch hears why it
// must wait, and a close asks whether to stop the copy: the program then
// ends with no backup written and nothing more to say.
TEST_F(DuringACopy, ACloseDuringABackupAsksAndASwitchOfUserIsRefused) {
    struct Case {
        const char* name;
        int answer;
        bool stops;
    };
    for (const Case& c :
         {Case{"GoOn", platform::IDNO, false}, Case{"Stop", platform::IDYES, true}}) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        held.emplace();
        const QString dir = backupFolder(QString::fromLatin1(c.name));
        QStringList textsDuring;
        QTimer during;
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!held->holding()) return;
            during.stop();
            clickButton(main_->ChangeUserBtn);
            messages.answer(c.answer);
            main_->close();
            textsDuring = texts();
            if (!c.stops) held->release();
        });
        during.start();
        dialogs.answer(dir);
        clickButton(main_->RecExportBtn);
        EXPECT_EQ(textsDuring, (QStringList{kBackupRunning, kStopBackup}));
        EXPECT_FALSE(RunningCopy());
        if (c.stops) {
            EXPECT_TRUE(pumpUntil([this] { return messages.terminations == 1; }));
            EXPECT_EQ(texts(), textsDuring);
            EXPECT_FALSE(QFileInfo::exists(dir + "/record.bin"));
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(messages.terminations, 0);
            EXPECT_EQ(texts(), textsDuring + QStringList{kSucceeded});
            EXPECT_TRUE(QFileInfo::exists(dir + "/record.bin"));
        }
        held.reset();
    }
}

// The earlier backup's recordings are removed on the worker once the new
// backup is in place. A close then asks nothing (the new backup is whole),
// stops the removal and ends the program; the next backup removes the rest.
TEST_F(DuringACopy, ACloseWhileTheEarlierBackupIsRemovedEndsAtOnce) {
    const QString dir = backupFolder(QStringLiteral("twice"));
    dialogs.answer(dir);
    clickButton(main_->RecExportBtn);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "day1/c.spx", "c"));
    messages.boxes.clear();

    held.emplace(QStringLiteral("/record.old"));
    bool closed = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!held->holding()) return;
        during.stop();
        main_->close();
        closed = true;
    });
    during.start();
    messages.answer(platform::IDOK);
    dialogs.answer(dir);
    clickButton(main_->RecExportBtn);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(pumpUntil([this] { return messages.terminations == 1; }));
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 确定覆盖旧的备份文件吗 ？ ")});
    EXPECT_FALSE(RunningCopy());
    // The new backup is in place; what was left of the earlier one is not.
    for (const QString& file : kRecordings + QStringList{"day1/c.spx"})
        EXPECT_TRUE(QFileInfo::exists(dir + "/record/" + file)) << file.toStdString();
    const QStringList left =
        QDir(dir).entryList({".telcompanion-backup-*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(QFileInfo(dir + '/' + left.front() + "/record.old").isDir());
}

}  // namespace
