// The card view's backups and their restore, through the real main window,
// its menus and a user database on disk.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include "BackupFixture.h"
#include "platform/MessageService.h"
#include "support/FifoWatchdog.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

namespace {

// One ordered query for each table the card backup carries: card groups, cards, departments, staff
// and the two local-information tables. cards() joins each table's rows, so two databases compare
// table by table, and the ORDER BY on each key fixes the row order.
const QString kCardTables[] = {
    QStringLiteral("SELECT * FROM GrpCard ORDER BY Grp_Id"),
    QStringLiteral("SELECT * FROM BusinessCard ORDER BY BC_Id"),
    QStringLiteral("SELECT * FROM Department ORDER BY Dep_Id"),
    QStringLiteral("SELECT * FROM Staff ORDER BY SC_Id"),
    QStringLiteral("SELECT * FROM GrpResource ORDER BY RGrp_Id"),
    QStringLiteral("SELECT * FROM LocalResource ORDER BY LR_Id"),
};
// Gives a single row of three counts: call, voice and leave-word records. The seeded user reads
// "1|1|1", and a backup that holds no records reads "0|0|0".
const QString kRecordCounts = QStringLiteral(
    "SELECT (SELECT count(*) FROM CallRecord), (SELECT count(*) FROM VoiceRecord), "
    "(SELECT count(*) FROM LeaveWord)");
// The question restore() answers with IDOK. A restore through the import button shows it before
// anything else, so every expected text list of a restore starts with it.
const QString kRestoreQuestion = QStringLiteral(
    "从备份读入数据将会清空当前用户的数据记录.\n确定\t清空并读入数据.\n取消\t取消从备份读入");
// Shown after the restore question when the chosen file cannot be taken as a card backup. The
// failure cases expect it only where they are marked as reported.
const QString kUnpackError = QStringLiteral("数据解包出现错误！请重新接收数据。");
const QString kCardNames = QStringLiteral("SELECT BC_Name FROM BusinessCard ORDER BY BC_Id");

// Each test starts from one user on disk with one card group, two cards, a department with one
// staff member, one local resource group with one resource, and one row of each record kind.
class CardBackup : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        // The two DELETEs come first so that GrpCard and Department hold only the rows inserted
        // here, whatever the user database held before.
        seed(QStringLiteral(
            "DELETE FROM GrpCard; DELETE FROM Department;"
            "INSERT INTO GrpCard VALUES (1, 0, '客户', 1, 0);"
            "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Abbreviate, BC_Order, BC_Status)"
            " VALUES (1, 1, '王小明', 'wxm', 1, 0), (2, 1, '李四', 'ls', 2, 0);"
            "INSERT INTO Department VALUES (1, 0, 0, '销售部', '', '', '', '', '', '', '', '', 1, "
            "0);"
            "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name, SC_Abbreviate, SC_Order, SC_Stat)"
            " VALUES (1, 1, '赵六', 'zl', 1, 0);"
            "INSERT INTO GrpResource VALUES (1, '医院', 0, 1, 0);"
            "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name) VALUES (1, 1, '人民医院');"
            "INSERT INTO CallRecord VALUES (1, 0, 1, '王', '1001', '2024-01-01 10:00:00', 30, 0, "
            "0);"
            "INSERT INTO VoiceRecord VALUES (1, 1, '/mnt/a.spx', '2024-01-01', 30, 0, '');"
            "INSERT INTO LeaveWord VALUES (1, '/mnt/b.spx', '留言', '2024-01-02', 12, 0);"));
        // Loading the tree writes the list caches. The ASSERT stops a test at once if they are
        // missing, because restore tests later check CacheFilesExist(1) again as proof that the
        // tree was loaded anew.
        main_->LoadCardTree();
        ASSERT_TRUE(main_->CacheFilesExist(1));
    }
    // Returns one joined string per table, in kCardTables order, so equal results mean every card
    // table matches row for row.
    QStringList cards(const QString& file) const {
        QStringList all;
        for (const QString& sql : kCardTables) all += sqliteRows(file, sql).join('/');
        return all;
    }
    // Writes a backup of the given kind into a folder outside the data folder.
    QString backUp(QAction* entry, const QString& name) {
        // The folder answer is queued before the menu entry fires, because the entry asks for its
        // folder while it runs. The returned path is only where the named file is expected;
        // nothing here checks that it exists.
        const QString dir = outside(QStringLiteral("cards"));
        dialogs.answer(dir);
        entry->trigger();
        return dir + '/' + name;
    }
    // Answers are queued in the order the window asks: the question first, then the file dialog.
    // The cancelled-dialog case shows this, since it still produces the question.
    void restore(const QString& file) {
        messages.answer(platform::IDOK);
        dialogs.answer(file);
        main_->ImportBtn->click();
    }
};

