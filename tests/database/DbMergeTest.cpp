/*
 * Exercises the copy and merge routines of TDBManage and TDBApp, using two fresh database files
 * per test: the user's and a received one. A test queues seeding SQL per file through addSql and
 * the addCall, addVoice and addWord helpers, and runs it with seed(). It then builds the manager
 * on one file and calls CopyTable, ImportRecords, MergeLeaveWords, the clearing or table-taking
 * methods, or FillAbbreviations. Results are checked through return codes, sqliteRows dumps of the
 * tables, and access.calls counts of how often an entry point such as BatchInsert or DbOpen ran.
 * In every test seed() runs before the manager is built, and LoopTurnsBetweenSteps lets Qt timers
 * fire inside a running copy or merge.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QTimer>

#include "database/Dbmanage.h"
#include "database/WorkSteps.h"
#include "support/DbFixture.h"

namespace {

// The step a window registers: its event loop turns between two steps.
class LoopTurnsBetweenSteps {
public:
    // Installs processEvents as the database step and keeps whatever setDatabaseStep returned.
    // Queued timers, such as a QTimer::singleShot(0) or a zero-interval ticker, then fire between
    // steps of the copy or merge; without this guard they would only fire after the call returned.
    LoopTurnsBetweenSteps()
        : previous_(setDatabaseStep([] { QCoreApplication::processEvents(); })) {}
    // Puts the earlier step back, so later tests run without the event loop turning inside
    // database work.
    ~LoopTurnsBetweenSteps() { setDatabaseStep(previous_); }
    // Copying is deleted so that each installed step is restored exactly once; two copies would
    // both restore on destruction.
    LoopTurnsBetweenSteps(const LoopTurnsBetweenSteps&) = delete;
    LoopTurnsBetweenSteps& operator=(const LoopTurnsBetweenSteps&) = delete;

private:
    // The step that was active before construction, held only to be restored by the destructor.
    std::function<void()> previous_;
};

// Every dump names its columns and orders by id, so two dumps compare equal only if ids and values
// match row for row.
const char* const kCallsDump =
    "SELECT CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate, "
    "CRec_CallSeconds, CRec_RecSeconds, CRec_Status FROM CallRecord ORDER BY CRec_Id";
const char* const kVoicesDump =
    "SELECT VRec_Id, CRec_Id, VRec_RecFile, VRec_RecDate, VRec_RecSeconds, VRec_Status, VRec_Note "
    "FROM VoiceRecord ORDER BY VRec_Id";
const char* const kWordsDump =
    "SELECT LW_Id, LW_RecFile, LW_Title, LW_Date, LW_Seconds, LW_State FROM LeaveWord "
    "ORDER BY LW_Id";

// A user database and a received one, both copies of the template.
class DbMerge : public DbFixture {
protected:
    // Default member initializers run for each test instance before its body, so every test starts
    // from its own untouched copies.
    QString user_ = copy("user.db");
    QString received_ = copy("Rec.bin");

    // Concatenates calls, recordings and voice messages in that fixed order. An unchanged dump
    // therefore means none of the three record tables changed, ids included.
    QStringList dump(const QString& path) const {
        return sqliteRows(path, kCallsDump) + sqliteRows(path, kVoicesDump) +
               sqliteRows(path, kWordsDump);
    }
    // Seeding statements are gathered per file and run in one go by seed(),
    // one transaction per file.
    void seed() {
        // QMap iterates in key order, so files are seeded in path order. The map is cleared
        // afterwards so that a second seed() does not run the same inserts again and hit duplicate
        // ids.
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
            sqliteExec(it.key(), "BEGIN;" + it.value() + "COMMIT;");
        pending_.clear();
    }
    // Statements are appended without a separator, so every caller's SQL must end in ';' for the
    // batch to stay valid.
    void addSql(const QString& path, const QString& sql) { pending_[path] += sql; }
    // After .arg(id) fills %1, the two-argument .arg fills the lowest remaining markers, %2 with
    // recFile and %3 with phone, and .arg(recSeconds) fills %4. Call seconds stay 45. The tests
    // pass "1" as recFile for a call that carries recordings and "0" for one that does not.
    void addCall(const QString& path, int id, const QString& recFile,
                 const QString& phone = "13800000001", int recSeconds = 30) {
        addSql(path, QStringLiteral("INSERT INTO CallRecord VALUES (%1, 0, '%2', '张三', '%3', "
                                    "'2026-12-01 10:00:00', 45, %4, 0);")
                         .arg(id)
                         .arg(recFile, phone)
                         .arg(recSeconds));
    }
    // The note is inserted as a SQL literal: callers pass "'text'" for text and "NULL" for a real
    // NULL.
    void addVoice(const QString& path, int id, int callId, const QString& file,
                  const QString& note) {
        addSql(path, QStringLiteral("INSERT INTO VoiceRecord VALUES (%1, %2, '%3', "
                                    "'2026-12-01 10:00:00', 40, 0, %4);")
                         .arg(id)
                         .arg(callId)
                         .arg(file, note));
    }
    // Only id and file vary; title, date, seconds and state are the same for every voice message.
    void addWord(const QString& path, int id, const QString& file) {
        addSql(path, QStringLiteral("INSERT INTO LeaveWord VALUES (%1, '%2', '留言', "
                                    "'2026-12-02 09:00:00', 12, 0);")
                         .arg(id)
                         .arg(file));
    }

private:
    // Path of a database file mapped to the SQL still to run on it.
    QMap<QString, QString> pending_;
};

// The received LeaveWord table is never seeded here. An empty source gives -1 rather than 0, no
// batch insert is attempted, and the user's row stays.
TEST_F(DbMerge, CopyingEmptyTableCopiesNothing) {
    addWord(user_, 1, "a.spx");
    seed();
    const QStringList before = dump(user_);
    TDBManage db(user_);
    EXPECT_EQ(db.CopyTable(received_, user_, "LeaveWord"), -1);
    EXPECT_EQ(access.calls("BatchInsert"), 0);
    EXPECT_EQ(dump(user_), before);
}

// The user's GrpCard is emptied first, so the received ids 7 and 9 are free and kept. The return
// value is the number of rows copied.
TEST_F(DbMerge, CopyingAppendsRowsWithTheirIds) {
    sqliteExec(received_,
               "DELETE FROM GrpCard; INSERT INTO GrpCard VALUES (7,0,'客户',0,0);"
               "INSERT INTO GrpCard VALUES (9,0,'同事',1,0);");
    addSql(user_, "DELETE FROM GrpCard;");
    seed();
    TDBManage db(user_);
    EXPECT_EQ(db.CopyTable(received_, user_, "GrpCard"), 2);
    EXPECT_EQ(sqliteRows(user_, "SELECT * FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"7|0|客户|0|0", "9|0|同事|1|0"}));
}

// Copying is no merge: the same rows copied twice are stored twice, the
// second time under new ids.
TEST_F(DbMerge, CopyingTheSameRowsTwiceAppendsThemTwice) {
    // On the second copy ids 7 and 8 are already taken, so the same two rows arrive under fresh
    // ids; four distinct ids prove nothing was overwritten.
    sqliteExec(received_,
               "DELETE FROM GrpCard; INSERT INTO GrpCard VALUES (7,0,'a',0,0),(8,0,'b',1,0);");
    addSql(user_, "DELETE FROM GrpCard;");
    seed();
    TDBManage db(user_);
    ASSERT_EQ(db.CopyTable(received_, user_, "GrpCard"), 2);
    ASSERT_EQ(db.CopyTable(received_, user_, "GrpCard"), 2);
    EXPECT_EQ(sqliteRows(user_, "SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"a", "b", "a", "b"}));
    EXPECT_EQ(sqliteRows(user_, "SELECT COUNT(DISTINCT Grp_Id) FROM GrpCard"), QStringList{"4"});
}

// A long table is read and inserted a batch at a time, every row kept as it
// was, NULLs included; a view of that name is no table to copy from.
TEST_F(DbMerge, CopyingALongTableKeepsEveryRowAndReadsOnlyTables) {
    // Inserts 2500 cards, with every seventh name NULL (i = 7, 14, ...), to check that NULL
    // survives the copy.
    sqliteExec(received_,
               "DELETE FROM GrpCard; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
               "n WHERE i < 2500) INSERT INTO GrpCard SELECT i, i % 3, CASE WHEN i % 7 = 0 THEN "
               "NULL ELSE '组' || i END, i, 0 FROM n;");
    addSql(user_, "DELETE FROM GrpCard;");
    seed();
    TDBManage db(user_);
    // Counted after construction, so only the copy's batch inserts enter the difference.
    const int batches = access.calls("BatchInsert");
    EXPECT_EQ(db.CopyTable(received_, user_, "GrpCard"), 2500);
    // Three batches for 2500 rows means a batch holds between 834 and 1249 rows, since
    // ceil(2500/834) = ceil(2500/1249) = 3.
    EXPECT_EQ(access.calls("BatchInsert") - batches, 3);
    const QString all =
        "SELECT Grp_Id, Grp_Level, ifnull(Grp_Name, 'null'), Grp_Order FROM "
        "GrpCard ORDER BY Grp_Id";
    // Both files are read with the same query, so every row must match in id, level, name and
    // order.
    EXPECT_EQ(sqliteRows(user_, all), sqliteRows(received_, all));

    // Replacing the Staff table with a view of the same name makes CopyTable fail, so a view is
    // not taken as a source table.
    sqliteExec(received_, "DROP TABLE Staff; CREATE VIEW Staff AS SELECT * FROM GrpCard;");
    EXPECT_EQ(db.CopyTable(received_, user_, "Staff"), TDBManage::kCopyFailed);
}

// Three ways to fail are each reported as kCopyFailed, not as the -1 of an empty table: a missing
// source file, a table missing from the source, and a missing destination.
TEST_F(DbMerge, CopyReportsUnreadableSourceAsFailure) {
    seed();
    TDBManage db(user_);
    EXPECT_EQ(db.CopyTable(folder.file("missing.db"), user_, "GrpCard"), TDBManage::kCopyFailed);
    sqliteExec(received_, "DROP TABLE Staff;");
    EXPECT_EQ(db.CopyTable(received_, user_, "Staff"), TDBManage::kCopyFailed);
    EXPECT_EQ(db.CopyTable(received_, folder.file("missing.db"), "GrpCard"),
              TDBManage::kCopyFailed);
}

// With the abort flag already set, all three calls return 0 and the DbOpen count taken after
// construction does not move, so the flag is checked before either file is opened.
TEST_F(DbMerge, AbortFlagStopsBeforeOpeningAnything) {
    seed();
    TDBApp db(user_);
    const int opened = access.calls("DbOpen");
    db.SetAbort(true);
    EXPECT_EQ(db.CopyTable(received_, user_, "GrpCard"), 0);
    EXPECT_EQ(db.ImportRecords(received_), 0);
    EXPECT_EQ(db.MergeLeaveWords(received_), 0);
    EXPECT_EQ(access.calls("DbOpen"), opened);
}

// Twenty voice messages fit in one batch. The zero-delay timer can only fire when
// LoopTurnsBetweenSteps turns the loop, which sets the abort during the copy. The copy returns 0
// after one BatchInsert call and leaves the user's table empty, so the interrupted batch stores
// nothing.
TEST_F(DbMerge, CancelByteSetWhileWaitingStopsTheBatch) {
    for (int i = 1; i <= 20; ++i) addWord(received_, i, QStringLiteral("%1.spx").arg(i));
    seed();
    TDBManage db(user_);
    // The window handles a cancel click while the copy lets messages run.
    const LoopTurnsBetweenSteps turns;
    QTimer::singleShot(0, [&db] { db.SetAbort(true); });
    EXPECT_EQ(db.CopyTable(received_, user_, "LeaveWord"), 0);
    EXPECT_EQ(access.calls("BatchInsert"), 1);
    EXPECT_TRUE(sqliteRows(user_, kWordsDump).isEmpty());
}

// The manager is opened on the received file but clears the file whose path it is given.
TEST_F(DbMerge, ClearRecordsKeepsCardsAndClearCardsKeepsResources) {
    addCall(user_, 1, "1");
    addVoice(user_, 1, 1, "r1.spx", "NULL");
    addWord(user_, 1, "w.spx");
    sqliteExec(user_,
               "INSERT INTO GrpCard VALUES (50,0,'x',5,0);"
               "INSERT INTO GrpResource VALUES (3,'分类',0,0,0);"
               "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name) VALUES (4,3,'n');");
    seed();
    TDBApp db(received_);
    // Clearing records empties calls, recordings and voice messages and leaves card 50 in place.
    // Clearing cards then empties GrpCard but keeps GrpResource and LocalResource rows. A missing
    // file gives false.
    ASSERT_TRUE(db.ClearRecordsInFile(user_));
    EXPECT_TRUE(dump(user_).isEmpty());
    EXPECT_FALSE(sqliteRows(user_, "SELECT * FROM GrpCard WHERE Grp_Id = 50").isEmpty());
    ASSERT_TRUE(db.ClearCardsInFile(user_));
    EXPECT_TRUE(sqliteRows(user_, "SELECT * FROM GrpCard").isEmpty());
    EXPECT_EQ(sqliteRows(user_, "SELECT RGrp_Id FROM GrpResource"), QStringList{"3"});
    EXPECT_EQ(sqliteRows(user_, "SELECT LR_Id FROM LocalResource"), QStringList{"4"});
    EXPECT_FALSE(db.ClearRecordsInFile(folder.file("missing.db")));
}

// The statements run as one: a file where one of them fails keeps the rows
// the earlier ones would have deleted.
TEST_F(DbMerge, ClearingThatFailsPartWayKeepsEveryRow) {
    // Dropping LeaveWord makes one of the clearing statements fail after the user has a call and a
    // recording.
    addCall(user_, 1, "1");
    addVoice(user_, 1, 1, "r1.spx", "NULL");
    seed();
    sqliteExec(user_, "DROP TABLE LeaveWord;");
    TDBApp db(received_);
    const QStringList before = sqliteRows(user_, kCallsDump) + sqliteRows(user_, kVoicesDump);
    // Guards that both rows exist, so the final comparison cannot pass on two empty lists.
    ASSERT_EQ(before.size(), 2);
    EXPECT_FALSE(db.ClearRecordsInFile(user_));
    EXPECT_EQ(sqliteRows(user_, kCallsDump) + sqliteRows(user_, kVoicesDump), before);
}

// A long merge lets the window's event loop turn now and then, so the
// window repaints while it runs.
TEST_F(DbMerge, LongCallMergeLetsTheEventLoopTurn) {
    // Each call gets a distinct phone: the number is padded to four digits, so i = 7 gives
    // "13800000007". The 1000 calls cannot match one another, and all 1000 are stored.
    for (int i = 1; i <= 1000; ++i)
        addCall(received_, i, "0", QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')));
    seed();
    TDBApp db(user_);
    const LoopTurnsBetweenSteps steps;
    int turns = 0;
    // A zero-interval timer fires on every turn of the event loop, so any count above zero shows
    // the merge yielded while it ran.
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();
    EXPECT_EQ(db.ImportRecords(received_), -1);
    ticker.stop();
    EXPECT_GT(turns, 0);
    EXPECT_EQ(sqliteRows(user_, kCallsDump).size(), 1000);
}

// The received call 2 has the same fields as the user's call 5 apart from its id and recording
// flag. It is found, its flag "1" is set on call 5, and both recordings are stored under id 5 with
// their notes: text kept as text, NULL kept as NULL.
TEST_F(DbMerge, KnownCallGainsRecordingsUnderLocalId) {
    addCall(user_, 5, "0");
    addCall(received_, 2, "1");
    addVoice(received_, 1, 2, "r1.spx", "'会议'");
    addVoice(received_, 2, 2, "r2.spx", "NULL");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_, "SELECT CRec_Id, CRec_RecFile FROM CallRecord"),
              QStringList{"5|1"});
    EXPECT_EQ(sqliteRows(user_,
                         "SELECT CRec_Id, VRec_RecFile, VRec_Note FROM VoiceRecord "
                         "ORDER BY VRec_RecFile"),
              (QStringList{"5|r1.spx|会议", "5|r2.spx|<null>"}));
}

// A recording that points at a call whose flag is "0" is not imported, although the call itself
// is.
TEST_F(DbMerge, CallWithoutRecordingFlagBringsNoRecordings) {
    addCall(received_, 2, "0");
    addVoice(received_, 1, 2, "r1.spx", "NULL");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_, "SELECT CRec_RecFile FROM CallRecord"), QStringList{"0"});
    EXPECT_TRUE(sqliteRows(user_, kVoicesDump).isEmpty());
}

// The received recording seconds (99 and 17) are not stored: new calls get 0. Call 2's NULL name
// and phone are stored as empty text. Adding 0 prints the stored seconds as a number.
TEST_F(DbMerge, NewCallsGetZeroRecordingSecondsAndEmptyForNullNames) {
    addCall(received_, 1, "0", "111", 99);
    sqliteExec(received_,
               "INSERT INTO CallRecord VALUES (2, 1, '0', NULL, NULL, "
               "'2026-12-03 08:00:00', 5, 17, 0);");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_,
                         "SELECT CRec_Dir, CRec_Name, CRec_Phone, CRec_CallSeconds, "
                         "CRec_RecSeconds + 0 FROM CallRecord ORDER BY CRec_Dir"),
              (QStringList{"0|张三|111|45|0", "1|||5|0"}));
}

// One merge of a recording's note that the user already has.
struct NoteCase {
    const char* name;
    // Inserted as written, so "NULL" gives a real NULL and "''" an empty text.
    const char* localNote;     // SQL literal
    const char* receivedNote;  // SQL literal
    // The expected note as sqliteRows prints it.
    const char* expected;      // as dumped
};
// Makes gtest print a failing case by its name.
void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << c.name;
}

class MergedNote : public DbMerge, public ::testing::WithParamInterface<NoteCase> {};

// The user holds two recordings with the same file name on one call. Both must end up with the
// expected note, so an update reaches every row of that name.
TEST_P(MergedNote, OfKnownRecording) {
    const NoteCase c = GetParam();
    addCall(user_, 1, "1");
    addVoice(user_, 1, 1, "r1.spx", c.localNote);
    addVoice(user_, 2, 1, "r1.spx", c.localNote);
    addCall(received_, 1, "1");
    addVoice(received_, 1, 1, "r1.spx", c.receivedNote);
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_, "SELECT VRec_Note FROM VoiceRecord ORDER BY VRec_Id"),
              (QStringList{c.expected, c.expected}));
}

// A changed note replaces the local one, and a received empty or NULL note never does. A local
// NULL note is filled from the received one.
INSTANTIATE_TEST_SUITE_P(
    Notes, MergedNote,
    ::testing::Values(NoteCase{"ChangedNoteReplaces", "'旧'", "'新'", "新"},
                      NoteCase{"SameNoteKept", "'同'", "'同'", "同"},
                      NoteCase{"EmptyNoteNeverOverwrites", "'我的备注'", "''", "我的备注"},
                      NoteCase{"NullNoteNeverOverwrites", "'我的备注'", "NULL", "我的备注"},
                      NoteCase{"NoteFillsEmptyLocalNote", "NULL", "'新'", "新"}),
    [](const auto& info) { return std::string(info.param.name); });

// Call 3 has NULL name, phone, date and status. The first merge adds 3 calls, 2 recordings and 2
// voice messages, and MergeLeaveWords returns a positive id. The second merge adds nothing and
// MergeLeaveWords returns -1, as for an empty source.
TEST_F(DbMerge, MergingTwiceAddsNothingTheSecondTime) {
    addCall(received_, 1, "1");
    addCall(received_, 2, "0", "222");
    sqliteExec(received_,
               "INSERT INTO CallRecord VALUES (3, 2, '1', NULL, NULL, NULL, 0, 0, "
               "NULL);");
    addVoice(received_, 1, 1, "r1.spx", "'n'");
    addVoice(received_, 2, 3, "r3.spx", "NULL");
    addWord(received_, 4, "w4.spx");
    addWord(received_, 6, "w6.spx");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_GT(db.MergeLeaveWords(received_), 0);
    const QStringList once = dump(user_);
    EXPECT_EQ(once.size(), 3 + 2 + 2);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(db.MergeLeaveWords(received_), -1);
    EXPECT_EQ(dump(user_), once);
}

// Far more received calls than the merge expected from the user's rows and
// the received recordings: every call is still found again, also a repeat
// inside the same file, and a second merge adds nothing.
TEST_F(DbMerge, ManyCallsWithoutRecordingsAreEachStoredOnce) {
    // Direction, name, phone and seconds depend only on n % 300 and n % 3, and 300 is a multiple
    // of 3, so calls 5 and 305 both read direction 2, name '名5', phone '1395' and seconds 5. The
    // 600 calls form 300 distinct keys.
    addSql(received_,
           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 600) "
           "INSERT INTO CallRecord SELECT n, n % 3, '0', '名' || (n % 300), '139' || (n % 300), "
           "'2026-12-02', (n % 300) % 7, 0, 0 FROM c;");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    // Call n + 300 repeats call n.
    EXPECT_EQ(sqliteRows(user_, "SELECT count(*) FROM CallRecord"), QStringList{"300"});
    const QStringList once = sqliteRows(user_, kCallsDump);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_, kCallsDump), once);
}

// Rows are read one at a time where the library can, from whole result
// tables where it cannot; both give the same merge.
class RowReading : public DbMerge, public ::testing::WithParamInterface<bool> {};

// A long user database: the first call of a key wins over a later one, and
// calls and recording files are found wherever they stand, at the first row,
// far inside and at the last row.
TEST_P(RowReading, ALongUserDatabaseIsMatchedOverItsWholeLength) {
    // Removing ForEachRecordBySQL forces the whole-table reading path. The last assertion confirms
    // which path ran.
    const bool oneAtATime = GetParam();
    if (!oneAtATime) access.removeEntryPoint("ForEachRecordBySQL");
    // The user's call n has id 3n - 100, so n = 1 gives -97, n = 5 gives -85, n = 4097 gives 12191
    // and n = 9000 gives 26900. Recording n belongs to call n with file 'f' || n and note 'mine'
    // || n.
    addSql(user_,
           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 9000) "
           "INSERT INTO CallRecord SELECT 3 * n - 100, 0, '0', '名' || n, '138' || n, "
           "'2026-12-01', 45, 30, 0 FROM c;"
           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 9000) "
           "INSERT INTO VoiceRecord SELECT n, 3 * n - 100, 'f' || n || '.spx', '2026-12-01', "
           "40, 0, 'mine' || n FROM c;"
           // The same call as the fifth, stored later under another id.
           "INSERT INTO CallRecord VALUES (30000, 0, '0', '名5', '1385', '2026-12-01', 45, "
           "30, 0);");
    // Adds a received call carrying recordings whose name and phone equal those of the user's call
    // n.
    const auto copyOf = [&](int id, int n) {
        addSql(received_, QStringLiteral("INSERT INTO CallRecord VALUES (%1, 0, '1', '名%2', "
                                         "'138%2', '2026-12-01', 45, 30, 0);")
                              .arg(id)
                              .arg(n));
    };
    // Call 9000 is the user's last row. Its received recording f9000.spx already exists, so only
    // its note changes, to 'new'.
    copyOf(1, 9000);
    addVoice(received_, 1, 1, "f9000.spx", "'new'");
    // The fifth call matches both -85 and the later 30000. The new recording g5.spx must land on
    // -85, the first one.
    copyOf(2, 5);
    addVoice(received_, 2, 2, "g5.spx", "NULL");
    // Both recordings on the copy of call 4097 name files the user holds under other calls, f1.spx
    // at the first row and f4500.spx far inside. They are matched by file name and not added
    // again. The same note and an empty note leave the user's notes as they were.
    copyOf(3, 4097);
    addVoice(received_, 3, 3, "f1.spx", "'mine1'");
    addVoice(received_, 4, 3, "f4500.spx", "''");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    // 9001 is the 9000 generated calls plus the duplicate; no received call was added. The three
    // flagged ids are the matches for n = 5, 4097 and 9000.
    EXPECT_EQ(sqliteRows(user_, "SELECT count(*) FROM CallRecord"), QStringList{"9001"});
    EXPECT_EQ(sqliteRows(user_,
                         "SELECT CRec_Id FROM CallRecord WHERE CRec_RecFile = '1' "
                         "ORDER BY CRec_Id"),
              (QStringList{"-85", "12191", "26900"}));
    // Only g5.spx is new, so 9000 + 1 recordings. The filter shows every row whose note is no
    // longer 'mine' || n, or which was added.
    EXPECT_EQ(sqliteRows(user_, "SELECT count(*) FROM VoiceRecord"), QStringList{"9001"});
    EXPECT_EQ(sqliteRows(user_,
                         "SELECT CRec_Id, VRec_RecFile, VRec_Note FROM VoiceRecord "
                         "WHERE VRec_Id > 9000 OR VRec_Note NOT LIKE 'mine%' "
                         "ORDER BY VRec_Id"),
              (QStringList{"26900|f9000.spx|new", "-85|g5.spx|<null>"}));
    EXPECT_EQ(sqliteRows(user_,
                         "SELECT VRec_Note FROM VoiceRecord WHERE VRec_RecFile IN "
                         "('f1.spx', 'f4500.spx') ORDER BY VRec_Id"),
              (QStringList{"mine1", "mine4500"}));
    EXPECT_EQ(access.calls("ForEachRecordBySQL") > 0, oneAtATime);
}

// Runs every test once reading rows one at a time and once reading whole tables.
INSTANTIATE_TEST_SUITE_P(Both, RowReading, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "RowsOneAtATime" : "WholeTables");
});

// Tables are taken from another file in one statement each while it is
// attached, a batch of rows at a time otherwise; both store the same rows.
class TableTaking : public DbMerge, public ::testing::WithParamInterface<bool> {
protected:
    // A source whose name would end a quoted text.
    QString source_ = copy("o'k'; DETACH DATABASE main; --.bin");
};

// Without AttachFile the row-batch path is used. The source's file name holds quotes and a
// statement, and the same rows must arrive either way.
TEST_P(TableTaking, ReplacedAndAppendedTablesHoldTheSameRows) {
    const bool attached = GetParam();
    if (!attached) access.removeEntryPoint("AttachFile");
    addSql(source_,
           "DELETE FROM GrpCard; INSERT INTO GrpCard VALUES (7, 0, '客户', 0, 0), "
           "(9, 0, NULL, 1, 0);"
           "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order) VALUES (3, 7, '张三', 1);");
    addSql(user_,
           "DELETE FROM GrpCard; INSERT INTO GrpCard VALUES (1, 0, '旧', 0, 0);"
           "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order) VALUES (3, 1, '李四', 1);");
    seed();
    TDBApp db(user_);
    {
        // The guard attaches the source for its scope; both table calls run inside it.
        const TDBApp::AttachedSource source(db, source_);
        EXPECT_EQ(db.ReplaceTablesFrom(source_, {"GrpCard"}), -1);
        // The card's id is taken: it is appended under a new one.
        EXPECT_EQ(db.AppendTablesFrom(source_, {"BusinessCard"}), -1);
    }
    // Replacing drops the user's card group 1 and keeps the source's ids, with the NULL name
    // intact.
    EXPECT_EQ(sqliteRows(user_, "SELECT * FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{"7|0|客户|0|0", "9|0|<null>|1|0"}));
    // The user's card 3 stays; the source card 3 arrives as 4, still pointing at group 7.
    EXPECT_EQ(sqliteRows(user_, "SELECT BC_Id, Grp_Id, BC_Name FROM BusinessCard ORDER BY BC_Id"),
              (QStringList{"3|1|李四", "4|7|张三"}));
    EXPECT_EQ(access.calls("AttachFile"), attached ? 1 : 0);
    // Attached, only the appended card with a taken id goes row by row.
    EXPECT_EQ(access.calls("BatchInsert"), attached ? 1 : 2);
    // The file is detached again when the guard ends.
    EXPECT_EQ(
        db.Query("SELECT count(*) FROM pragma_database_list WHERE file LIKE '%.bin'").text(1, 0),
        QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Both, TableTaking, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Attached" : "RowBatches");
});

// An attached table larger than one range goes over in several statements:
// every row, under its own id, none twice, whatever gaps its ids have.
TEST_F(DbMerge, AttachedTableOfSeveralRangesArrivesWhole) {
    const QString source = copy("ranges.bin");
    // Seven rows past two full ranges need three range statements.
    const int rows = 2 * TDBApp::kAttachedRangeRows + 7;
    // Ids run 3i - 40000, starting at -39997 and leaving gaps of two. The last row gets a far
    // larger id, so ranges cannot be taken from row counts.
    addSql(source, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < %1) INSERT INTO BusinessCard (BC_Id, Grp_Id, "
                                  "BC_Name, BC_Order) SELECT CASE WHEN i = %1 THEN "
                                  "9007199254740993 ELSE 3 * i - 40000 END, i % 5, '名' || i, "
                                  "i FROM n;")
                       .arg(rows));
    // The user's own card has an id no source row uses; its absence after the replace shows the
    // table was replaced, not merged.
    addSql(user_,
           "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order) VALUES (2, 1, '旧', 1);");
    seed();
    const QString all = QStringLiteral(
        "SELECT BC_Id, Grp_Id, BC_Name, BC_Order FROM BusinessCard "
        "ORDER BY rowid");
    // Read before the merge, ordered by rowid, so order is compared as well as content.
    const QStringList expected = sqliteRows(source, all);
    ASSERT_EQ(expected.size(), rows);
    TDBApp db(user_);
    {
        const TDBApp::AttachedSource attached(db, source);
        EXPECT_EQ(db.ReplaceTablesFrom(source, {"BusinessCard"}), -1);
    }
    // Compared whole, reported by size: twenty thousand rows would drown the log.
    const QStringList restored = sqliteRows(user_, all);
    EXPECT_EQ(restored.size(), expected.size());
    EXPECT_TRUE(restored == expected);
    // The ranges did it: no row went over a batch at a time.
    EXPECT_EQ(access.calls("BatchInsert"), 0);
}

// old.spx already exists and is skipped. The received 10 and 11 get the next free ids in reverse
// order, 11 as 2 and 10 as 3. The return value is the last id given.
TEST_F(DbMerge, VoiceMessagesGetNewIdsInReverseSourceOrder) {
    addWord(user_, 1, "old.spx");
    addWord(received_, 10, "w10.spx");
    addWord(received_, 11, "w11.spx");
    addWord(received_, 1, "old.spx");
    seed();
    TDBApp db(user_);
    const int last = db.MergeLeaveWords(received_);
    EXPECT_EQ(sqliteRows(user_, "SELECT LW_Id, LW_RecFile FROM LeaveWord ORDER BY LW_Id"),
              (QStringList{"1|old.spx", "2|w11.spx", "3|w10.spx"}));
    EXPECT_EQ(last, 3);
}

// A telephone whose record columns are declared REAL hands every number over
// as "1.0": the same file merged twice must still add nothing the second time.
TEST_F(DbMerge, RealColumnsOfTheTelephoneMatchAndStoreAsWholeNumbers) {
    // With REAL affinity, the integers and the text '1' inserted by the helpers are stored as
    // reals, as the assertion on "1.0|1.0" confirms.
    sqliteExec(received_,
               "DROP TABLE CallRecord; DROP TABLE VoiceRecord; DROP TABLE LeaveWord;"
               "CREATE TABLE CallRecord (CRec_Id REAL, CRec_Dir REAL, CRec_RecFile REAL, "
               "CRec_Name TEXT, CRec_Phone TEXT, CRec_CallDate TEXT, CRec_CallSeconds REAL, "
               "CRec_RecSeconds REAL, CRec_Status REAL);"
               "CREATE TABLE VoiceRecord (VRec_Id REAL, CRec_Id REAL, VRec_RecFile TEXT, "
               "VRec_RecDate TEXT, VRec_RecSeconds REAL, VRec_Status REAL, VRec_Note TEXT);"
               "CREATE TABLE LeaveWord (LW_Id REAL, LW_RecFile TEXT, LW_Title TEXT, "
               "LW_Date TEXT, LW_Seconds REAL, LW_State REAL);");
    addCall(received_, 1, "1");
    addVoice(received_, 1, 1, "r1.spx", "'n'");
    addWord(received_, 4, "w4.spx");
    seed();
    ASSERT_EQ(sqliteRows(received_, "SELECT CRec_Id, CRec_RecFile FROM CallRecord"),
              QStringList{"1.0|1.0"});
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_GT(db.MergeLeaveWords(received_), 0);
    const QStringList once = dump(user_);
    // Stored back as whole numbers, the flag reads "1" rather than "1.0". A second merge must then
    // compare "1.0" against "1" and still find every row.
    EXPECT_EQ(sqliteRows(user_, "SELECT CRec_Dir, CRec_RecFile, CRec_Status FROM CallRecord"),
              QStringList{"0|1|0"});
    EXPECT_EQ(sqliteRows(user_, "SELECT CRec_Id, VRec_RecFile FROM VoiceRecord"),
              QStringList{"1|r1.spx"});
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(db.MergeLeaveWords(received_), -1);
    EXPECT_EQ(dump(user_), once);
}

// A file name that is no GBK text: the note must reach the row that was
// inserted with those very bytes.
TEST_F(DbMerge, ANoteReachesARecordingWhoseNameIsNoGbkText) {
    // A lead byte with no second byte after it: GBK has no character here.
    const QString name = "CAST(X'81202e737078' AS TEXT)";
    // Only the hex forms of the name and note are compared, so the merge must carry the exact
    // bytes without any text conversion.
    const QString rawNote = "CAST(X'6e81' AS TEXT)";
    addCall(user_, 1, "1");
    // The user's recording starts with the note 'old'; only a match on the raw file name lets the
    // received note replace it.
    addSql(user_, "INSERT INTO VoiceRecord VALUES (1, 1, " + name + ", 'd', 1, 0, 'old');");
    addCall(received_, 1, "1");
    addSql(received_,
           "INSERT INTO VoiceRecord VALUES (1, 1, " + name + ", 'd', 1, 0, " + rawNote + ");");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_, "SELECT hex(VRec_RecFile), hex(VRec_Note) FROM VoiceRecord"),
              QStringList{"81202E737078|6E81"});
}

// Only a real NULL is NULL; a name, note or title that reads "(NULL)" is text.
TEST_F(DbMerge, TheTextNullInParenthesesIsKeptAsText) {
    // '(NULL)' is written into every text column of a call, a recording and a voice message.
    sqliteExec(received_,
               "INSERT INTO CallRecord VALUES (1, 0, '1', '(NULL)', '(NULL)', '(NULL)', 5, 0, 0);"
               "INSERT INTO VoiceRecord VALUES (1, 1, '(NULL)', 'd', 1, 0, '(NULL)');"
               "INSERT INTO LeaveWord VALUES (1, '(NULL)', '(NULL)', '(NULL)', 1, 0);");
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_GT(db.MergeLeaveWords(received_), 0);
    // Every '(NULL)' survives as text. The repeat merge adds nothing, so the text also matches
    // itself.
    EXPECT_EQ(dump(user_), (QStringList{"1|0|1|(NULL)|(NULL)|(NULL)|5|0|0",
                                        "1|1|(NULL)|d|1|0|(NULL)", "1|(NULL)|(NULL)|(NULL)|1|0"}));
    const QStringList once = dump(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(db.MergeLeaveWords(received_), -1);
    EXPECT_EQ(dump(user_), once);
}

// A received call against the user's one call, differing only in name,
// phone and call seconds as each side wrote them. The received columns are
// declared TEXT here, so that every spelling reaches the merge as it is.
struct CallMatchCase {
    const char* name;
    const char* userNamePhone;  // SQL literals
    const char* userSeconds;
    const char* receivedNamePhone;
    const char* receivedSeconds;
    // True when the received call must be found as the user's own, leaving one call; false when it
    // must be added, leaving two.
    bool sameCall;
};

class CallMatch : public DbMerge, public ::testing::WithParamInterface<CallMatchCase> {};

TEST_P(CallMatch, FindsTheUsersCallOnlyWhenEveryPartIsEqual) {
    const CallMatchCase& c = GetParam();
    // TEXT columns keep each received spelling, such as '045' or ' 45 ', as the characters
    // written.
    sqliteExec(received_,
               "DROP TABLE CallRecord; CREATE TABLE CallRecord (CRec_Id TEXT, CRec_Dir TEXT, "
               "CRec_RecFile TEXT, CRec_Name TEXT, CRec_Phone TEXT, CRec_CallDate TEXT, "
               "CRec_CallSeconds TEXT, CRec_RecSeconds TEXT, CRec_Status TEXT);");
    // %1 takes both the name and phone literals, for example "'a', 'b'", and %2 the call seconds.
    // The user's seconds are unquoted numbers, the received ones quoted text.
    const QString call = "INSERT INTO CallRecord VALUES (1, 0, '0', %1, '2026-12-01', %2, 0, 0);";
    addSql(user_, call.arg(c.userNamePhone, c.userSeconds));
    addSql(received_, call.arg(c.receivedNamePhone, c.receivedSeconds));
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(sqliteRows(user_, "SELECT count(*) FROM CallRecord"),
              QStringList{c.sameCall ? "1" : "2"});
}

// Name and phone must match one by one: joined they read the same in the first two false cases.
// Empty user texts match received NULLs, but user NULLs match nothing. Seconds match as whole
// numbers after blanks, sign, leading zeros or a whole '.0', but not as a fraction or with
// trailing letters. The nineteen-digit pair differs by 1, which a comparison through double would
// not see.
INSTANTIATE_TEST_SUITE_P(
    Keys, CallMatch,
    ::testing::Values(
        CallMatchCase{"SameCall", "'张三', '138'", "45", "'张三', '138'", "'45'", true},
        CallMatchCase{"NameAndPhoneSplitElsewhere", "'张三1', '38'", "45", "'张三', '138'", "'45'",
                      false},
        CallMatchCase{"SeparatorsInsideTheTexts", "'x;T1:y', 'z'", "45", "'x', 'y;T1:z'", "'45'",
                      false},
        CallMatchCase{"EmptyTextsMatchReceivedNulls", "'', ''", "45", "NULL, NULL", "'45'", true},
        CallMatchCase{"UserNullsMatchNoReceivedCall", "NULL, NULL", "45", "NULL, NULL", "'45'",
                      false},
        CallMatchCase{"LeadingZero", "'a', 'b'", "45", "'a', 'b'", "'045'", true},
        CallMatchCase{"PlusSign", "'a', 'b'", "45", "'a', 'b'", "'+45'", true},
        CallMatchCase{"Blanks", "'a', 'b'", "45", "'a', 'b'", "' 45 '", true},
        CallMatchCase{"MinusZero", "'a', 'b'", "0", "'a', 'b'", "'-0'", true},
        CallMatchCase{"WholeReal", "'a', 'b'", "45", "'a', 'b'", "'45.0'", true},
        CallMatchCase{"Fraction", "'a', 'b'", "45", "'a', 'b'", "'45.5'", false},
        CallMatchCase{"NoNumber", "'a', 'b'", "45", "'a', 'b'", "'45s'", false},
        CallMatchCase{"EighteenDigitsWithLeadingZero", "'a', 'b'", "123456789012345678", "'a', 'b'",
                      "'0123456789012345678'", true},
        CallMatchCase{"NineteenDigitsDifferingInTheLast", "'a', 'b'", "1234567890123456789",
                      "'a', 'b'", "'1234567890123456788'", false},
        CallMatchCase{"LargestWhole", "'a', 'b'", "9223372036854775807", "'a', 'b'",
                      "'9223372036854775807'", true},
        CallMatchCase{"NegativeWhole", "'a', 'b'", "-45", "'a', 'b'", "'-045'", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A statement that fails half-way through a merge, made by a trigger in the
// user database.
struct FailureCase {
    // Names the case in test output.
    const char* name;
    // SQL run on the user database when seeding, creating a trigger named fault.
    const char* trigger;
    // Selects MergeLeaveWords instead of ImportRecords.
    bool leaveWords;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailingMerge : public DbMerge, public ::testing::WithParamInterface<FailureCase> {};

// The received file holds four new calls with phones 101 to 104, recordings r1 to r4 and voice
// messages w1 to w4. The triggers abort at the third call insert, the fourth recording, the first
// recording update or the second voice message, each after earlier changes were made.
TEST_P(FailingMerge, LeavesUserDatabaseExactlyAsBefore) {
    addCall(user_, 1, "0");
    addVoice(user_, 1, 1, "r0.spx", "'mine'");
    addWord(user_, 1, "old.spx");
    for (int i = 1; i <= 4; ++i) {
        addCall(received_, i, "1", QStringLiteral("%1").arg(100 + i));
        addVoice(received_, i, i, QStringLiteral("r%1.spx").arg(i), "'n'");
        addWord(received_, i, QStringLiteral("w%1.spx").arg(i));
    }
    // Call 9 equals the user's call 1 apart from its flag, so the merge would set the flag and
    // replace the note of r0.spx.
    addCall(received_, 9, "1");  // the user's own call: its flag would change
    addVoice(received_, 9, 9, "r0.spx", "'theirs'");
    addSql(user_, GetParam().trigger);
    seed();
    const QStringList before = dump(user_);
    TDBApp db(user_);
    const int result =
        GetParam().leaveWords ? db.MergeLeaveWords(received_) : db.ImportRecords(received_);
    EXPECT_EQ(result, TDBApp::kMergeFailed);
    // An unchanged dump after a failure part way through shows the whole merge runs as one
    // transaction.
    EXPECT_EQ(dump(user_), before);
    // The database stays usable: a later merge without the fault goes through.
    sqliteExec(user_, "DROP TRIGGER fault;");
    EXPECT_NE(GetParam().leaveWords ? db.MergeLeaveWords(received_) : db.ImportRecords(received_),
              TDBApp::kMergeFailed);
    EXPECT_NE(dump(user_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingMerge,
    ::testing::Values(
        FailureCase{"CallInsert",
                    "CREATE TRIGGER fault BEFORE INSERT ON CallRecord WHEN NEW.CRec_Phone = '103' "
                    "BEGIN SELECT RAISE(ABORT, 'fault'); END;",
                    false},
        FailureCase{"RecordingInsert",
                    "CREATE TRIGGER fault BEFORE INSERT ON VoiceRecord WHEN NEW.VRec_RecFile = "
                    "'r4.spx' BEGIN SELECT RAISE(ABORT, 'fault'); END;",
                    false},
        FailureCase{"NoteUpdate",
                    "CREATE TRIGGER fault BEFORE UPDATE ON VoiceRecord BEGIN SELECT "
                    "RAISE(ABORT, 'fault'); END;",
                    false},
        FailureCase{"VoiceMessageInsert",
                    "CREATE TRIGGER fault BEFORE INSERT ON LeaveWord WHEN NEW.LW_RecFile = "
                    "'w2.spx' BEGIN SELECT RAISE(ABORT, 'fault'); END;",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file and a file without the record tables are both failures, distinct from -1, and the
// user's call is kept.
TEST_F(DbMerge, UnreadableSourceIsReportedAndChangesNothing) {
    addCall(user_, 1, "0");
    seed();
    const QStringList before = dump(user_);
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(folder.file("missing.db")), TDBApp::kMergeFailed);
    EXPECT_EQ(db.MergeLeaveWords(folder.file("missing.db")), TDBApp::kMergeFailed);
    sqliteExec(received_, "DROP TABLE LeaveWord; DROP TABLE CallRecord;");
    EXPECT_EQ(db.ImportRecords(received_), TDBApp::kMergeFailed);
    EXPECT_EQ(db.MergeLeaveWords(received_), TDBApp::kMergeFailed);
    EXPECT_EQ(dump(user_), before);
}

// Template tables with no rows give -1 from both merges, the same code as a merge that adds
// nothing.
TEST_F(DbMerge, EmptySourceIsNoFailure) {
    seed();
    TDBApp db(user_);
    EXPECT_EQ(db.ImportRecords(received_), -1);
    EXPECT_EQ(db.MergeLeaveWords(received_), -1);
}

// Row 1's 'XY' becomes 'ZS' because it shares its name with row 2; rows 2 and 3 are filled, 4
// keeps 'WW', and 5 has no name and stays NULL. The return counts rows 1 to 3. For '李明2018' the
// digit run contributes only '2'.
TEST_F(DbMerge, FillAbbreviationsGivesNamesakesTheSameInitials) {
    sqliteExec(user_,
               "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Abbreviate) VALUES "
               "(1, 1, '张三', 'XY'), (2, 1, '张三', NULL), (3, 1, '李明2018', ''), "
               "(4, 1, '王五', 'WW'), (5, 1, NULL, NULL);");
    seed();
    TDBManage db(user_);
    EXPECT_EQ(db.FillAbbreviations("BusinessCard", "BC_Name", "BC_Abbreviate"), 3);
    EXPECT_EQ(sqliteRows(user_, "SELECT BC_Abbreviate FROM BusinessCard ORDER BY BC_Id"),
              (QStringList{"ZS", "ZS", "LM2", "WW", "<null>"}));
}

// Odd i has an empty abbreviation and even i has 'KEEP', so exactly 500 rows are filled, each
// starting with W, and all 500 'KEEP' values stay.
TEST_F(DbMerge, FillAbbreviationsReachesEveryRowOfALongTable) {
    addSql(user_,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
           "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Abbreviate) SELECT i, 1, "
           "'王' || i, CASE WHEN i % 2 THEN '' ELSE 'KEEP' END FROM n;");
    seed();
    TDBManage db(user_);
    EXPECT_EQ(db.FillAbbreviations("BusinessCard", "BC_Name", "BC_Abbreviate"), 500);
    EXPECT_EQ(sqliteRows(user_,
                         "SELECT count(*) FROM BusinessCard WHERE BC_Abbreviate = 'KEEP' "
                         "UNION ALL SELECT count(*) FROM BusinessCard WHERE BC_Abbreviate "
                         "LIKE 'W%' AND BC_Id % 2 = 1"),
              (QStringList{"500", "500"}));
}

// The same routine fills Staff when given its table and column names.
TEST_F(DbMerge, FillAbbreviationsOfStaff) {
    addSql(user_, "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name) VALUES (1, 0, '单田芳');");
    seed();
    TDBManage db(user_);
    EXPECT_EQ(db.FillAbbreviations("Staff", "SC_Name", "SC_Abbreviate"), 1);
    EXPECT_EQ(sqliteRows(user_, "SELECT SC_Abbreviate FROM Staff"), QStringList{"STF"});
}

}  // namespace
