// The record view's backups, their restore and the recording folder copy,
// through the real main window, a user database and recording files on disk.
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>
#include <vector>

#include "BackupFixture.h"
#include "core/RunningWorkers.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "platform/WorkJournal.h"
#include "shell/RestoreMark.h"
#include "shell/TreeNodes.h"
#include "support/CaseBlindDisk.h"
#include "support/FifoWatchdog.h"
#include "support/FileBytes.h"
#include "support/FolderListing.h"
#include "support/FullDisk.h"
#include "support/GridClicks.h"
#include "support/HeldCopy.h"
#include "support/ReadOnlyFolder.h"
#include "transfer/BackupSteps.h"
#include "transfer/FolderCopy.h"

namespace {

const QString kCalls = QStringLiteral(
    "SELECT CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate FROM CallRecord "
    "ORDER BY CRec_CallDate");
const QString kVoices = QStringLiteral(
    "SELECT c.CRec_Phone, v.VRec_RecFile, v.VRec_Note FROM VoiceRecord v JOIN CallRecord c "
    "ON c.CRec_Id = v.CRec_Id ORDER BY v.VRec_RecFile");
const QString kWords =
    QStringLiteral("SELECT LW_RecFile, LW_Title FROM LeaveWord ORDER BY LW_Date");
const QString kCardCounts = QStringLiteral(
    "SELECT (SELECT count(*) FROM GrpCard), (SELECT count(*) FROM BusinessCard), "
    "(SELECT count(*) FROM Department), (SELECT count(*) FROM Staff)");
const QString kSucceeded = QStringLiteral(" 备份成功 ！ ");
const QString kOverwrite = QStringLiteral(" 确定覆盖旧的备份文件吗 ？ ");
const QString kRefused = QStringLiteral(" 备份文件夹不能位于用户数据文件夹之内 ！ ");
const QString kMergeError = QStringLiteral(" 数据解包出现错误 ！ 请确认备份是否完整 ");

class RecordBackup : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        seed(QStringLiteral(
            "INSERT INTO GrpCard VALUES (1, 0, '客户', 1, 0);"
            "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (1, 1, '王小明');"
            "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name) VALUES (1, 0, 0, '部');"
            "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name) VALUES (1, 1, '赵六');"
            "INSERT INTO CallRecord VALUES (1, 0, 1, '王', '1001', '2024-01-01 10:00:00', 30, 0, "
            "0);"
            "INSERT INTO CallRecord VALUES (2, 1, 0, '李', '1002', '2024-01-02 11:00:00', 20, 0, "
            "0);"
            "INSERT INTO VoiceRecord VALUES (1, 1, 'a/1.spx', '2024-01-01', 30, 0, '备注');"
            "INSERT INTO VoiceRecord VALUES (2, 1, 'a/b/2.spx', '2024-01-01', 30, 0, '');"
            "INSERT INTO LeaveWord VALUES (1, 'top.spx', '留言', '2024-01-03', 12, 0);"));
        putRecording("a/1.spx", "one");
        putRecording("a/b/2.spx", "two");
        putRecording("top.spx", "top");
        main_->LoadRecordTree();
        ASSERT_TRUE(main_->CacheFilesExist(2));
    }
    QStringList records() const { return userRows(kCalls) + userRows(kVoices) + userRows(kWords); }
};

TEST_F(RecordBackup, BackupRestoredIntoAFreshUserBringsRecordsAndFilesBack) {
    const QStringList before = records();
    const QStringList files = filesBelow(main_->RecordDir);
    const QString dir = outside(QStringLiteral("calls"));
    const QString file = backUp(dir);

    EXPECT_EQ(texts(), QStringList{kSucceeded});
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral(" 备份当前内容 "));
    EXPECT_EQ(entries(dir), (QStringList{"record", "record.bin"}));
    EXPECT_EQ(filesBelow(dir + "/record"), files);
    EXPECT_EQ(sqliteRows(file, kCardCounts), QStringList{"0|0|0|0"});
    EXPECT_EQ(sqliteRows(file, kCalls) + sqliteRows(file, kVoices) + sqliteRows(file, kWords),
              before);

    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    putRecording("a/1.spx", "the new user's own");
    restore(file);

    // The user's own file of that name stays, and the backup's is told as
    // not restored: a taken name counts as copied only with the same bytes.
    EXPECT_EQ(texts(),
              (QStringList{kSucceeded, QStringLiteral(" 1 个录音文件未能从备份中恢复 ！ ")}));
    EXPECT_EQ(records(), before);
    EXPECT_EQ(main_->RestoreFile, file);
    EXPECT_EQ(main_->RestoreFolder, dir + '/');
    EXPECT_EQ(filesBelow(main_->RecordDir),
              (QStringList{"a/1.spx=the new user's own", "a/b/2.spx=two", "top.spx=top"}));
    EXPECT_EQ(userRows(kCardCounts), QStringList{"0|0|0|0"});

    // The same backup again adds no row and replaces no file.
    restore(file);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(filesBelow(main_->RecordDir),
              (QStringList{"a/1.spx=the new user's own", "a/b/2.spx=two", "top.spx=top"}));
}

// A restore reloads the record view: the record the user was on stays current.
TEST_F(RecordBackup, ARestoreKeepsTheCurrentRecord) {
    const QString file = backUp(outside(QStringLiteral("calls")));
    main_->resize(1000, 700);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    QTreeWidgetItem* calls = nullptr;
    for (int i = 0; i < shell::NodeCount(main_->tvTree); ++i)
        if (shell::NodeAt(main_->tvTree, i)->text(0) == QStringLiteral("通话记录"))
            calls = shell::NodeAt(main_->tvTree, i);
    ASSERT_NE(calls, nullptr);
    QTest::mouseClick(main_->tvTree->viewport(), Qt::LeftButton, {},
                      main_->tvTree->visualItemRect(calls).center());
    platform::StringGrid* list = main_->sgList->grid();
    ASSERT_EQ(list->rowCount(), 3);
    QTest::mouseClick(main_->sgList->viewport(), Qt::LeftButton, {},
                      GridRowPoint(main_->sgList, 2));
    ASSERT_EQ(list->row(), 2);
    const QString id = list->cell(0, 2);
    restore(file);
    EXPECT_EQ(list->row(), 2);
    EXPECT_EQ(list->cell(0, list->row()), id);
}