// Pairs the object name of a menu action, looked up with findChild, with the file name that action
// writes into the chosen folder.
struct BackupKind {
    const char* entry;
    const char* file;
};
// Lets gtest print a failing parameter as its action name instead of as raw bytes.
void PrintTo(const BackupKind& kind, std::ostream* out) {
    *out << kind.entry;
}

class CardBackupKinds : public CardBackup, public ::testing::WithParamInterface<BackupKind> {};

// For each backup kind, checks two things in turn. First, the backup copies the card tables
// exactly, carries no records, leaves nothing else in the folder and leaves the user's records
// alone. Second, after the user's cards are changed, a restore brings back the whole backed-up
// set.
TEST_P(CardBackupKinds, WritesCardsWithoutRecordsAndRestoresThemWhole) {
    QAction* entry = main_->findChild<QAction*>(QString::fromLatin1(GetParam().entry));
    ASSERT_NE(entry, nullptr);
    const QStringList before = cards(main_->UserDbFile);
    const QString file = backUp(entry, QString::fromLatin1(GetParam().file));

    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份成功 ！ ")});
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral(" 导出备份 "));
    // Only one dialog is asked for, and it asks for a folder, not a file.
    EXPECT_TRUE(dialogs.asked[0].folder);
    EXPECT_EQ(cards(file), before);
    EXPECT_EQ(sqliteRows(file, kRecordCounts), QStringList{"0|0|0"});
    EXPECT_EQ(
        QDir(outside("cards")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QString::fromLatin1(GetParam().file)});
    EXPECT_EQ(userRows(kRecordCounts), QStringList{"1|1|1"});

    // Three changes a restore must undo: card 1 removed, card 9 added, and the staff member
    // renamed.
    seed(
        QStringLiteral("DELETE FROM BusinessCard WHERE BC_Id = 1;"
                       "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (9, 1, '新人');"
                       "UPDATE Staff SET SC_Name = '改名';"));
    main_->LoadCardTree();
    // Clears the backup's success box so that texts() afterwards holds only what the restore said.
    messages.boxes.clear();
    restore(file);

    EXPECT_EQ(texts(), QStringList{kRestoreQuestion});
    EXPECT_EQ(cards(main_->UserDbFile), before);
    EXPECT_EQ(userRows(kRecordCounts), QStringList{"1|1|1"});
    // After the restore, no file named Rec.bin is left in the user folder.
    EXPECT_FALSE(QFileInfo::exists(main_->UserDir + "Rec.bin"));
    EXPECT_TRUE(main_->CacheFilesExist(1));
}

// Test names end in the action's object name, for example .../mnik5100, because of the naming
// lambda.
INSTANTIATE_TEST_SUITE_P(Kinds, CardBackupKinds,
                         ::testing::Values(BackupKind{"mnik5100", "k5100.bin"},
                                           BackupKind{"mnik5100v", "k5100v.bin"},
                                           BackupKind{"pmiExportBackup", "k5200v.bin"}),
                         [](const auto& info) { return std::string(info.param.entry); });

