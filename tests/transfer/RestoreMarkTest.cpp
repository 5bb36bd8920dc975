// A record restore killed while it merges its rows is finished at the next
// login as far as the database says its rows went in, and named as one to
// run again where they did not; one that met a full disk changed nothing and
// is not named.
#include <gmock/gmock.h>
#include <unistd.h>

#include <memory>

#include "BackupFixture.h"
#include "platform/MessageService.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"

namespace {

const char* const kDataEnv = "TC_MARK_CHILD_DATA";
const char* const kBackupEnv = "TC_MARK_CHILD_BACKUP";
constexpr int kRecordings = 200;
constexpr int kManyRecordings = 3000;
const QString kRestoredUser = QStringLiteral("李四");

// Killed before its rows went in, a restore brought nothing.
QString notImportedText(const QString& backup) {
    return QStringLiteral(
               " 上次从备份导入数据没有完成 ， 没有导入任何数据 ！ \n"
               "请再次从此备份导入数据 ： ") +
           QDir::toNativeSeparators(backup);
}

class RestoreMark : public BackupFixture {
protected:
    // A record backup of calls with a recording each, in dir; answers its file.
    QString backupOfRecordings(const QString& dir, int bytesEach, int count = kRecordings) {
        seedCallsWithRecordings(
            count,
            QStringLiteral("INSERT INTO CallRecord VALUES (%1, 0, 1, '王', '%1', "
                           "'2024-01-01 10:00:00', 30, 1, 0);"
                           "INSERT INTO VoiceRecord VALUES (%1, %1, 'r/%1.spx', '2024-01-01', 30, "
                           "0, '');"),
            [bytesEach](int) { return QByteArray(bytesEach, 'a'); });
        main_->LoadRecordTree();
        const QString file = backUp(dir);
        EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份成功 ！ ")});
        messages.boxes.clear();
        return file;
    }
    // Outlives the window logged in on it.
    std::unique_ptr<FullDisk> disk_;
};

// The child kills itself once the merge has written its first row.
TEST_F(RestoreMark, ARestoreKilledWhileItMergesIsToldAsItsRowsWentAtTheNextLogin) {
    // Enough rows that the merge outlasts the watching thread's turn.
    const QString file = backupOfRecordings(outside(QStringLiteral("calls")), 64, kManyRecordings);
    const QString dataDir = ParamL->DataDir;
    main_.reset();

    ASSERT_TRUE(RunKilledChild("RestoreMarkChild.RunsForTheParent",
                               {{kDataEnv, dataDir}, {kBackupEnv, file}}))
        << "the restore ended before its merge";

    logIn(dataDir, kRestoredUser);
    // The merge is kept whole or not at all, and the login tells which: with
    // the rows in, their recordings move in and nothing is told.
    const QStringList rows = userRows("SELECT count(*) FROM VoiceRecord");
    ASSERT_THAT(rows,
                ::testing::AnyOf(QStringList{"0"}, QStringList{QString::number(kManyRecordings)}));
    if (rows == QStringList{"0"}) {
        EXPECT_EQ(filesBelow(main_->RecordDir), QStringList{});
        EXPECT_EQ(texts(), QStringList{notImportedText(file)});
    } else {
        EXPECT_EQ(filesBelow(main_->RecordDir).size(), kManyRecordings);
        EXPECT_EQ(texts(), QStringList{});
    }
}

// A restore that meets a full disk changes nothing: no rows without their
// recordings, so nothing is left to name at the next login.
TEST_F(RestoreMark, ARestoreThatMetAFullDiskIsTakenBackAndNotNamedAtTheNextLogin) {
    const QString file = backupOfRecordings(outside(QStringLiteral("calls")), 16 * 1024);
    disk_ = std::make_unique<FullDisk>(FullDisk::Kind::SmallTmpfs);
    if (disk_->kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no tmpfs can be mounted here";
    main_.reset();
    logIn(disk_->path(), kRestoredUser);
    disk_->leaveRoom(256 * 1024);
    restore(file);
    disk_->makeRoom();
    EXPECT_EQ(userRows("SELECT count(*) FROM VoiceRecord"), QStringList{"0"});
    EXPECT_TRUE(filesBelow(main_->RecordDir).isEmpty());

    messages.boxes.clear();
    main_.reset();
    logIn(disk_->path(), kRestoredUser);
    EXPECT_EQ(texts(), QStringList{});
}

// Not a test of its own: the body of the child process above. It restores
// and kills itself as soon as the merge writes into the user database.
class RestoreMarkChild : public BackupFixture {};

TEST_F(RestoreMarkChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kDataEnv);
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    main_.reset();
    logIn(dataDir, kRestoredUser);
    const QByteArray journal = QFile::encodeName(main_->UserDbFile + "-journal");
    dialogs.answer(qEnvironmentVariable(kBackupEnv));
    {
        // The merge runs without a turn of the event loop, once every
        // recording is written.
        const KillWhen merging([&] { return ::access(journal.constData(), F_OK) == 0; });
        main_->RecImportBtn->click();
        pumpUntil([this] { return main_->RestoreCopiesRunning == 0; }, 300000);
    }
    FAIL() << "the restore ended before its merge";
}

}  // namespace
