// Backups and restores killed part way: a child process runs the job through
// the real main window and kills itself with SIGKILL at a chosen step; the
// next backup, restore or login then finds what it left.
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <cstring>
#include <optional>

#include "BackupFixture.h"
#include "platform/DbAccess.h"
#include "platform/FolderWalk.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "support/FolderListing.h"
#include "support/KilledChild.h"
#include "transfer/BackupSteps.h"

namespace {

const char* const kJobEnv = "TC_KILLED_JOB";
const char* const kDataEnv = "TC_KILLED_DATA";
const char* const kUserEnv = "TC_KILLED_USER";
const char* const kTargetEnv = "TC_KILLED_TARGET";
const char* const kWatchEnv = "TC_KILLED_WATCH";
const char* const kPatternEnv = "TC_KILLED_PATTERN";
const char* const kWalkEnv = "TC_KILLED_WALK";
const char* const kEntryTextEnv = "TC_KILLED_ENTRY_TEXT";
const char* const kCommitEnv = "TC_KILLED_COMMIT";

const QString kSucceeded = QStringLiteral(" 备份成功 ！ ");
const QString kCalls =
    QStringLiteral("SELECT CRec_Id, CRec_Phone FROM CallRecord ORDER BY CRec_Id");
const QString kVoices =
    QStringLiteral("SELECT VRec_RecFile, VRec_Note FROM VoiceRecord ORDER BY VRec_RecFile");
constexpr int kRecordings = 600;

// The staging folders of backups in a backup folder.
QStringList stagingFolders(const QString& dir) {
    return entries(dir).filter(QRegularExpression("^\\.telcompanion-backup-"));
}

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
// The job "stage" makes a staging folder in target and waits to be killed.
// With walk set, the child kills itself as a worker reads a folder whose
// path holds it.
// With entryText set, the child kills itself once an entry of unfinished
// work in the user's folder holds that text.
// With commit "before" or "after", the child kills itself at the first
// commit of the user's database once the restore's entry says its rows go
// in: just before the commit runs, or just after it is done.
struct KilledJob {
    QString job, dataDir, user, target, watch, pattern, walk, entryText, commit;
};

// Starts this test program again as the child that runs the job, under
// `wrapper` (a program and its arguments) when given.
void startChild(QProcess& child, const KilledJob& job, const QStringList& wrapper = {}) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(kJobEnv, job.job);
    env.insert(kDataEnv, job.dataDir);
    env.insert(kUserEnv, job.user);
    env.insert(kTargetEnv, job.target);
    env.insert(kWatchEnv, job.watch);
    env.insert(kPatternEnv, job.pattern);
    env.insert(kWalkEnv, job.walk);
    env.insert(kEntryTextEnv, job.entryText);
    env.insert(kCommitEnv, job.commit);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList arguments = {QCoreApplication::applicationFilePath(),
                                   "--gtest_filter=KilledJobChild.RunsForTheParent"};
    child.start(wrapper.isEmpty() ? arguments.front() : wrapper.front(),
                wrapper.isEmpty() ? arguments.mid(1) : wrapper.mid(1) + arguments);
}

// Runs the child; answers whether it died of its own SIGKILL.
bool runKilled(const KilledJob& job) {
    QProcess child;
    startChild(child, job);
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    return child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL;
}

// Runs the child under strace, which kills it as it first makes one of the
// system calls on path; answers whether it died of that.
bool runKilledAtCall(const QString& strace, const KilledJob& job, const QString& path,
                     const QString& calls, int when = 1) {
    QProcess child;
    startChild(child, job,
               {strace, "-f", "-qq", "-o", "/dev/null", "-P", path, "-e", "trace=" + calls, "-e",
                "inject=" + calls + ":signal=KILL:when=" + QString::number(when)});
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::CrashExit;
}