// The list files only mirror the database: without them (a full disk) the
// cards that are stored are backed up all the same; only a user without
// cards has nothing to back up.
TEST_F(CardBackup, NothingToBackUpOnlyWithoutStoredCards) {
    // Holds a name used for the trace and for the case's own folder, SQL run before the backup,
    // and whether a backup is expected.
    struct Case {
        const char* name;
        const char* sql;
        bool backedUp;
    };
    // NoCards empties only the four card tables; the local-information tables keep their rows.
    // Even so, a warning is expected, so local information alone does not count as data to back
    // up.
    for (const Case& c :
         {Case{"StoredCardsWithoutLists", "", true},
          Case{"NoCards",
               "DELETE FROM GrpCard; DELETE FROM BusinessCard; DELETE FROM Department;"
               "DELETE FROM Staff",
               false}}) {
        SCOPED_TRACE(c.name);
        // Resets boxes, beeps and dialog requests so each case is judged on its own output.
        messages.boxes.clear();
        messages.beeps = 0;
        dialogs.asked.clear();
        seed(QString::fromLatin1(c.sql));
        // Both cases lose the list files, so the only difference between them is what the database
        // holds.
        main_->DeleteCacheFiles();
        // Each case gets its own folder, so the second case never finds the first case's k5100.bin
        // and is never asked about overwriting it.
        const QString dir = outside(QString::fromLatin1(c.name));
        dialogs.answer(dir);
        main_->mnik5100->trigger();
        if (c.backedUp) {
            EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份成功 ！ ")});
            EXPECT_EQ(cards(dir + "/k5100.bin"), cards(main_->UserDbFile));
            continue;
        }
        EXPECT_EQ(texts(), QStringList{QStringLiteral(" 没有数据需要备份 ！ ")});
        // A warning icon, one beep and no folder dialog show that the empty check runs before the
        // user is asked where to write.
        EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONWARNING);
        EXPECT_EQ(messages.beeps, 1);
        EXPECT_TRUE(dialogs.asked.isEmpty());
    }
}

// A FIFO chosen as the backup would block the window for good: it is refused
// at once, and the cards stay.
TEST_F(CardBackup, AFifoChosenAsTheBackupIsRefusedWithoutBlocking) {
    const QStringList before = cards(main_->UserDbFile);
    // A FIFO is made where the open dialog will point. fired() staying false after done() is the
    // test's evidence that the restore returned without waiting on it.
    FifoWatchdog fifo(folder.file(QStringLiteral("fifo.bin")));
    ASSERT_TRUE(fifo.made());
    restore(folder.file(QStringLiteral("fifo.bin")));
    fifo.done();
    EXPECT_FALSE(fifo.fired());
    // The FIFO gets the same answer as an unreadable file: the question, then the unpack error.
    EXPECT_EQ(texts(), (QStringList{kRestoreQuestion, kUnpackError}));
    EXPECT_EQ(cards(main_->UserDbFile), before);
}

