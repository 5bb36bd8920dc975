// Backups and restores killed part way: a child process runs the job through
// the real main window and kills itself with SIGKILL at a chosen step; the
// next backup, restore or login then finds what it left.
#include <QDirIterator>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <csignal>

#include "BackupFixture.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "support/KilledChild.h"

namespace {

const char* const kJobEnv = "TC_KILLED_JOB";
const char* const kDataEnv = "TC_KILLED_DATA";
const char* const kUserEnv = "TC_KILLED_USER";
const char* const kTargetEnv = "TC_KILLED_TARGET";
const char* const kWatchEnv = "TC_KILLED_WATCH";
const char* const kPatternEnv = "TC_KILLED_PATTERN";

const QString kSucceeded = QStringLiteral(" 备份成功 ！ ");
const QString kCalls =
    QStringLiteral("SELECT CRec_Id, CRec_Phone FROM CallRecord ORDER BY CRec_Id");
const QString kVoices =
    QStringLiteral("SELECT VRec_RecFile, VRec_Note FROM VoiceRecord ORDER BY VRec_RecFile");
constexpr int kRecordings = 600;

// Files below folder whose path relative to it matches pattern.
int filesMatching(const QString& folder, const QRegularExpression& pattern) {
    int found = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found += pattern.match(QDir(folder).relativeFilePath(it.next())).hasMatch();
    return found;
}

// The job: "backup" (record backup into target), "restore" (record restore
// of target), "cards" (card restore of target). The child kills itself once
// a file below watch matches pattern.
struct KilledJob {
    QString job, dataDir, user, target, watch, pattern;
};

// Runs this test program again as the child that runs the job; answers
// whether the child died of its own SIGKILL.
bool runKilled(const KilledJob& job) {
    return RunKilledChild("KilledJobChild.RunsForTheParent", {{kJobEnv, job.job},
                                                              {kDataEnv, job.dataDir},
                                                              {kUserEnv, job.user},
                                                              {kTargetEnv, job.target},
                                                              {kWatchEnv, job.watch},
                                                              {kPatternEnv, job.pattern}});
}

class KilledJobs : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        seedCallsWithRecordings(
            kRecordings,
            QStringLiteral("INSERT INTO CallRecord VALUES (%1, 0, 1, '王', '%1', "
                           "'2024-01-01 10:00:00', 30, 0, 0);"
                           "INSERT INTO VoiceRecord VALUES (%1, %1, 'r/%1.spx', "
                           "'2024-01-01', 30, 0, '备注%1');"),
            [](int i) { return QByteArray(8192, char('a' + i % 26)); });
        main_->LoadRecordTree();
    }
    QStringList records() const { return userRows(kCalls) + userRows(kVoices); }
    KilledJob job(const QString& name, const QString& target, const QString& watch,
                  const QString& pattern) const {
        return {name, ParamL->DataDir, ParamL->GetUserName(), target, watch, pattern};
    }
};

TEST_F(KilledJobs, ABackupKilledMidCopyLeavesAFolderTheNextBackupThereRemoves) {
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QStringList earlier = filesBelow(dir);
    // Hidden folders of other names are not the backup's to remove.
    for (const char* other : {".backup-keep-me", ".backup-abc", ".backups-abcdef"})
        ASSERT_TRUE(QDir().mkpath(dir + '/' + other + "/x"));

    ASSERT_TRUE(runKilled(job("backup", dir, dir, "^\\.backup-[A-Za-z0-9]{6}/record/")));
    const QStringList left = entries(dir).filter(QRegularExpression("^\\.backup-[A-Za-z0-9]{6}$"));
    ASSERT_EQ(left.size(), 1) << "the kill came after the copy";
    // The earlier backup stayed whole.
    QStringList kept = filesBelow(dir);
    kept.removeIf([](const QString& f) { return f.startsWith(".backup-"); });
    EXPECT_EQ(kept, earlier);

    putRecording("new.spx", "new");
    messages.boxes.clear();
    messages.answer(platform::IDOK);
    backUp(dir);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kSucceeded}));
    EXPECT_EQ(entries(dir), (QStringList{".backup-abc", ".backup-keep-me", ".backups-abcdef",
                                         "record", "record.bin"}));
    EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));
}

TEST_F(KilledJobs, ARestoreKilledMidCopyIsToldAtTheNextLoginAndRunsAgainWhole) {
    const QString dir = outside(QStringLiteral("calls"));
    const QString file = backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QStringList before = records();
    const QStringList recordings = filesBelow(main_->RecordDir);
    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    const QString recordDir = main_->RecordDir;

    ASSERT_TRUE(runKilled(job("restore", file, recordDir, ".")));
    const int copied = filesMatching(recordDir, QRegularExpression("\\.spx$"));
    EXPECT_LT(copied, kRecordings) << "the kill came after the copy";

    messages.boxes.clear();
    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 上次从备份导入数据没有完成 ， 录音文件没有全部"
                                                  "恢复 ！ \n请再次从此备份导入数据 ： ") +
                                   QDir::toNativeSeparators(file)});

    // Run again, it brings every recording once and no record twice.
    messages.boxes.clear();
    restore(file);
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(records(), before);
    EXPECT_EQ(filesBelow(main_->RecordDir), recordings);
    // Told once: a whole restore leaves nothing to tell.
    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    EXPECT_EQ(texts(), QStringList{});
}

TEST_F(KilledJobs, ACardRestoreKilledLeavesItsCopyThatTheNextLoginRemoves) {
    const QString file = templateChangedBy(
        folder.path(), "k5100.bin",
        "INSERT INTO GrpCard VALUES (1, 0, '客户', 1, 0);"
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (1, 1, '王小明');");
    const QString copy =
        platform::JoinPath(main_->UserDir, QString::fromLatin1(platform::kReceivedDbName));

    ASSERT_TRUE(runKilled(job("cards", file, main_->UserDir, "^Rec\\.bin$")));
    ASSERT_TRUE(QFileInfo::exists(copy)) << "the kill came before the copy";

    main_.reset();
    logIn(QString());
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The killed restore kept none of its rows.
    EXPECT_EQ(userRows("SELECT count(*) FROM BusinessCard"), QStringList{"0"});
}

// Not a test of its own: the body of the child processes above.
class KilledJobChild : public BackupFixture {};

TEST_F(KilledJobChild, RunsForTheParent) {
    const QString job = qEnvironmentVariable(kJobEnv);
    if (job.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill tests";
    main_.reset();
    logIn(qEnvironmentVariable(kDataEnv), qEnvironmentVariable(kUserEnv));
    const QString watch = qEnvironmentVariable(kWatchEnv);
    const QRegularExpression pattern(qEnvironmentVariable(kPatternEnv));
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (filesMatching(watch, pattern) > 0) std::raise(SIGKILL);
    });
    killer.start();
    messages.answer(platform::IDOK);
    dialogs.answer(qEnvironmentVariable(kTargetEnv));
    if (job == "backup") main_->RecExportBtn->click();
    if (job == "restore") {
        main_->RecImportBtn->click();
        pumpUntil([this] { return main_->RestoreCopiesRunning == 0; });
    }
    if (job == "cards") main_->ImportBtn->click();
    FAIL() << "the job ended before the chosen step";
}

}  // namespace