// The new call and recording a second backup into dir brings; that backup
// is killed between the moves of its switch (at the system call that would
// move the earlier "record.bin" aside, the new recording folder already in).
struct KilledSwitch {
    QStringList records, files;
};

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
        return {name,      ParamL->DataDir, ParamL->GetUserName(),
                target,    watch,           pattern,
                QString(), QString(),       QString()};
    }
    // Backs up into dir, then kills a second backup there between the moves
    // of its switch; *killed names what that backup brings.
    void killInsideSwitch(const QString& dir, KilledSwitch* killed) {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()) GTEST_SKIP() << "needs strace to kill at a system call";
        backUp(dir);
        ASSERT_EQ(texts(), QStringList{kSucceeded});
        seed(
            QStringLiteral("INSERT INTO CallRecord VALUES (601, 0, 1, '新', '601', "
                           "'2024-02-01 10:00:00', 30, 0, 0);"
                           "INSERT INTO VoiceRecord VALUES (601, 601, 'new.spx', "
                           "'2024-02-01', 30, 0, '新的');"));
        putRecording("new.spx", "new");
        killed->records = records();
        killed->files = filesBelow(main_->RecordDir);
        ASSERT_TRUE(runKilledAtCall(strace, job("backup", dir, dir, "(?!)"), dir + "/record.bin",
                                    "rename,renameat,renameat2"));
        ASSERT_TRUE(QFileInfo::exists(dir + "/record/new.spx")) << "the kill missed the move";
        ASSERT_EQ(stagingFolders(dir).size(), 1);
        messages.boxes.clear();
    }
    // A staging folder that a child made in dir and left as it was killed;
    // its name.
    QString leftStaging(const QString& dir) const {
        const QStringList before = entries(dir);
        QProcess child;
        startChild(child, job("stage", dir, dir, "(?!)"));
        QString made;
        EXPECT_TRUE(pumpUntil([&] {
            const QStringList now = stagingFolders(dir);
            for (const QString& name : now)
                if (!before.contains(name)) made = name;
            return !made.isEmpty();
        }));
        child.kill();
        EXPECT_TRUE(child.waitForFinished());
        return made;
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

    ASSERT_TRUE(
        runKilled(job("backup", dir, dir, "^\\.telcompanion-backup-[A-Za-z0-9]{6}/record/")));
    const QStringList left =
        entries(dir).filter(QRegularExpression("^\\.telcompanion-backup-[A-Za-z0-9]{6}$"));
    ASSERT_EQ(left.size(), 1) << "the kill came after the copy";
    // The earlier backup stayed whole.
    QStringList kept = filesBelow(dir);
    kept.removeIf([](const QString& f) { return f.startsWith(".telcompanion-"); });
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

// A restore killed while it writes the recordings has merged no row: the
// next login removes what it wrote and tells that nothing came in.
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
    logInThroughWindow(QStringLiteral("李四"));
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral(" 上次从备份导入数据没有完成 ， 没有导入任何数据 ！ "
                                         "\n请再次从此备份导入数据 ： ") +
                          QDir::toNativeSeparators(file)});
    EXPECT_EQ(records(), QStringList{});
    EXPECT_EQ(filesIn(main_->UserDir).filter(QRegularExpression("record/")), QStringList{});

    // Run again, it brings every recording once and no record twice.
    messages.boxes.clear();
    restore(file);
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(records(), before);
    EXPECT_EQ(filesBelow(main_->RecordDir), recordings);
    // Told once: a whole restore leaves nothing to tell.
    logInThroughWindow(QStringLiteral("李四"));
    EXPECT_EQ(texts(), QStringList{});
}

// A restore killed as its files move in, its rows in: the next login moves
// the rest in and tells nothing, every recording being in.
TEST_F(KilledJobs, ARestoreKilledAsItsFilesMoveInIsFinishedByTheNextLogin) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) GTEST_SKIP() << "needs strace to kill at a system call";
    const QString dir = outside(QStringLiteral("calls"));
    const QString file = backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QStringList before = records();
    const QStringList recordings = filesBelow(main_->RecordDir);
    main_.reset();
    logIn(QString(), QStringLiteral("王五"));
    const QString recordDir = QFileInfo(main_->RecordDir).canonicalFilePath();
    // The moves are made in the folder's descriptor: the 300th move into it
    // is killed.
    ASSERT_TRUE(runKilledAtCall(strace, job("restore", file, recordDir, "(?!)"), recordDir + "/r",
                                "rename,renameat,renameat2,link,linkat", 300));
    const int moved = filesMatching(recordDir, QRegularExpression("\\.spx$"));
    ASSERT_GT(moved, 0) << "the kill came before the moves";
    ASSERT_LT(moved, kRecordings) << "the kill came after the moves";
    EXPECT_EQ(records(), before) << "the rows went in before the files";

    messages.boxes.clear();
    logInThroughWindow(QStringLiteral("王五"));
    EXPECT_EQ(texts(), QStringList{}) << "every recording is in";
    EXPECT_EQ(records(), before);
    EXPECT_EQ(filesBelow(main_->RecordDir), recordings);
    EXPECT_EQ(filesIn(main_->UserDir).filter(QRegularExpression("\\.new$")), QStringList{});
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
}

