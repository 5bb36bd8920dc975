// A record restore that did not bring every recording is named at the next
// login as one to run again: one killed right after its rows were merged,
// and one whose copy met a full disk.
#include <sqlite3.h>

#include <memory>

#include "BackupFixture.h"
#include "platform/MessageService.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"

namespace {

const char* const kDataEnv = "TC_MARK_CHILD_DATA";
const char* const kBackupEnv = "TC_MARK_CHILD_BACKUP";
constexpr int kRecordings = 200;
const QString kRestoredUser = QStringLiteral("李四");

QString unfinishedText(const QString& backup) {
    return QStringLiteral(
               " 上次从备份导入数据没有完成 ， 录音文件没有全部恢复 ！ \n"
               "请再次从此备份导入数据 ： ") +
           QDir::toNativeSeparators(backup);
}

// The number of recordings stored in the database file; -1 while it cannot be read.
int storedRecordings(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM VoiceRecord", -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return count;
}

class RestoreMark : public BackupFixture {
protected:
    // A record backup of calls with a recording each, in dir; answers its file.
    QString backupOfRecordings(const QString& dir, int bytesEach) {
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 1; i <= kRecordings; ++i) {
            sql += QStringLiteral(
                       "INSERT INTO CallRecord VALUES (%1, 0, 1, '王', '%1', "
                       "'2024-01-01 10:00:00', 30, 1, 0);"
                       "INSERT INTO VoiceRecord VALUES (%1, %1, 'r/%1.spx', "
                       "'2024-01-01', 30, 0, '');")
                       .arg(i);
            putRecording(QStringLiteral("r/%1.spx").arg(i), QByteArray(bytesEach, 'a'));
        }
        seed(sql + QStringLiteral("COMMIT;"));
        main_->LoadRecordTree();
        const QString file = backUp(dir);
        EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份成功 ！ ")});
        messages.boxes.clear();
        return file;
    }
    // Outlives the window logged in on it.
    std::unique_ptr<FullDisk> disk_;
};

TEST_F(RestoreMark, ARestoreKilledRightAfterItsMergeIsNamedAtTheNextLogin) {
    const QString file = backupOfRecordings(outside(QStringLiteral("calls")), 64);
    const QString dataDir = ParamL->DataDir;
    main_.reset();

    ASSERT_TRUE(RunKilledChild("RestoreMarkChild.RunsForTheParent",
                               {{kDataEnv, dataDir}, {kBackupEnv, file}}))
        << "the restore ended before its merge";

    logIn(dataDir, kRestoredUser);
    ASSERT_EQ(userRows("SELECT count(*) FROM VoiceRecord"),
              QStringList{QString::number(kRecordings)})
        << "the kill came before the merge was committed";
    EXPECT_EQ(texts(), QStringList{unfinishedText(file)});
}

TEST_F(RestoreMark, ARestoreWhoseCopyMetAFullDiskIsNamedAtTheNextLogin) {
    const QString file = backupOfRecordings(outside(QStringLiteral("calls")), 16 * 1024);
    disk_ = std::make_unique<FullDisk>(FullDisk::Kind::SmallTmpfs);
    if (disk_->kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no tmpfs can be mounted here";
    main_.reset();
    logIn(disk_->path(), kRestoredUser);
    disk_->leaveRoom(256 * 1024);
    restore(file);
    disk_->makeRoom();
    ASSERT_EQ(userRows("SELECT count(*) FROM VoiceRecord"),
              QStringList{QString::number(kRecordings)})
        << "the merge itself met the full disk";
    ASSERT_LT(filesBelow(main_->RecordDir).size(), kRecordings) << "every recording was copied";

    messages.boxes.clear();
    main_.reset();
    logIn(disk_->path(), kRestoredUser);
    EXPECT_EQ(texts(), QStringList{unfinishedText(file)});
}

// Not a test of its own: the body of the child process above. It restores
// and kills itself as soon as the merged rows are in the database.
class RestoreMarkChild : public BackupFixture {};

TEST_F(RestoreMarkChild, RunsForTheParent) {
    const QString dataDir = qEnvironmentVariable(kDataEnv);
    if (dataDir.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    main_.reset();
    logIn(dataDir, kRestoredUser);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(main_->UserDbFile).constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    dialogs.answer(qEnvironmentVariable(kBackupEnv));
    {
        // The merge ends without a turn of the event loop.
        const KillWhen merged([db] { return storedRecordings(db) > 0; });
        main_->RecImportBtn->click();
    }
    sqlite3_close(db);
    FAIL() << "the restore ended before its merge was committed";
}

}  // namespace