// What the record view shows, node after node as the user clicks them: the
// node's text, the counter and every row of its list.
QStringList shownByEveryNode(TfrmMain& main) {
    QStringList shown;
    for (int i = 0; i < shell::NodeCount(main.tvTree); ++i) {
        QTreeWidgetItem* node = shell::NodeAt(main.tvTree, i);
        QTest::mouseClick(main.tvTree->viewport(), Qt::LeftButton, {},
                          main.tvTree->visualItemRect(node).center());
        EXPECT_EQ(main.tvTree->currentItem(), node);
        shown << QStringLiteral("[%1] %2").arg(node->text(0), main.lblCount->text());
        const platform::StringGrid* list = main.sgList->grid();
        for (int row = 0; row < list->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < list->colCount(); ++col) cells << list->cell(col, row);
            shown << cells.join(u'|');
        }
    }
    return shown;
}

// The record view reloaded by a restore, while it showed every call, shows
// in every list what a later rebuild from another list shows, calls of every
// direction and of none among them.
TEST_F(RecordBackup, ARestoredViewShowsWhatARebuildShows) {
    seed(QStringLiteral(
        "INSERT INTO CallRecord VALUES (3, 2, 0, '张, \"三\"', '1003', '2024-01-03 09:00:00', 0, "
        "0, 0);"
        "INSERT INTO CallRecord VALUES (4, 5, 0, '赵', '1004', '2024-01-04 09:00:00', 8, 0, 0);"
        "INSERT INTO CallRecord VALUES (5, NULL, 0, NULL, '', NULL, NULL, 0, 0);"
        "INSERT INTO CallRecord VALUES (6, 0, 0, '钱', '1006', '2024-01-06 09:00:00', 9, 0, 0);"));
    const QString file = backUp(outside(QStringLiteral("calls")));
    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    main_->LoadRecordTree();
    main_->resize(1000, 700);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    // Every call shown.
    QTest::mouseClick(main_->tvTree->viewport(), Qt::LeftButton, {},
                      main_->tvTree->visualItemRect(shell::NodeAt(main_->tvTree, 0)).center());
    ASSERT_NE(main_->tvTree->currentItem(), nullptr);
    ASSERT_EQ(main_->tvTree->currentItem()->text(0), QStringLiteral("通话记录"));
    restore(file);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    ASSERT_EQ(main_->tvTree->currentItem()->text(0), QStringLiteral("通话记录"));
    ASSERT_EQ(main_->sgList->grid()->rowCount(), 7);
    const QStringList restored = shownByEveryNode(*main_);
    // Rebuilt while a recording list shows, each call list is written on its own.
    QTest::mouseClick(main_->tvTree->viewport(), Qt::LeftButton, {},
                      main_->tvTree->visualItemRect(shell::NodeAt(main_->tvTree, 4)).center());
    ASSERT_EQ(main_->tvTree->currentItem()->text(0), QStringLiteral("通话录音管理"));
    main_->LoadRecordTree();
    EXPECT_EQ(shownByEveryNode(*main_), restored);
}

// A folder holding only a card backup holds no record backup to replace.
TEST_F(RecordBackup, AFolderOfACardBackupOnlyIsUsedWithoutAQuestion) {
    const QString dir = outside(QStringLiteral("calls"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(writeFileBytes(dir + "/k5200v.bin", "card backup"));
    backUp(dir);
    EXPECT_EQ(texts(), QStringList{kSucceeded});
    EXPECT_EQ(entries(dir), (QStringList{"k5200v.bin", "record", "record.bin"}));
    EXPECT_EQ(readFileBytes(dir + "/k5200v.bin"), "card backup");
}

TEST_F(RecordBackup, AnExistingFolderKeepsItsOtherContentAndGetsAFreshRecordFolder) {
    const QString dir = outside(QStringLiteral("calls"));
    const QByteArray oldDatabase = earlierBackup(dir, {{"old/gone.spx", "old"}});
    ASSERT_TRUE(writeFileBytes(dir + "/mine.txt", "mine"));

    messages.answer(platform::IDCANCEL);
    backUp(dir);
    EXPECT_EQ(texts(), QStringList{kOverwrite});
    EXPECT_EQ(readFileBytes(dir + "/record.bin"), oldDatabase);
    EXPECT_EQ(filesBelow(dir + "/record"), QStringList{"old/gone.spx=old"});

    messages.answer(platform::IDOK);
    backUp(dir);
    EXPECT_EQ(texts(), (QStringList{kOverwrite, kOverwrite, kSucceeded}));
    EXPECT_EQ(entries(dir), (QStringList{"mine.txt", "record", "record.bin"}));
    EXPECT_EQ(readFileBytes(dir + "/mine.txt"), "mine");
    EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));
    EXPECT_EQ(sqliteRows(dir + "/record.bin", kWords), userRows(kWords));
}