// A restore killed as its rows go in, with every recording written: the
// next login asks the database whether they went in. Where they did, it
// moves the recordings in and has nothing to tell; where they did not, the
// recordings go and the user is told to restore again, which brings all.
// The same where the user's record folder is a link to another disk.
struct KilledCommit {
    const char* name;
    bool committed;   // killed just after the commit, not just before it
    bool linkRecord;  // the user's record folder is a link elsewhere
};
void PrintTo(const KilledCommit& c, std::ostream* out) {
    *out << c.name;
}

class KilledCommits : public KilledJobs, public ::testing::WithParamInterface<KilledCommit> {};

TEST_P(KilledCommits, AreFinishedAsTheDatabaseSays) {
    const KilledCommit& c = GetParam();
    const QString dir = outside(QStringLiteral("calls"));
    const QString file = backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QStringList before = records();
    const QStringList recordings = filesBelow(main_->RecordDir);
    const QString user = QStringLiteral("李四");
    const QString elsewhere = folder.file(QStringLiteral("elsewhere/record"));
    if (c.linkRecord) {
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const QString userDir = ParamL->DataDir + '/' + user;
        ASSERT_TRUE(QDir().mkpath(userDir));
        ASSERT_TRUE(QFile::link(elsewhere, userDir + "/record"));
    }
    main_.reset();
    logIn(QString(), user);
    KilledJob killed = job("restore", file, main_->RecordDir, "(?!)");
    killed.commit = c.committed ? QStringLiteral("after") : QStringLiteral("before");
    ASSERT_TRUE(runKilled(killed));
    EXPECT_EQ(filesMatching(main_->RecordDir, QRegularExpression("\\.spx$")), 0);
    EXPECT_EQ(filesMatching(main_->RecordDir, QRegularExpression("\\.new$")), kRecordings);

    messages.boxes.clear();
    logInThroughWindow(user);
    if (c.committed) {
        EXPECT_EQ(texts(), QStringList{});
        EXPECT_EQ(records(), before);
        EXPECT_EQ(filesBelow(main_->RecordDir), recordings);
    } else {
        EXPECT_EQ(texts(), QStringList{QStringLiteral(" 上次从备份导入数据没有完成 ， 没有导入任何"
                                                      "数据 ！ \n请再次从此备份导入数据 ： ") +
                                       QDir::toNativeSeparators(file)});
        EXPECT_EQ(records(), QStringList{});
        EXPECT_EQ(filesBelow(main_->RecordDir), QStringList{});
        messages.boxes.clear();
        restore(file);
        EXPECT_EQ(texts(), QStringList{});
        EXPECT_EQ(records(), before);
        EXPECT_EQ(filesBelow(main_->RecordDir), recordings);
    }
    EXPECT_EQ(filesIn(main_->UserDir).filter(QRegularExpression("\\.new$")), QStringList{});
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
    if (c.linkRecord) {
        EXPECT_TRUE(QFileInfo(main_->UserDir + "record").isSymLink());
        EXPECT_EQ(filesBelow(elsewhere), recordings);
    }
}