// Runs two backups in turn. Cancelling the overwrite question keeps the old file byte for byte.
// Confirming it replaces only k5100.bin, keeps notes.txt, and leaves no other entry behind.
TEST_F(CardBackup, ExistingFolderKeepsItsOtherFilesAndCancelKeepsTheOldBackup) {
    const QString dir = outside(QStringLiteral("cards"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(writeFileBytes(dir + "/notes.txt", "mine"));
    ASSERT_TRUE(writeFileBytes(dir + "/k5100.bin", "old backup"));

    // This answer is queued before backUp() queues the folder, matching the window's order when a
    // backup file already exists.
    messages.answer(platform::IDCANCEL);
    backUp(main_->mnik5100, QStringLiteral("k5100.bin"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 确定覆盖旧的备份文件吗 ？ ")});
    EXPECT_EQ(readFileBytes(dir + "/k5100.bin"), "old backup");

    messages.answer(platform::IDOK);
    backUp(main_->mnik5100, QStringLiteral("k5100.bin"));
    EXPECT_EQ(texts().last(), QStringLiteral(" 备份成功 ！ "));
    EXPECT_EQ(readFileBytes(dir + "/notes.txt"), "mine");
    EXPECT_EQ(cards(dir + "/k5100.bin"), cards(main_->UserDbFile));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"k5100.bin", "notes.txt"}));
}

// A folder holding other backups only is no old card backup: nothing is
// asked, and what was there stays.
TEST_F(CardBackup, AFirstCardBackupIntoAFolderOfOtherBackupsAsksNothing) {
    // The folder holds a record subfolder, a record.bin and a k5100.bin. Exporting k5200v.bin
    // through pmiExportBackup must show only the success box, so another kind's file does not
    // count as an old backup here.
    const QString dir = outside(QStringLiteral("cards"));
    ASSERT_TRUE(QDir().mkpath(dir + "/record"));
    ASSERT_TRUE(writeFileBytes(dir + "/record.bin", "record backup"));
    ASSERT_TRUE(writeFileBytes(dir + "/k5100.bin", "another model's backup"));

    backUp(main_->pmiExportBackup, QStringLiteral("k5200v.bin"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral(" 备份成功 ！ ")});
    EXPECT_EQ(cards(dir + "/k5200v.bin"), cards(main_->UserDbFile));
    EXPECT_EQ(readFileBytes(dir + "/record.bin"), "record backup");
    EXPECT_EQ(readFileBytes(dir + "/k5100.bin"), "another model's backup");
}

// A restore that cannot take a whole card set leaves the user's cards and
// local information as they were, whatever went wrong.
class CardRestoreFailures : public CardBackup,
                            public ::testing::WithParamInterface<BadBackupFile> {};

// Every bad file is refused whole. The question always appears, since it comes before the dialog;
// the unpack error is expected only when reported is set; and the caches are rebuilt.
TEST_P(CardRestoreFailures, LeaveTheCardsAsTheyWere) {
    const QStringList before = cards(main_->UserDbFile);
    // Builds the bad file in the fixture folder and returns its path. The cancelled case returns
    // an empty QString, which the dialog script gives back as a cancel.
    const QString file = GetParam().makeFile(folder.path());
    restore(file);
    EXPECT_EQ(cards(main_->UserDbFile), before);
    QStringList expected{kRestoreQuestion};
    if (GetParam().reported) expected << kUnpackError;
    EXPECT_EQ(texts(), expected);
    EXPECT_FALSE(QFileInfo::exists(main_->UserDir + "Rec.bin"));
    EXPECT_TRUE(main_->CacheFilesExist(1));  // the tree was loaded again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardRestoreFailures,
    ::testing::Values(
        BadBackupFile{"DialogCancelled", [](const QString&) { return QString(); }, false},
        BadBackupFile{"NotADatabase",
                      [](const QString& dir) {
                          // A text file, so the open fails on the format, not on the tables.
                          return fileWithBytes(dir, "text.bin", "this is no database\n");
                      },
                      true},
        BadBackupFile{"EmptyFile",
                      [](const QString& dir) { return fileWithBytes(dir, "empty.bin", ""); }, true},
        BadBackupFile{"DatabaseMissingACardTable",
                      [](const QString& dir) {
                          // The copy also gains a card. If the remaining tables were taken even
                          // though Staff is missing, that card would change the user's
                          // BusinessCard rows and fail the comparison.
                          return templateChangedBy(
                              dir, "other.bin",
                              "INSERT INTO BusinessCard (Grp_Id, BC_Name) VALUES (1, '新');"
                              "DROP TABLE Staff");
                      },
                      true},
        BadBackupFile{"MissingFile", [](const QString& dir) { return dir + "/gone.bin"; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Tables that are not what a backup holds are refused before anything is
// read from them: a view that yields rows without end would otherwise be read
// until memory runs out.
const char kEndlessCards[] =
    "DROP TABLE BusinessCard; CREATE VIEW BusinessCard AS WITH RECURSIVE n(i) AS (SELECT 1 "
    "UNION ALL SELECT i + 1 FROM n) SELECT i AS BC_Id, 1 AS Grp_Id, '0' AS BC_IconId, 'x' AS "
    "BC_Name, '' AS BC_Title, '' AS BC_Company, '' AS BC_Mobile, '' AS BC_Mobile2, '' AS "
    "BC_Phone, '' AS BC_AnotherPhone, '' AS BC_Extension, '' AS BC_Extension2, '' AS "
    "BC_HomePhone, '' AS BC_Fax, '' AS BC_Email, '' AS BC_PostCode, '' AS BC_PhoneAreaCode, '' "
    "AS BC_Address, 'x' AS BC_Abbreviate, '' AS BC_Note, '' AS BC_Ring, '' AS BC_Dep, i AS "
    "BC_Order, 0 AS BC_Status FROM n";

// Adds group 5 before the given SQL, so every hostile file has a row the user lacks. If any of the
// file were read in, GrpCard would differ from the rows captured before the restore.
QString templateWith(const QString& dir, const char* name, const QString& sql) {
    return templateChangedBy(dir, QString::fromLatin1(name),
                             "INSERT INTO GrpCard VALUES (5, 0, '新组', 5, 0);" + sql);
}

// A second instantiation of the same suite: views in place of tables, one extra column and one
// missing column must each end in the unpack error.
INSTANTIATE_TEST_SUITE_P(
    HostileTables, CardRestoreFailures,
    ::testing::Values(
        BadBackupFile{"CardTableIsAViewWithoutEnd",
                      [](const QString& dir) {
                          return templateWith(dir, "view.bin", QString::fromUtf8(kEndlessCards));
                      },
                      true},
        BadBackupFile{"LocalTableIsAView",
                      [](const QString& dir) {
                          return templateWith(
                              dir, "local.bin",
                              "DROP TABLE GrpResource; CREATE VIEW GrpResource AS SELECT 1 AS "
                              "RGrp_Id, 'x' AS RGrp_Name, 0 AS RGrp_Level, 1 AS RGrp_Order, 0 "
                              "AS RGrp_Status");
                      },
                      true},
        BadBackupFile{"CardTableWithAnotherColumn",
                      [](const QString& dir) {
                          // Staff gains a column. Together with the next case, this shows the
                          // columns must match exactly, neither more nor fewer.
                          return templateWith(dir, "column.bin",
                                              "ALTER TABLE Staff ADD COLUMN SC_Extra TEXT");
                      },
                      true},
        BadBackupFile{"GroupTableWithoutAColumn",
                      [](const QString& dir) {
                          return templateWith(dir, "lacking.bin",
                                              "ALTER TABLE GrpCard DROP COLUMN Grp_Status");
                      },
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// A backup opened through pmiImportback after the list files are gone. No box appears, and the
// backup's cards are added after the user's. The backup's card 张三 also had id 1, yet ORDER BY
// BC_Id lists it third, after ids 1 and 2, so it gets a new id. Empty or absent abbreviations are
// filled with capital initials: 张三 becomes ZS, and the staff member 李四 becomes LS.
TEST_F(CardBackup, WithoutCardListsTheBackupIsAppendedWithoutAskingAndAbbreviationsFilled) {
    const QString file = folder.copyTemplate(QStringLiteral("plain.bin"));
    // GrpCard is emptied in the backup, yet its card referring to group 1 is still added.
    sqliteExec(file, QStringLiteral("DELETE FROM GrpCard;"
                                    "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) "
                                    "VALUES (1, 1, '张三');"
                                    "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name, SC_Abbreviate) "
                                    "VALUES (1, 1, '李四', '');"));
    main_->DeleteCacheFiles();
    dialogs.answer(file);
    main_->pmiImportback->trigger();

    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(userRows(QStringLiteral("SELECT BC_Name, BC_Abbreviate FROM BusinessCard ORDER BY "
                                      "BC_Id")),
              (QStringList{"王小明|wxm", "李四|ls", "张三|ZS"}));
    EXPECT_EQ(userRows(QStringLiteral("SELECT SC_Name, SC_Abbreviate FROM Staff ORDER BY SC_Id")),
              (QStringList{"赵六|zl", "李四|LS"}));
    // The backup brings no local information: the user's stays.
    EXPECT_EQ(userRows(QStringLiteral("SELECT LR_Name FROM LocalResource")),
              QStringList{"人民医院"});
}

// Runs two restores. The first backup has cards but no local information: its card replaces the
// user's two cards, and the local resource stays. The second has local information and no cards.
TEST_F(CardBackup, LocalInformationIsReplacedOnlyWhenTheBackupBringsSome) {
    const QString without = folder.copyTemplate(QStringLiteral("without.bin"));
    sqliteExec(without,
               QStringLiteral("INSERT INTO GrpCard VALUES (1, 0, '组', 1, 0);"
                              "INSERT INTO BusinessCard (Grp_Id, BC_Name) VALUES (1, '甲');"));
    restore(without);
    EXPECT_EQ(userRows(kCardNames), QStringList{"甲"});
    EXPECT_EQ(userRows(QStringLiteral("SELECT LR_Name FROM LocalResource")),
              QStringList{"人民医院"});

    const QString with = folder.copyTemplate(QStringLiteral("with.bin"));
    sqliteExec(with, QStringLiteral("INSERT INTO GrpResource VALUES (3, '学校', 0, 1, 0);"
                                    "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name) VALUES "
                                    "(4, 3, '一中');"));
    restore(with);
    // The second backup carries no cards, so the user ends with none: a restore replaces the card
    // set whole rather than merging it.
    EXPECT_TRUE(userRows(kCardNames).isEmpty());
    EXPECT_EQ(userRows(QStringLiteral("SELECT RGrp_Name FROM GrpResource")), QStringList{"学校"});
    EXPECT_EQ(userRows(QStringLiteral("SELECT LR_Name FROM LocalResource")), QStringList{"一中"});
}

class CardBackupFullDisk : public CardBackup,
                           public ::testing::WithParamInterface<FullDisk::Kind> {};

// The first backup succeeds and its bytes are kept. A 100000-character note then makes the next
// backup larger than the 4096 bytes left. That failed write must leave the old file unchanged and
// no other entry in the folder.
TEST_P(CardBackupFullDisk, AFailedBackupKeepsTheOldFileWhole) {
    FullDisk disk(GetParam());
    const QString dir = disk.file(QStringLiteral("cards"));
    dialogs.answer(dir);
    main_->mnik5100->trigger();
    ASSERT_EQ(texts(), QStringList{QStringLiteral(" 备份成功 ！ ")});
    const QByteArray old = readFileBytes(dir + "/k5100.bin");
    seed(
        QStringLiteral("INSERT INTO BusinessCard (Grp_Id, BC_Name, BC_Note) VALUES (1, '大', "
                       "printf('%.100000c', 'x'))"));
    main_->LoadCardTree();

    disk.leaveRoom(4096);
    // k5100.bin already exists, so the overwrite question is asked and confirmed here.
    messages.answer(platform::IDOK);
    dialogs.answer(dir);
    main_->mnik5100->trigger();
    // Room is made before the checks so the test's own reads and the fixture's teardown can write
    // again.
    disk.makeRoom();

    EXPECT_TRUE(texts().last().startsWith(QStringLiteral(" 备份失败 ！ ")));
    // Where the disk really is full, the box says so.
    if (disk.kind() == FullDisk::Kind::SmallTmpfs) {
        EXPECT_TRUE(texts().last().contains(QStringLiteral("磁盘空间不足")))
            << texts().last().toStdString();
    }
    EXPECT_EQ(messages.boxes.last().caption, QStringLiteral(" 错误 "));
    EXPECT_EQ(readFileBytes(dir + "/k5100.bin"), old);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"k5100.bin"});
}

// The user is logged in again under the limited disk, so the user database itself sits where space
// runs out. The backup carries a 200000-character note, far beyond the 4096 bytes left, and the
// cards must stay as they were.
TEST_P(CardBackupFullDisk, ARestoreOnAFullDiskLeavesTheCardsAsTheyWere) {
    FullDisk disk(GetParam());
    const QString backupFile = folder.copyTemplate(QStringLiteral("big.bin"));
    sqliteExec(backupFile, QStringLiteral("INSERT INTO BusinessCard (Grp_Id, BC_Name, BC_Note) "
                                          "VALUES (1, '大', printf('%.200000c', 'x'))"));
    // The window is destroyed before logging in again at the disk path; the next line builds the
    // new one.
    main_.reset();
    logIn(disk.path() + '/');
    seed(QStringLiteral("INSERT INTO BusinessCard (Grp_Id, BC_Name) VALUES (1, '留下')"));
    main_->LoadCardTree();
    const QStringList before = cards(main_->UserDbFile);

    disk.leaveRoom(4096);
    restore(backupFile);
    disk.makeRoom();

    EXPECT_EQ(cards(main_->UserDbFile), before);
    // The full disk is named; the backup is not blamed.
    EXPECT_TRUE(texts().last().startsWith(QStringLiteral("从备份读入数据失败！磁盘空间不足：")))
        << texts().last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(main_->UserDir + "Rec.bin"));
    main_.reset();  // before the disk goes
}

// Both full-disk tests run once with each kind of limit, named by FullDisk::name.
INSTANTIATE_TEST_SUITE_P(Disks, CardBackupFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return std::string(FullDisk::name(info.param)); });

}  // namespace