// The database's copy is taken while the recordings are copied: where it
// fails, the copy made meanwhile goes too, and an earlier backup stays.
TEST_F(RecordBackup, ADatabaseCopyThatFailsLeavesNoRecordingsBehind) {
    for (int i = 0; i < 200; ++i)
        putRecording(QStringLiteral("many/%1.spx").arg(i), QByteArray(16 * 1024, 'x'));
    // The cards cannot be cleared from a copy that has no staff table.
    seed(QStringLiteral("DROP TABLE Staff"));
    const QString earlier = outside(QStringLiteral("earlier"));
    const QByteArray earlierDatabase = earlierBackup(earlier, {{"kept.spx", "kept"}});
    const QString fresh = outside(QStringLiteral("fresh"));
    for (const QString& dir : {earlier, fresh}) {
        SCOPED_TRACE(dir.toStdString());
        messages.boxes.clear();
        messages.answer(platform::IDOK);
        backUp(dir);
        ASSERT_FALSE(texts().isEmpty());
        EXPECT_EQ(texts().last(), QStringLiteral(" 备份失败 ！ "));
    }
    EXPECT_EQ(entries(earlier), (QStringList{"record", "record.bin"}));
    EXPECT_EQ(readFileBytes(earlier + "/record.bin"), earlierDatabase);
    EXPECT_EQ(filesBelow(earlier + "/record"), QStringList{"kept.spx=kept"});
    EXPECT_EQ(entries(fresh), QStringList{});
}

TEST_F(RecordBackup, WithoutARecordingFolderTheBackupIsTheDatabaseAlone) {
    ASSERT_TRUE(QDir(main_->RecordDir).removeRecursively());
    const QString dir = outside(QStringLiteral("calls"));
    ASSERT_TRUE(QDir().mkpath(dir + "/record"));
    messages.answer(platform::IDOK);
    backUp(dir);
    EXPECT_EQ(texts().last(), kSucceeded);
    EXPECT_EQ(entries(dir), QStringList{"record.bin"});
}

// A backup whose copy is stopped before its end (the program quits, the
// user changes) is no backup: nothing of it goes in, an earlier backup stays
// as it was, and the box says it failed.
TEST_F(RecordBackup, AStoppedCopyLeavesNoBackupAndSaysItFailed) {
    for (int i = 0; i < 400; ++i)
        putRecording(QStringLiteral("many/%1.spx").arg(i), QByteArray(16 * 1024, 'x'));
    const QString earlier = outside(QStringLiteral("earlier"));
    const QByteArray earlierDatabase = earlierBackup(earlier, {{"kept.spx", "kept"}});
    struct Case {
        const char* name;
        QString dir;
        QStringList entries;
    };
    for (const Case& c : {Case{"FreshFolder", outside(QStringLiteral("fresh")), {}},
                          Case{"EarlierBackup", earlier, {"record", "record.bin"}}}) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        if (QFileInfo::exists(c.dir)) messages.answer(platform::IDOK);
        // The window turns its event loop while the copy runs: stop it from there.
        bool stopped = false;
        QTimer stopper;
        stopper.setInterval(0);
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            if (!RunningCopy()) return;
            stopped = StopRunningWorkers();
            stopper.stop();
        });
        stopper.start();
        backUp(c.dir);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(texts().last(), QStringLiteral(" 备份失败 ！ "));
        EXPECT_EQ(entries(c.dir), c.entries);
        EXPECT_FALSE(RunningCopy());
    }
    EXPECT_EQ(readFileBytes(earlier + "/record.bin"), earlierDatabase);
    EXPECT_EQ(filesBelow(earlier + "/record"), QStringList{"kept.spx=kept"});
}

// The list files only mirror the database: without them (a full disk) the
// stored records are backed up all the same.
TEST_F(RecordBackup, NothingToBackUpOnlyWithoutStoredRecords) {
    struct Case {
        const char* name;
        const char* sql;
        bool backedUp;
    };
    for (const Case& c :
         {Case{"StoredRecordsWithoutLists", "", true},
          Case{"NoRecords",
               "DELETE FROM CallRecord; DELETE FROM VoiceRecord; DELETE FROM LeaveWord", false}}) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        dialogs.asked.clear();
        seed(QString::fromLatin1(c.sql));
        main_->DeleteCacheFiles();
        const QString dir = outside(QString::fromLatin1(c.name));
        dialogs.answer(dir);
        main_->pmBackup->trigger();
        if (c.backedUp) {
            EXPECT_EQ(texts(), QStringList{kSucceeded});
            EXPECT_EQ(sqliteRows(dir + "/record.bin", kWords), userRows(kWords));
            continue;
        }
        EXPECT_EQ(texts(), QStringList{QStringLiteral(" 不存在可以备份的通话记录或录音记录 ")});
        EXPECT_TRUE(dialogs.asked.isEmpty());
    }
}

// A FIFO would block the copy, or the window, for good: in the recording
// folder it is counted as not copied; chosen as the backup it is refused.
TEST_F(RecordBackup, FifosAreNeverOpened) {
    const QString dir = outside(QStringLiteral("calls"));
    {
        FifoWatchdog fifo(main_->RecordDir + "a/pipe.spx");
        ASSERT_TRUE(fifo.made());
        backUp(dir);
        fifo.done();
        EXPECT_FALSE(fifo.fired());
    }
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral(" 备份未完成 ： 1 个录音文件未能复制 ！ \na/pipe.spx")});
    EXPECT_EQ(filesBelow(dir + "/record"),
              (QStringList{"a/1.spx=one", "a/b/2.spx=two", "top.spx=top"}));

    messages.boxes.clear();
    const QStringList before = records();
    FifoWatchdog chosen(folder.file(QStringLiteral("fifo.bin")));
    ASSERT_TRUE(chosen.made());
    restore(folder.file(QStringLiteral("fifo.bin")));
    chosen.done();
    EXPECT_FALSE(chosen.fired());
    EXPECT_EQ(texts(), QStringList{kMergeError});
    EXPECT_EQ(records(), before);
}