INSTANTIATE_TEST_SUITE_P(KilledJobs, KilledCommits,
                         ::testing::Values(KilledCommit{"AfterTheCommit", true, false},
                                           KilledCommit{"AfterTheCommitIntoALink", true, true},
                                           KilledCommit{"BeforeTheCommit", false, false},
                                           KilledCommit{"BeforeTheCommitIntoALink", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KilledJobs, ACardRestoreKilledLeavesItsCopyThatTheNextLoginRemoves) {
    const QString file = templateChangedBy(
        folder.path(), "k5100.bin",
        "INSERT INTO GrpCard VALUES (1, 0, '客户', 1, 0);"
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (1, 1, '王小明');");
    const QRegularExpression copyName("^\\.telcompanion-cards\\.bin\\.[0-9a-f]{8}\\.new$");

    ASSERT_TRUE(runKilled(job("cards", file, main_->UserDir, copyName.pattern())));
    const QStringList copies = entries(main_->UserDir).filter(copyName);
    ASSERT_EQ(copies.size(), 1) << "the kill came before the copy";
    const QString copy = main_->UserDir + copies.front();

    main_.reset();
    logIn(QString());
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The killed restore kept none of its rows.
    EXPECT_EQ(userRows("SELECT count(*) FROM BusinessCard"), QStringList{"0"});
}

// The program removes only staging folders it made, of a process that has
// ended: not a user's hidden folder of a like name, not the staging folder
// of a backup another process is making there.
TEST_F(KilledJobs, ABackupRemovesOnlyStagingFoldersOfEndedProcesses) {
    const QString dir = outside(QStringLiteral("calls"));
    ASSERT_TRUE(QDir().mkpath(dir + "/.backup-photos"));
    ASSERT_TRUE(writeFileBytes(dir + "/.backup-photos/holiday.jpg", "jpeg"));
    QProcess other;
    startChild(other, job("stage", dir, dir, "(?!)"));
    ASSERT_TRUE(pumpUntil([&] { return stagingFolders(dir).size() == 1; }));
    const QString live = stagingFolders(dir).front();
    // The journal's entry that makes it the program's.
    const QStringList liveEntry = workEntries(dir);
    ASSERT_EQ(liveEntry.size(), 1);

    // No record backup is there yet: nothing is asked.
    backUp(dir);
    EXPECT_EQ(texts(), QStringList{kSucceeded});
    QStringList expected{".backup-photos", live, liveEntry.front(), "record", "record.bin"};
    // The folder lists its names without regard to case, as entries() does.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(entries(dir), expected);
    EXPECT_EQ(filesBelow(dir + "/.backup-photos"), QStringList{"holiday.jpg=jpeg"});
    EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));

    // Once its process is gone, its staging folder is a leftover.
    other.kill();
    ASSERT_TRUE(other.waitForFinished());
    messages.boxes.clear();
    messages.answer(platform::IDOK);
    backUp(dir);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kSucceeded}));
    EXPECT_EQ(entries(dir), (QStringList{".backup-photos", "record", "record.bin"}));
    EXPECT_EQ(filesBelow(dir + "/.backup-photos"), QStringList{"holiday.jpg=jpeg"});
}

// A backup killed as it removes the earlier one it replaced leaves the new
// backup whole, and the rest of the earlier one goes at the next backup.
TEST_F(KilledJobs, ABackupKilledAsTheEarlierGoesLeavesTheNewWhole) {
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    putRecording("new.spx", "new");
    KilledJob killed = job("backup", dir, dir, "(?!)");
    killed.walk = QStringLiteral("/record.old");
    ASSERT_TRUE(runKilled(killed));
    QStringList left = stagingFolders(dir);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(QFileInfo(dir + '/' + left.front() + "/record.old").isDir());
    EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));

    messages.boxes.clear();
    messages.answer(platform::IDOK);
    backUp(dir);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kSucceeded}));
    EXPECT_EQ(entries(dir), (QStringList{"record", "record.bin"}));
}

// Killed between its moves, a backup is carried to its end before the
// backup folder is restored: the restore brings the new backup's records
// and recordings, and no staging folder is left.
TEST_F(KilledJobs, ABackupKilledBetweenItsMovesIsFinishedBeforeItsRestore) {
    const QString dir = outside(QStringLiteral("calls"));
    KilledSwitch killed;
    killInsideSwitch(dir, &killed);
    if (IsSkipped() || HasFatalFailure()) return;

    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    messages.boxes.clear();
    restore(dir + "/record.bin");
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(entries(dir), (QStringList{"record", "record.bin"}));
    EXPECT_EQ(filesBelow(dir + "/record"), killed.files);
    EXPECT_EQ(records(), killed.records);
    EXPECT_EQ(filesBelow(main_->RecordDir), killed.files);
}