// Copies that an interrupted copy left half written are removed at the next
// backup, restore and login, and never go into a backup.
TEST_F(RecordBackup, LeftoversOfAnInterruptedCopyGoAtBackupRestoreAndLogin) {
    const QString file = backUp(outside(QStringLiteral("first")));
    const QStringList leftovers{"a/.telcompanion-1.spx.0123abcd.new",
                                ".telcompanion-x.spx.deadbeef.new"};
    struct Road {
        const char* name;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"Backup", [&] { backUp(outside(QStringLiteral("second"))); }},
        {"Restore", [&] { restore(file); }},
        {"Login",
         [&] {
             main_.reset();
             logIn(QString());
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const QString& name : leftovers) putRecording(name, "half");
        putRecording("notes.new", "the user's own");
        putRecording("x.spx.deadbeef.new", "the user's own too");
        road.run();
        for (const QString& name : leftovers)
            EXPECT_FALSE(QFileInfo::exists(main_->RecordDir + name)) << name.toStdString();
        EXPECT_EQ(readFileBytes(main_->RecordDir + "notes.new"), "the user's own");
        EXPECT_EQ(readFileBytes(main_->RecordDir + "x.spx.deadbeef.new"), "the user's own too");
    }
    EXPECT_EQ(filesBelow(outside(QStringLiteral("second")) + "/record"),
              (QStringList{"a/1.spx=one", "a/b/2.spx=two", "notes.new=the user's own",
                           "top.spx=top", "x.spx.deadbeef.new=the user's own too"}));
}

// A folder in the data folder could be the recording folder itself, a
// user's folder or the shared cache: such a backup is refused untouched.
struct RefusedFolder {
    const char* name;
    std::function<QString(const TfrmMain&)> folder;
};
void PrintTo(const RefusedFolder& refused, std::ostream* out) {
    *out << refused.name;
}

class RecordBackupRefused : public RecordBackup,
                            public ::testing::WithParamInterface<RefusedFolder> {};

TEST_P(RecordBackupRefused, AndNothingIsWritten) {
    const QStringList files = filesBelow(main_->RecordDir);
    const QString dir = GetParam().folder(*main_);
    const bool existed = QFileInfo::exists(dir);
    backUp(dir);
    EXPECT_EQ(texts(), QStringList{kRefused});
    EXPECT_EQ(QFileInfo::exists(dir), existed);
    EXPECT_FALSE(QFileInfo::exists(dir + "/record.bin"));
    EXPECT_EQ(filesBelow(main_->RecordDir), files);

    // The card backup agrees on where a backup may go.
    dialogs.answer(dir);
    main_->mnik5100->trigger();
    EXPECT_EQ(texts(), (QStringList{kRefused, kRefused}));
    EXPECT_EQ(QFileInfo::exists(dir), existed);
    EXPECT_FALSE(QFileInfo::exists(dir + "/k5100.bin"));
}