// The user's next login carries the switch to its end too, so the folder is
// never left mixed (new recordings beside an earlier "record.bin") until the
// next backup or restore there; another user's login leaves it alone.
TEST_F(KilledJobs, ABackupKilledBetweenItsMovesIsFinishedAtItsUsersNextLogin) {
    const QString dir = outside(QStringLiteral("calls"));
    KilledSwitch killed;
    killInsideSwitch(dir, &killed);
    if (IsSkipped() || HasFatalFailure()) return;
    const QStringList mixed = filesBelow(dir);
    const QString newCall = QStringLiteral("SELECT count(*) FROM CallRecord WHERE CRec_Id = 601");
    ASSERT_EQ(sqliteRows(dir + "/record.bin", newCall), QStringList{"0"});

    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    EXPECT_EQ(filesBelow(dir), mixed);

    main_.reset();
    logIn(QString());
    EXPECT_EQ(texts(), QStringList{});
    EXPECT_EQ(filesBelow(dir + "/record"), killed.files);
    EXPECT_EQ(sqliteRows(dir + "/record.bin", newCall), QStringList{"1"});
}

// The entry that makes a staging folder the program's reaches the disk
// before the folder is made, and the folder's name in the backup folder
// after it: a power cut leaves no staging folder that no synced entry names.
TEST_F(KilledJobs, AStagingFolderIsWrittenDownAndSyncedAsItIsMade) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) GTEST_SKIP() << "needs strace to see the syncs";
    const QString dir = outside(QStringLiteral("calls"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString trace = folder.file(QStringLiteral("syncs.txt"));
    QProcess child;
    startChild(
        child, job("stage", dir, dir, "(?!)"),
        {strace, "-f", "-qq", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,mkdir,mkdirat"});
    ASSERT_TRUE(pumpUntil([&] { return !stagingFolders(dir).isEmpty(); }));
    const QString staging = dir + '/' + stagingFolders(dir).front();
    // Syncs in the child's order: the entry, the folder made, the folder's name.
    const auto first = [&](const QString& pattern, qsizetype from = 0) {
        const QStringList lines = QString::fromUtf8(readFileBytes(trace)).split('\n');
        const QRegularExpression expression(pattern);
        for (qsizetype i = from; i < lines.size(); ++i)
            if (expression.match(lines[i]).hasMatch()) return i;
        return qsizetype(-1);
    };
    const QString inDir = "f(data)?sync\\(\\d+<" + QRegularExpression::escape(dir);
    const auto made = [&] {
        return first("mkdir(at)?\\(.*" + QRegularExpression::escape(staging) + "\"");
    };
    const auto nameSynced = [&] { return made() < 0 ? -1 : first(inDir + ">\\)", made()); };
    EXPECT_TRUE(pumpUntil([&] { return nameSynced() >= 0; }));
    // The traced child is named in its entry; strace goes with it.
    const QStringList marks = workEntries(dir);
    ASSERT_EQ(marks.size(), 1);
    const auto pid = QRegularExpression("\\npid=(\\d+)\\n")
                         .match(QString::fromUtf8(readFileBytes(dir + '/' + marks.front())))
                         .captured(1)
                         .toInt();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_GE(made(), 0) << readFileBytes(trace).constData();
    const qsizetype entrySynced = first(inDir + "/[^>]*telcompanion-work");
    EXPECT_GE(entrySynced, 0);
    EXPECT_LT(entrySynced, made());
    EXPECT_GT(nameSynced(), made());
}

// The entry that makes a killed backup's staging folder the program's,
// copied into a user's own hidden folder, alone or with the whole staging
// folder, makes nothing there the program's: neither the next backup into that folder nor the
// restore of any ".bin" beside it removes the user's files. The staging folder itself still goes.
struct ForeignMark {
    const char* name;
    const char* folder;  // the user's folder, beside the staging folder
    bool wholeCopy;      // every file of the staging folder copied, or the mark alone
    bool restore;        // a restore of another ".bin" there, or a backup
};
void PrintTo(const ForeignMark& mark, std::ostream* out) {
    *out << mark.name;
}

class ForeignMarks : public KilledJobs, public ::testing::WithParamInterface<ForeignMark> {};

TEST_P(ForeignMarks, MakeNoUserFolderDeletable) {
    const ForeignMark& mark = GetParam();
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QString staging = leftStaging(dir);
    ASSERT_FALSE(staging.isEmpty());
    const QString user = dir + '/' + mark.folder;
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(writeFileBytes(user + "/thesis.doc", "my thesis"));
    // The journal's entry that makes the staging folder the program's, and
    // with a whole copy every file of the folder too.
    const QStringList marks = workEntries(dir);
    ASSERT_EQ(marks.size(), 1);
    QStringList copied = marks;
    if (mark.wholeCopy) copied += entries(dir + '/' + staging);
    for (const QString& name : copied) {
        const QString from = (marks.contains(name) ? dir : dir + '/' + staging) + '/' + name;
        ASSERT_TRUE(QFile::copy(from, user + '/' + name));
    }
    const QStringList userFiles = filesBelow(user);

    messages.boxes.clear();
    messages.answer(platform::IDOK);
    if (mark.restore)
        restore(fileWithBytes(dir, "photos.bin", "not a backup"));
    else
        backUp(dir);
    EXPECT_EQ(filesBelow(user), userFiles);
    EXPECT_FALSE(QFileInfo::exists(dir + '/' + staging)) << "a real leftover stays";
}

INSTANTIATE_TEST_SUITE_P(
    KilledJobs, ForeignMarks,
    ::testing::Values(ForeignMark{"MarkInPhotosThenBackup", ".backup-photos", false, false},
                      ForeignMark{"MarkInPhotosThenRestore", ".backup-photos", false, true},
                      ForeignMark{"WholeCopyThenBackup", ".backup-mine01", true, false},
                      ForeignMark{"WholeCopyThenRestore", ".backup-mine01", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A switch left by a killed backup may name only a backup's own entries
// and its staging folder: a hand-made one naming a user's file in the
// backup folder, or a user's folder as its staging folder, is none of the
// program's, and neither drops nor replaces the user's files.
struct ForeignPlan {
    const char* name;
    const char* staging;  // null: the killed backup's own staging folder
    const char* in;       // names that go in, joined by '/'
    const char* aside;    // names that only go aside
};
void PrintTo(const ForeignPlan& plan, std::ostream* out) {
    *out << plan.name;
}

class ForeignPlans : public KilledJobs, public ::testing::WithParamInterface<ForeignPlan> {};

TEST_P(ForeignPlans, TouchNoUserFile) {
    const ForeignPlan& plan = GetParam();
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    ASSERT_TRUE(writeFileBytes(dir + "/userfile.doc", "mine"));
    ASSERT_TRUE(writeFileBytes(dir + "/notes.txt", "my notes"));
    ASSERT_TRUE(QDir().mkpath(dir + "/.backup-photos"));
    ASSERT_TRUE(writeFileBytes(dir + "/.backup-photos/record.bin", "my photos"));
    const QString staging = leftStaging(dir);
    ASSERT_TRUE(writeFileBytes(dir + '/' + staging + "/notes.txt", "staged"));
    // The switch is forged from the killed backup's own entry: the same
    // folder, the same ended process.
    const QStringList marks = workEntries(dir);
    ASSERT_EQ(marks.size(), 1);
    QByteArray entry = readFileBytes(dir + '/' + marks.front());
    ASSERT_TRUE(entry.contains("kind=staging\n"));
    entry.replace("kind=staging\n", "kind=backup switch\n");
    entry.replace(QByteArray("path=") + staging.toUtf8() + '\n', "");
    entry += QByteArray("value.staging=") +
             (plan.staging ? QByteArray(plan.staging) : staging.toUtf8()) +
             "\nvalue.in=" + plan.in + "\nvalue.aside=" + plan.aside + '\n';
    const QString forged = dir + "/.telcompanion-work.f0f0f0f0";
    ASSERT_TRUE(writeFileBytes(forged, entry));
    const QStringList userFiles = filesBelow(dir + "/.backup-photos");

    messages.boxes.clear();
    messages.answer(platform::IDOK);
    backUp(dir);
    // The forged switch is refused whole, kept, and told once.
    const QStringList told = texts();
    ASSERT_EQ(told.size(), 3) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith(
        QStringLiteral(" 未完成的工作记录列出了不是它所做的文件 ， 没有处理 ， 记录保留 ！ ")))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(forged))) << told[0].toStdString();
    EXPECT_EQ(told.mid(1),
              (QStringList{QStringLiteral(" 确定覆盖旧的备份文件吗 ？ "), kSucceeded}));
    EXPECT_TRUE(QFileInfo::exists(forged));
    EXPECT_EQ(readFileBytes(dir + "/userfile.doc"), "mine");
    EXPECT_EQ(readFileBytes(dir + "/notes.txt"), "my notes");
    EXPECT_EQ(filesBelow(dir + "/.backup-photos"), userFiles);
    EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));
}

INSTANTIATE_TEST_SUITE_P(
    KilledJobs, ForeignPlans,
    ::testing::Values(ForeignPlan{"DropsAUserFile", nullptr, "", "userfile.doc"},
                      ForeignPlan{"ReplacesAUserFile", nullptr, "notes.txt", ""},
                      ForeignPlan{"AmongTheBackupsOwn", nullptr, "record.bin/notes.txt",
                                  "userfile.doc"},
                      ForeignPlan{"StagesInAUsersFolder", ".backup-photos", "record.bin", ""},
                      ForeignPlan{"StagesOutside", "..", "record.bin", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What a killed backup left is removed on a worker while the window takes
// its turns: the walk of the left folder waits for a turn of the window,
// which it would never see were it run on the window thread.
class LeftStagingRemovals;
struct LeftStagingRemoval {
    const char* name;
    std::function<void(LeftStagingRemovals& test, const QString& dir)> command;
};
void PrintTo(const LeftStagingRemoval& removal, std::ostream* out) {
    *out << removal.name;
}

class LeftStagingRemovals : public KilledJobs,
                            public ::testing::WithParamInterface<LeftStagingRemoval> {
public:
    using KilledJobs::backUp;
    using KilledJobs::dialogs;
    using KilledJobs::main_;
    using KilledJobs::messages;
    using KilledJobs::restore;
    using KilledJobs::seed;
};

TEST_P(LeftStagingRemovals, RunOffTheWindowThreadWhileTheWindowTakesTurns) {
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QString staging = dir + '/' + leftStaging(dir);
    // A whole earlier backup moved aside, as a kill may leave it.
    ASSERT_TRUE(QDir().mkpath(staging + "/record.old/r"));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(writeFileBytes(staging + QStringLiteral("/record.old/r/%1.spx").arg(i), "old"));

    std::atomic<int> turns{0};
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start();
    struct TurnWatchingWalk : platform::FolderWalk {
        QString watched;
        std::atomic<int>* turns = nullptr;
        std::atomic<bool> onWindow{false}, offWindow{false}, sawTurn{false};
        QFileInfoList entries(const QString& folder, const std::atomic<bool>* stop) override {
            if (folder.startsWith(watched)) {
                if (QThread::currentThread() == qApp->thread()) {
                    onWindow = true;
                } else if (!offWindow.exchange(true)) {
                    const int before = *turns;
                    for (int i = 0; i < 60000 && *turns <= before + 1; ++i) QThread::msleep(1);
                    sawTurn = *turns > before + 1;
                }
            }
            return platform::directoryWalk().entries(folder, stop);
        }
    } walk;
    walk.watched = staging;
    walk.turns = &turns;
    platform::setFolderWalk(&walk);
    messages.boxes.clear();
    messages.answer(platform::IDOK);
    GetParam().command(*this, dir);
    platform::setFolderWalk(nullptr);

    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(walk.onWindow);
    EXPECT_TRUE(walk.offWindow);
    EXPECT_TRUE(walk.sawTurn);
}

INSTANTIATE_TEST_SUITE_P(
    KilledJobs, LeftStagingRemovals,
    ::testing::Values(
        LeftStagingRemoval{"RecordBackup",
                           [](LeftStagingRemovals& test, const QString& dir) { test.backUp(dir); }},
        LeftStagingRemoval{"CardBackup",
                           [](LeftStagingRemovals& test, const QString& dir) {
                               test.seed(
                                   "INSERT INTO GrpCard VALUES (1, 0, '客户', 1, 0);"
                                   "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) "
                                   "VALUES (1, 1, '王小明');");
                               test.dialogs.answer(dir);
                               test.main_->mnik5100->trigger();
                           }},
        LeftStagingRemoval{"RecordRestore",
                           [](LeftStagingRemovals& test, const QString& dir) {
                               test.restore(dir + "/record.bin");
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// In the child: the real database library, whose statements kill the
// process at the first commit once the restore's entry says its rows go in.
class KillingAtCommit : public platform::DbAccessLoader, public platform::DbAccessLibrary {
public:
    KillingAtCommit(const QString& userDir, bool after) {
        userDir_ = userDir;
        after_ = after;
        platform::setDbAccessLoader(this);
    }
    ~KillingAtCommit() override { platform::setDbAccessLoader(nullptr); }
    KillingAtCommit(const KillingAtCommit&) = delete;
    KillingAtCommit& operator=(const KillingAtCommit&) = delete;

    platform::DbAccessLibrary* load(const char* name) override {
        return std::strcmp(name, platform::kDbAccessLibraryName) == 0 ? this : nullptr;
    }
    void unload(platform::DbAccessLibrary*) override {}
    void* entryPoint(const char* name) const override {
        if (std::strcmp(name, "SqlExec") == 0) return reinterpret_cast<void*>(&exec);
        return platform::sqliteDbAccess().entryPoint(name);
    }

private:
    static bool rowsGoIn() {
        for (const QString& name : workEntries(userDir_))
            if (readFileBytes(userDir_ + '/' + name).contains("value.step=rows")) return true;
        return false;
    }
    static int exec(int handle, const char* sql) {
        const bool commit = std::strncmp(sql, "COMMIT", 6) == 0 && rowsGoIn();
        if (commit && !after_) std::raise(SIGKILL);
        const auto real = reinterpret_cast<platform::dbaccess::SqlExecFn>(
            platform::sqliteDbAccess().entryPoint("SqlExec"));
        const int result = real(handle, sql);
        if (commit && result >= 0) std::raise(SIGKILL);
        return result;
    }
    static inline QString userDir_;
    static inline bool after_ = false;
};

// Not a test of its own: the body of the child processes above.
class KilledJobChild : public BackupFixture {};

TEST_F(KilledJobChild, RunsForTheParent) {
    const QString job = qEnvironmentVariable(kJobEnv);
    if (job.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill tests";
    main_.reset();
    std::optional<KillingAtCommit> commitKiller;
    const QString commit = qEnvironmentVariable(kCommitEnv);
    if (!commit.isEmpty())
        commitKiller.emplace(
            platform::JoinPath(qEnvironmentVariable(kDataEnv), qEnvironmentVariable(kUserEnv)),
            commit == QLatin1String("after"));
    logIn(qEnvironmentVariable(kDataEnv), qEnvironmentVariable(kUserEnv));
    const QString watch = qEnvironmentVariable(kWatchEnv);
    const QRegularExpression pattern(qEnvironmentVariable(kPatternEnv));
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (filesMatching(watch, pattern) > 0) std::raise(SIGKILL);
    });
    killer.start();
    // Kills the child as a worker reads a chosen folder.
    struct KillingWalk : platform::FolderWalk {
        QString where = qEnvironmentVariable(kWalkEnv);
        QFileInfoList entries(const QString& folder, const std::atomic<bool>* stop) override {
            if (!where.isEmpty() && folder.contains(where)) std::raise(SIGKILL);
            return platform::directoryWalk().entries(folder, stop);
        }
    } walk;
    platform::setFolderWalk(&walk);
    const QString entryText = qEnvironmentVariable(kEntryTextEnv);
    const QString userDir = main_->UserDir;
    std::optional<KillWhen> entryKiller;
    if (!entryText.isEmpty())
        entryKiller.emplace([&entryText, &userDir] {
            for (const QString& name : workEntries(userDir))
                if (readFileBytes(userDir + '/' + name).contains(entryText.toUtf8())) return true;
            return false;
        });
    if (job == "stage") {
        backup::StagingFolder staging(qEnvironmentVariable(kTargetEnv));
        while (true) QThread::msleep(50);
    }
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