// Both backups suggest a folder they accept, whether the home folder lies
// outside the data folder or inside it, and a user who only confirms the
// suggestion gets a backup.
TEST_F(RecordBackup, BothBackupsAcceptTheFolderTheySuggest) {
    struct Backup {
        const char* name;
        std::function<void()> trigger;
        const char* written;
    };
    const Backup backups[] = {{"Records", [&] { main_->RecExportBtn->click(); }, "record.bin"},
                              {"Cards", [&] { main_->mnik5100->trigger(); }, "k5100.bin"}};
    const QString homes[] = {folder.file(QStringLiteral("home")), ParamL->DataDir + "/home"};
    const QByteArray savedHome = qgetenv("HOME");
    for (const QString& home : homes) {
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        for (const Backup& backup : backups) {
            SCOPED_TRACE(home.toStdString() + " " + backup.name);
            messages.boxes.clear();
            dialogs.asked.clear();
            dialogs.acceptSuggestion();
            backup.trigger();
            ASSERT_EQ(dialogs.asked.size(), 1);
            const QString suggested = dialogs.asked[0].suggested;
            EXPECT_TRUE(dialogs.asked[0].folder);
            EXPECT_FALSE(IsSameOrInside(suggested, ParamL->DataDir));
            EXPECT_EQ(texts(), QStringList{kSucceeded});
            EXPECT_TRUE(QFileInfo::exists(suggested + '/' + backup.written));
            QDir(suggested).removeRecursively();
        }
    }
    qputenv("HOME", savedHome);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RecordBackupRefused,
    ::testing::Values(RefusedFolder{"RecordingFolder",
                                    [](const TfrmMain& m) { return m.RecordDir; }},
                      RefusedFolder{"InsideRecordingFolder",
                                    [](const TfrmMain& m) { return m.RecordDir + "a/backup"; }},
                      RefusedFolder{"UserFolder", [](const TfrmMain& m) { return m.UserDir; }},
                      RefusedFolder{"AnotherUsersFolder",
                                    [](const TfrmMain& m) { return m.UserDir + "../李四"; }},
                      RefusedFolder{"DataFolder", [](const TfrmMain&) { return ParamL->DataDir; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordBackup, AnUnreadableRecordingIsCountedAndReported) {
    ASSERT_EQ(::symlink("/nonexistent/recording.spx",
                        QFile::encodeName(main_->RecordDir + "a/broken.spx").constData()),
              0);
    const QString fresh = outside(QStringLiteral("fresh"));
    backUp(fresh);
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral(" 备份未完成 ： 1 个录音文件未能复制 ！ \na/broken.spx")});
    EXPECT_EQ(filesBelow(fresh + "/record"),
              (QStringList{"a/1.spx=one", "a/b/2.spx=two", "top.spx=top"}));

    // An earlier whole backup is not replaced by one that misses a file.
    const QString earlier = outside(QStringLiteral("earlier"));
    const QByteArray earlierDatabase = earlierBackup(earlier, {{"kept.spx", "kept"}});
    messages.answer(platform::IDOK);
    backUp(earlier);
    EXPECT_EQ(texts().last(),
              QStringLiteral(
                  " 备份失败 ： 1 个录音文件未能复制 ， 原有的备份保持不变 ！ \na/broken.spx"));
    EXPECT_EQ(readFileBytes(earlier + "/record.bin"), earlierDatabase);
    EXPECT_EQ(entries(earlier), (QStringList{"record", "record.bin"}));
    EXPECT_EQ(filesBelow(earlier + "/record"), QStringList{"kept.spx=kept"});

    // A restore reports the files it could not copy.
    ASSERT_EQ(::symlink("/nonexistent/again.spx",
                        QFile::encodeName(fresh + "/record/a/broken.spx").constData()),
              0);
    messages.boxes.clear();
    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    restore(fresh + "/record.bin");
    ASSERT_EQ(texts(), QStringList{QStringLiteral(" 1 个录音文件未能从备份中恢复 ！ ")});
    EXPECT_EQ(filesBelow(main_->RecordDir),
              (QStringList{"a/1.spx=one", "a/b/2.spx=two", "top.spx=top"}));
}

// A restore whose merge fails changes neither the database nor the
// recording folder.
class RecordRestoreFailures : public RecordBackup,
                              public ::testing::WithParamInterface<BadBackupFile> {};

TEST_P(RecordRestoreFailures, LeaveTheUserAsTheyWere) {
    const QString dir = outside(QStringLiteral("bad"));
    ASSERT_TRUE(QDir().mkpath(dir + "/record"));
    ASSERT_TRUE(writeFileBytes(dir + "/record/new.spx", "new"));
    const QStringList before = records();
    const QStringList files = filesBelow(main_->RecordDir);
    restore(GetParam().makeFile(dir));
    EXPECT_EQ(records(), before);
    EXPECT_EQ(filesBelow(main_->RecordDir), files);
    EXPECT_EQ(texts(), GetParam().reported ? QStringList{kMergeError} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRestoreFailures,
    ::testing::Values(BadBackupFile{"DialogCancelled", [](const QString&) { return QString(); },
                                    false},
                      BadBackupFile{"NotADatabase",
                                    [](const QString& dir) {
                                        return fileWithBytes(dir, "record.bin", "no database");
                                    },
                                    true},
                      BadBackupFile{"DatabaseWithoutVoiceMessages",
                                    [](const QString& dir) {
                                        return templateChangedBy(
                                            dir, "record.bin",
                                            "INSERT INTO CallRecord VALUES (7, 0, 0, '新', "
                                            "'9', '2025-01-01', 1, 0, 0);"
                                            "DROP TABLE LeaveWord;");
                                    },
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only real tables with the columns of a record backup are read: a view
// that yields rows without end is refused before anything is read from it.
INSTANTIATE_TEST_SUITE_P(
    HostileTables, RecordRestoreFailures,
    ::testing::Values(BadBackupFile{"CallTableIsAViewWithoutEnd",
                                    [](const QString& dir) {
                                        return templateChangedBy(
                                            dir, "record.bin",
                                            "DROP TABLE CallRecord; CREATE VIEW CallRecord AS "
                                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n) SELECT i AS CRec_Id, 0 AS CRec_Dir, "
                                            "'' AS CRec_RecFile, 'x' AS CRec_Name, '1' AS "
                                            "CRec_Phone, '2025-01-01' AS CRec_CallDate, 1 AS "
                                            "CRec_CallSeconds, 0 AS CRec_RecSeconds, 0 AS "
                                            "CRec_Status FROM n");
                                    },
                                    true},
                      BadBackupFile{"VoiceTableWithAnotherColumn",
                                    [](const QString& dir) {
                                        return templateChangedBy(
                                            dir, "record.bin",
                                            "INSERT INTO CallRecord VALUES (7, 0, 0, '新', "
                                            "'9', '2025-01-01', 1, 0, 0);"
                                            "ALTER TABLE VoiceRecord ADD COLUMN VRec_Extra;");
                                    },
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

class RecordRestoreFullDisk : public RecordBackup,
                              public ::testing::WithParamInterface<FullDisk::Kind> {};

TEST_P(RecordRestoreFullDisk, LeavesTheDatabaseAsItWas) {
    const QString file = backUp(outside(QStringLiteral("calls")));
    sqliteExec(file, QStringLiteral("INSERT INTO LeaveWord VALUES (9, 'x.spx', printf('%.200000c', "
                                    "'x'), '2025-01-01', 1, 0)"));
    FullDisk disk(GetParam());
    main_.reset();
    logIn(disk.path() + '/');
    const QStringList before = records();

    disk.leaveRoom(4096);
    messages.boxes.clear();
    restore(file);
    disk.makeRoom();

    EXPECT_EQ(records(), before);
    // Where the disk really is full, the box says so and does not blame the
    // backup; the engine's failure under a file-size limit tells no cause.
    if (disk.kind() == FullDisk::Kind::SmallTmpfs) {
        EXPECT_EQ(texts(), QStringList{QStringLiteral(" 从备份导入数据失败 ！ 磁盘空间不足：") +
                                       QDir::toNativeSeparators(main_->UserDir)});
    } else {
        EXPECT_EQ(texts(), QStringList{kMergeError});
    }
    EXPECT_TRUE(filesBelow(main_->RecordDir).isEmpty());
    main_.reset();  // before the disk goes
}

TEST_F(RecordBackup, ABackupOntoAFullDiskNamesTheFullDisk) {
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    const QString dir = disk.file(QStringLiteral("calls"));
    disk.leaveRoom(4096);
    backUp(dir);
    disk.makeRoom();
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份失败 ！ \n磁盘空间不足：") +
                                   QDir::toNativeSeparators(dir)});
    EXPECT_FALSE(QFileInfo::exists(dir + "/record.bin"));
}

// The database fits, the recordings do not: what was copied is no backup,
// not even where there was none, and the box names the full disk.
TEST_F(RecordBackup, RecordingsThatFillTheDiskLeaveNoBackupAndNameTheFullDisk) {
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    for (int i = 0; i < 40; ++i)
        putRecording(QStringLiteral("many/%1.spx").arg(i), QByteArray(32 * 1024, 'x'));
    const QString dir = disk.file(QStringLiteral("calls"));
    disk.leaveRoom(512 * 1024);
    backUp(dir);
    disk.makeRoom();
    ASSERT_EQ(texts().size(), 1);
    const QRegularExpression told(QStringLiteral("^ 备份失败 ： \\d+ 个录音文件未能复制 ！ \n"));
    EXPECT_TRUE(told.match(texts()[0]).hasMatch()) << texts()[0].toStdString();
    EXPECT_TRUE(
        texts()[0].endsWith(QStringLiteral("磁盘空间不足：") + QDir::toNativeSeparators(dir)))
        << texts()[0].toStdString();
    EXPECT_EQ(entries(dir), QStringList{});
}

// The records fit, the recordings do not: whole or nothing. Where the look
// before the merge sees too little room, nothing changes; where the disk
// fills during the copy, the records never go in and the written files go.
// Either way the box names the full disk.
class RestoreOntoAFullDisk : public RecordBackup, public ::testing::WithParamInterface<bool> {};

TEST_P(RestoreOntoAFullDisk, ChangesNothingAndNamesTheFullDisk) {
    const bool fillsDuringTheCopy = GetParam();
    for (int i = 0; i < 40; ++i)
        putRecording(QStringLiteral("many/%1.spx").arg(i), QByteArray(32 * 1024, 'x'));
    const QString file = backUp(outside(QStringLiteral("calls")));
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    // Room for the look before the merge, until the disk fills.
    FullDisk disk(FullDisk::Kind::SmallTmpfs, qint64(8) << 20);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    main_.reset();
    logIn(disk.path() + '/');
    const QStringList before = records();
    messages.boxes.clear();
    std::optional<HeldCopy> held;
    if (fillsDuringTheCopy)
        held.emplace(QStringLiteral("calls/record"));
    else
        disk.leaveRoom(512 * 1024);
    dialogs.answer(file);
    main_->RecImportBtn->click();
    if (fillsDuringTheCopy) {
        ASSERT_TRUE(pumpUntil([&] { return held->holding(); }));
        ASSERT_EQ(records(), before) << "records merged before every recording was written";
        disk.leaveRoom(512 * 1024);
        held->release();
    }
    ASSERT_TRUE(pumpUntil([this] { return main_->RestoreCopiesRunning == 0; }));
    disk.makeRoom();
    EXPECT_EQ(texts().filter(QStringLiteral("从备份")),
              QStringList{QStringLiteral(" 从备份导入数据失败 ！ 磁盘空间不足：") +
                          QDir::toNativeSeparators(main_->UserDir)})
        << texts().join('|').toStdString();
    EXPECT_EQ(records(), before);
    EXPECT_TRUE(filesBelow(main_->RecordDir).isEmpty());
    // Taken back whole: no restore is left to tell at the next login.
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
    main_.reset();  // before the disk goes
}

INSTANTIATE_TEST_SUITE_P(Looks, RestoreOntoAFullDisk, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "DiskFillsDuringTheCopy" : "TooLittleRoomBeforeTheMerge");
});

// Another program fills the disk once the copy has started, to a few MiB
// free: more than a look at the free room would call full, too little for
// the recordings. The copy's own "disk full" decides: no record goes in, no
// recording stays, the box names the full disk, and nothing is left to tell.
TEST_F(RecordBackup, ADiskFilledMidCopyToAFewMiBFreeLeavesTheRestoreUndone) {
    for (int i = 0; i < 400; ++i)
        putRecording(QStringLiteral("many/%1.spx").arg(i), QByteArray(16 * 1024, 'x'));
    const QString file = backUp(outside(QStringLiteral("calls")));
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    FullDisk disk(FullDisk::Kind::SmallTmpfs, qint64(64) << 20);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    main_.reset();
    logIn(disk.path() + '/');
    const QStringList before = records();
    messages.boxes.clear();
    HeldCopy held(QStringLiteral("calls/record"));
    dialogs.answer(file);
    main_->RecImportBtn->click();
    ASSERT_TRUE(pumpUntil([&] { return held.holding(); }));
    disk.leaveRoom(qint64(3) << 20);
    held.release();
    ASSERT_TRUE(pumpUntil([this] { return main_->RestoreCopiesRunning == 0; }));
    disk.makeRoom();
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 从备份导入数据失败 ！ 磁盘空间不足：") +
                                   QDir::toNativeSeparators(main_->UserDir)});
    EXPECT_EQ(records(), before);
    EXPECT_TRUE(filesIn(main_->RecordDir).isEmpty())
        << filesIn(main_->RecordDir).join(", ").toStdString();
    EXPECT_EQ(workEntries(main_->UserDir), QStringList{});
    messages.boxes.clear();
    logInThroughWindow();
    EXPECT_EQ(texts(), QStringList{});
    main_.reset();  // before the disk goes
}

// The recordings may lie on another disk, the record folder a link there:
// where it leads is the user's data as much as the data folder is. A backup
// into it, into a folder inside it, or into the folder holding it (whose
// "record" it is) is refused before anything is written or moved.
TEST_F(RecordBackup, NoBackupGoesWhereALinkedRecordFolderLeads) {
    const QString stick = outside(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    const QString record = QDir::cleanPath(main_->RecordDir);
    ASSERT_TRUE(QDir().rename(record, stick + "/record"));
    ASSERT_TRUE(QFile::link(stick + "/record", record));
    putRecording("my-own-note.txt", "mine");
    const QStringList before = filesBelow(stick);
    const QString identity = platform::FileIdentity(stick + "/record/my-own-note.txt");
    for (const QString& dir : {stick, stick + "/record", stick + "/record/a"}) {
        SCOPED_TRACE(dir.toStdString());
        messages.boxes.clear();
        messages.answer(platform::IDOK);
        backUp(dir);
        EXPECT_EQ(texts(), QStringList{kRefused});
        EXPECT_EQ(entries(stick), QStringList{"record"});
        EXPECT_EQ(filesBelow(stick), before);
        EXPECT_EQ(platform::FileIdentity(stick + "/record/my-own-note.txt"), identity);
    }
}

// A backup replaces only an earlier backup: its "record.bin" and the
// recordings that file names. The user's own files, in "record" or beside
// it, stay byte for byte: the backup is refused before anything moves, and
// the box names them. Nothing is asked where no earlier backup is; a file
// the new backup brings alike (the same bytes at the same place) is in no
// one's way beside an earlier backup, and the user's where none is.
struct UsersOwnFiles {
    const char* name;
    bool earlier;                                         // an earlier backup made there first
    std::vector<std::pair<const char*, QByteArray>> own;  // below the backup folder
    QStringList named;  // what the box names; none: the backup is made
};
void PrintTo(const UsersOwnFiles& c, std::ostream* out) {
    *out << c.name;
}

class RecordBackupOverUsersFiles : public RecordBackup,
                                   public ::testing::WithParamInterface<UsersOwnFiles> {};

TEST_P(RecordBackupOverUsersFiles, ReplacesOnlyAnEarlierBackup) {
    const UsersOwnFiles& c = GetParam();
    const QString dir = outside(QStringLiteral("bk1"));
    ASSERT_TRUE(QDir().mkpath(dir));
    if (c.earlier) backUp(dir);
    for (const auto& [name, bytes] : c.own) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir + '/' + name).absolutePath()));
        ASSERT_TRUE(writeFileBytes(dir + '/' + name, bytes));
    }
    // The user's "notes.txt" beside the recordings goes into every backup.
    putRecording("notes.txt", "notes");
    const QStringList before = filesBelow(dir);
    messages.boxes.clear();
    messages.answer(platform::IDOK);
    backUp(dir);
    if (c.named.isEmpty()) {
        EXPECT_EQ(texts(),
                  (c.earlier ? QStringList{kOverwrite, kSucceeded} : QStringList{kSucceeded}));
        EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));
        return;
    }
    QString told =
        QStringLiteral(" 备份失败 ！ \n备份文件夹中的这些文件不属于原有的备份，不能覆盖：");
    for (const QString& name : c.named) told += '\n' + QDir::toNativeSeparators(dir + '/' + name);
    EXPECT_EQ(texts(), QStringList{told});
    EXPECT_EQ(filesBelow(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBackupOverUsersFiles,
    ::testing::Values(
        UsersOwnFiles{"InsideAnEarlierBackup",
                      true,
                      {{"record/mine.txt", "mine"},
                       {"record/mydir/keep.txt", "keep"},
                       {"other.txt", "other"}},
                      {"record/mine.txt", "record/mydir/keep.txt"}},
        UsersOwnFiles{"WhereNoBackupWas", false, {{"record/song.txt", "la"}}, {"record/song.txt"}},
        UsersOwnFiles{
            "ARecordBinThatIsNoBackup", false, {{"record.bin", "my notes"}}, {"record.bin"}},
        UsersOwnFiles{"AFileTheNewBackupBringsAlikeWhereNoBackupWas",
                      false,
                      {{"record/notes.txt", "notes"}},
                      {"record/notes.txt"}},
        UsersOwnFiles{"AFileTheNewBackupBringsAlikeBesideAnEarlierBackup",
                      true,
                      {{"record/notes.txt", "notes"}},
                      {}},
        UsersOwnFiles{"BesideAnEarlierBackupOnly", true, {{"other.txt", "other"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A restore whose rows name recordings that the backup lacks says how many,
// and which backup.
TEST_F(RecordBackup, ARestoreTellsTheRecordingsItsBackupLacks) {
    const QString dir = outside(QStringLiteral("calls"));
    const QString file = backUp(dir);
    ASSERT_TRUE(QFile::remove(dir + "/record/a/1.spx"));
    ASSERT_TRUE(QFile::remove(dir + "/record/top.spx"));
    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    messages.boxes.clear();
    restore(file);
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份中缺少 2 个录音文件 ！ \n备份：") +
                                   QDir::toNativeSeparators(file)});
    EXPECT_EQ(filesBelow(main_->RecordDir), QStringList{"a/b/2.spx=two"});
}

// Users back up to sticks whose file system ignores case and refuses some
// characters. Every recording the backup does not hold is counted and
// named, and its restore tells the rows whose recordings it lacks.
TEST_F(RecordBackup, ABackupOntoACaseBlindStickCountsEveryRecordingItLacks) {
    CaseBlindDisk stick;
    if (!stick.made()) GTEST_SKIP() << stick.why().toStdString();
    const QStringList names{"rec001.spx",          "REC001.spx", "20240101/Rec002.spx",
                            "20240101/rec002.SPX", "a:b.spx",    "what?.spx"};
    QString sql;
    for (int i = 0; i < names.size(); ++i) {
        putRecording(names[i], QByteArray("recording ") + QByteArray::number(i));
        sql +=
            QStringLiteral("INSERT INTO LeaveWord VALUES (%1, '%2', '留言', '2024-01-03', 12, 0);")
                .arg(100 + i)
                .arg(names[i]);
    }
    seed(sql);
    const QString dir = stick.file(QStringLiteral("calls"));
    const QString file = backUp(dir);
    ASSERT_EQ(texts().size(), 1);
    const QStringList told = texts()[0].split('\n');
    EXPECT_EQ(told[0], QStringLiteral(" 备份未完成 ： 4 个录音文件未能复制 ！ "));
    // Named are exactly the recordings the stick does not hold as they were.
    QStringList lacked;
    for (const QString& name : names)
        if (readFileBytes(dir + "/record/" + name) != readFileBytes(main_->RecordDir + name))
            lacked << QDir::toNativeSeparators(name);
    EXPECT_EQ(lacked.size(), 4);
    QStringList named = told.mid(1);
    named.sort();
    lacked.sort();
    EXPECT_EQ(named, lacked);

    main_.reset();
    logIn(QString(), QStringLiteral("李四"));
    messages.boxes.clear();
    restore(file);
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份中缺少 4 个录音文件 ！ \n备份：") +
                                   QDir::toNativeSeparators(file)});
    main_.reset();  // before the stick goes
}

// A backup onto a folder that takes no writes, or onto a stick pulled out,
// says why it failed, for the record and the card backups alike.
struct UnwritableFolder {
    const char* name;
    bool pulledOut;  // else read-only
};
void PrintTo(const UnwritableFolder& c, std::ostream* out) {
    *out << c.name;
}

class BackupOntoAnUnwritableFolder : public RecordBackup,
                                     public ::testing::WithParamInterface<UnwritableFolder> {};

TEST_P(BackupOntoAnUnwritableFolder, SaysWhy) {
    std::optional<CaseBlindDisk> stick;
    std::optional<ReadOnlyFolder> readOnly;
    QString dir;
    QString why;
    if (GetParam().pulledOut) {
        stick.emplace();
        if (!stick->made()) GTEST_SKIP() << stick->why().toStdString();
        dir = stick->file(QStringLiteral("calls"));
        ASSERT_TRUE(QDir().mkpath(dir));
        stick->pullOut();
        ASSERT_FALSE(QFileInfo(dir).isDir());
        why = QStringLiteral("文件夹不存在或所在的磁盘已移除：");
    } else {
        dir = outside(QStringLiteral("calls"));
        ASSERT_TRUE(QDir().mkpath(dir));
        readOnly.emplace(dir);
        if (!readOnly->made()) GTEST_SKIP() << "needs a read-only bind mount";
        why = QStringLiteral("文件夹只读，不能写入：");
    }
    why += QDir::toNativeSeparators(dir);
    backUp(dir);
    dialogs.answer(dir);
    main_->mnik5100->trigger();
    EXPECT_EQ(texts(), (QStringList{" 备份失败 ！ \n" + why, " 备份失败 ！ \n" + why}));
}

INSTANTIATE_TEST_SUITE_P(Folders, BackupOntoAnUnwritableFolder,
                         ::testing::Values(UnwritableFolder{"ReadOnly", false},
                                           UnwritableFolder{"PulledOut", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Renames of the given paths fail for real from the nth on: strace,
// attached to this very process, makes the kernel's answer EIO (a stick
// that fails as it is written).
class FailingRenames {
public:
    FailingRenames(const QStringList& paths, int from) {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()) return;
        QStringList arguments{"-f", "-qq", "-o", "/dev/null", "-p", QString::number(::getpid())};
        for (const QString& path : paths) arguments << "-P" << path;
        arguments
            << "-e"
            << "trace=rename,renameat,renameat2"
            << "-e"
            << QStringLiteral("inject=rename,renameat,renameat2:error=EIO:when=%1+").arg(from);
        tracer_.start(strace, arguments);
        attached_ = tracer_.waitForStarted() && pumpUntil([] { return tracerOfThis() != 0; });
    }
    ~FailingRenames() { stop(); }
    bool attached() const { return attached_; }
    void stop() {
        if (tracer_.state() == QProcess::NotRunning) return;
        tracer_.terminate();
        tracer_.waitForFinished();
        pumpUntil([] { return tracerOfThis() == 0; });
    }

private:
    static int tracerOfThis() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        const QRegularExpression tracer(QStringLiteral("TracerPid:\\s*(\\d+)"));
        return tracer.match(QString::fromLatin1(status.readAll())).captured(1).toInt();
    }
    QProcess tracer_;
    bool attached_ = false;
};

// The earlier backup went aside and the new recordings in, then the disk
// failed: the switch can be neither finished nor taken back. Its entry and
// the staging folder with the earlier backup stay, the box says so, and the
// user's next login carries the switch to its end.
TEST_F(RecordBackup, ASwitchThatCannotBeTakenBackKeepsItsEntryAndStaging) {
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    ASSERT_EQ(texts(), QStringList{kSucceeded});
    const QStringList earlier = filesBelow(dir + "/record");
    putRecording("new.spx", "new");
    messages.boxes.clear();
    messages.answer(platform::IDOK);
    {
        // The moves aside of "record" (1st) and "record.bin" (2nd), and the
        // take-back's move of the new "record" (3rd): all but the first fail.
        FailingRenames failing({dir + "/record", dir + "/record.bin"}, 2);
        if (!failing.attached()) GTEST_SKIP() << "needs strace attached to this process";
        backUp(dir);
    }
    EXPECT_EQ(texts(), (QStringList{kOverwrite, QStringLiteral(" 备份失败 ！ \n") +
                                                    backup::LeftUnfinishedText(dir)}));
    // The earlier recordings are kept in the staging folder, named by an entry.
    QStringList staging = entries(dir).filter(QRegularExpression("^\\.telcompanion-backup-"));
    ASSERT_EQ(staging.size(), 1);
    EXPECT_EQ(filesBelow(dir + '/' + staging.front() + "/record.old"), earlier);
    EXPECT_FALSE(workEntries(dir).isEmpty());

    main_.reset();
    logIn(QString());
    EXPECT_EQ(filesBelow(dir + "/record"), filesBelow(main_->RecordDir));
    EXPECT_EQ(sqliteRows(dir + "/record.bin", kWords), userRows(kWords));
}

// A database the backup could not be restored from is no backup: a table
// or column missing or added since the login, and the box says it failed.
class RecordBackupOfAnUnlikeDatabase : public RecordBackup,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordBackupOfAnUnlikeDatabase, IsNotReportedAsMade) {
    seed(QString::fromLatin1(GetParam()));
    const QString dir = outside(QStringLiteral("calls"));
    backUp(dir);
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份失败 ！ ")});
    EXPECT_FALSE(QFileInfo::exists(dir + "/record.bin"));
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordBackupOfAnUnlikeDatabase,
                         ::testing::Values("DROP TABLE VoiceRecord",
                                           "ALTER TABLE CallRecord DROP COLUMN CRec_Status",
                                           "ALTER TABLE LeaveWord ADD COLUMN LW_Extra TEXT"));

INSTANTIATE_TEST_SUITE_P(Disks, RecordRestoreFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return std::string(FullDisk::name(info.param)); });

}  // namespace
