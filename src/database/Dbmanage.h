#pragma once
// The database object family over the database access library. Every
// operation reports failure by its result (-1, 0, false, an empty text) and
// never throws; with the library, an entry point or the database missing it
// calls nothing and answers its failure value.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/RecordTypes.h"
#include "platform/DbAccess.h"
#include "platform/DiskSpace.h"

class ListFileWriter;

// A result table received from the library, handed back to FreeResult when
// it goes out of scope (also when it holds no rows).
class DbResult {
public:
    DbResult() = default;
    DbResult(char** table, int rows, int cols, platform::dbaccess::FreeResultFn release);
    ~DbResult();
    DbResult(DbResult&& other) noexcept;
    DbResult& operator=(DbResult&& other) noexcept;
    DbResult(const DbResult&) = delete;
    DbResult& operator=(const DbResult&) = delete;

    // Nothing was returned (the query failed or could not be run).
    bool isNull() const { return table_ == nullptr; }
    // Data rows (row 0, the column names, not counted) and columns.
    int rows() const { return table_ ? rows_ : 0; }
    int cols() const { return table_ ? cols_ : 0; }
    bool hasRows() const { return rows() > 0 && cols() > 0; }
    // Cell of data row 1..rows, column 0..cols-1; row 0 gives the column
    // names. Null outside the table and for an SQL NULL.
    const char* cell(int row, int col) const;
    // The cells of data row 1..rows in column order (see cell); null
    // outside the table.
    const char* const* rowCells(int row) const;
    // An SQL NULL, given as a null cell or as the text "(NULL)".
    bool isNullValue(int row, int col) const;
    // The cell converted from ANSI; an SQL NULL gives the empty text.
    QString text(int row, int col) const;
    // The cell's bytes; an SQL NULL gives the empty array.
    QByteArray bytes(int row, int col) const;

private:
    void release();
    char** table_ = nullptr;
    int rows_ = 0;
    int cols_ = 0;
    platform::dbaccess::FreeResultFn free_ = nullptr;
};

// One column and its value for an insert or update; no value is SQL NULL.
struct DbField {
    // A text, converted to ANSI.
    DbField(const char* column, const QString& value);
    // Bytes handed over as they are; no value is SQL NULL.
    static DbField raw(const char* column, std::optional<QByteArray> bytes);

    const char* column;
    std::optional<QByteArray> value;

private:
    struct Raw {};
    DbField(Raw, const char* c, std::optional<QByteArray> v) : column(c), value(std::move(v)) {}
};

class TDBManage {
public:
    // Loads the library and opens the file at path when it exists; never
    // throws. Opening sets the current directory to the file's folder.
    explicit TDBManage(const QString& path);
    // ReadAsItIs opens the file read-only without replaying a journal or WAL
    // beside it, where the library can (see CanReadAsItIs); nothing opens
    // where it cannot.
    enum class OpenAs { Work, ReadAsItIs };
    TDBManage(const QString& path, OpenAs how);
    virtual ~TDBManage();
    TDBManage(const TDBManage&) = delete;
    TDBManage& operator=(const TDBManage&) = delete;

    // "BEGIN TRANSACTION;" / "COMMIT TRANSACTION;" / "ROLLBACK TRANSACTION;"
    // on the given handle: SqlExec's result, or -1 without a call.
    int BeginTransaction(int db);
    int CommitTransaction(int db);
    int RollbackTransaction(int db);

    // A transaction on the own database for the life of the guard: Commit()
    // keeps what was written, anything else (the guard ending uncommitted, a
    // failed commit) takes it back. A guard opened while a transaction is
    // already open (another guard's, or one begun with BeginTransaction) is a
    // savepoint inside it: its rollback undoes only its own writes, and its
    // commit leaves them to the outer transaction. Guards end in the reverse
    // order of their opening.
    class ScopedTransaction {
    public:
        explicit ScopedTransaction(TDBManage& db);
        ~ScopedTransaction();
        ScopedTransaction(const ScopedTransaction&) = delete;
        ScopedTransaction& operator=(const ScopedTransaction&) = delete;
        // False when it could not be opened (no database, no SqlExec, a failed
        // statement); nothing is written under it then.
        bool IsOpen() const { return open_; }
        // True when its writes were kept; after a failed commit they are
        // rolled back.
        bool Commit();
        void Rollback();
        // A write under it failed and took the transaction with it (the
        // engine rolled it back, or the disk is full): nothing more is
        // written until the outermost guard ends, and nothing is kept. A
        // guard that could not be opened counts as lost from the start.
        bool Lost() const { return notOpened_ || (open_ && db_.transactionLost_); }

    private:
        bool run(const QByteArray& sql);
        void close();
        TDBManage& db_;
        QByteArray name_;
        bool begun_ = false;  // BEGIN rather than a savepoint
        bool open_ = false;
        bool notOpened_ = false;
    };

    // Merges call and voice records of another file; nothing in the base.
    virtual int ImportRecords(const QString& path);

    // -- Copying tables between database files (DbMerge.cpp) --
    // The source or target did not open, the source could not be read, or
    // the batch insert failed.
    static constexpr int kCopyFailed = -2;
    // Appends every row of the table in source to the same table in target:
    // the batch insert's result (rows inserted), -1 when the source table is
    // empty, 0 when aborted, kCopyFailed on failure. It does not merge: a row
    // whose id the target already holds is appended again under a new id, so
    // copying the same rows twice stores them twice. Callers that merge use
    // the merge functions; callers that replace empty the target table first.
    int CopyTable(const QString& source, const QString& target, const QString& table);
    int CopyRows(int sourceDb, int targetDb, const QString& table);
    // The column names of a real table (not a view) of that name in stored
    // order; empty when there is no such table.
    QStringList TableColumns(int db, const QString& table);
    // Gives every row whose abbreviation is empty the pinyin initials of its
    // name; answers the rows found (0 when the query failed).
    int FillAbbreviations(const QString& table, const QString& nameColumn,
                          const QString& abbreviationColumn);
    // Writes a consistent copy of the open database, as it stands between
    // transactions, into a new file at path (which must not exist yet and
    // whose name must be plain ASCII). The caller syncs the copy once it is
    // finished (a backup empties some tables first). False when it could not
    // be written whole; a partial file is removed.
    bool SnapshotTo(const QString& path);
    // -- end of copying tables --

    // What made a write on the own database fail (a full disk, a folder that
    // takes no writes): under guards the first since the outermost one
    // opened, outside them the last write's; asked by the messages of
    // failed writes.
    platform::WriteFault LastWriteFault() const { return writeFault_; }
    // The message part that names that fault and the database's folder (the
    // file itself, where it is the file that takes no writes); empty when no
    // such fault was met.
    QString WriteFaultText() const;
    // The folder of the own database file, as the messages name it.
    const QString& Folder() const { return folder_; }

    // Whether the open database reads whole: the engine's quick check of
    // every page, row and index answers "ok". False with no database open,
    // or when the check itself cannot read the file.
    bool PassesQuickCheck();

    // The open database's handle; 0 when none is open.
    int Handle() const { return hDB; }
    bool IsOpen() const { return hDB != 0; }
    bool LibraryLoaded() const { return hLib != nullptr; }
    bool CanReadAsItIs() const { return DbOpenAsItIs != nullptr; }
    // When set, the copy and merge operations stop at once.
    bool Aborted() const { return abort_; }
    void SetAbort(bool on) { abort_ = on; }

    // Statements and queries on the own database.
    int Exec(const QString& sql);
    DbResult Query(const QString& sql);
    // The cells of one row a query gives, in the order of its columns (an
    // SQL NULL a null cell).
    using RowCells = const char* const*;
    // Hands each row of sql to each, which answers false to stop; the cells
    // live until it returns. The rows are read one at a time where the
    // library can, so that no table of them is held; otherwise they come
    // from a whole result table. False when the query failed.
    bool EachRow(const QString& sql, const std::function<bool(RowCells)>& each);
    // The same, each row handed over with the number of its cells.
    bool EachRowWithColumns(const QString& sql, const std::function<bool(int, RowCells)>& each);
    int InsertRow(const char* table, const QList<DbField>& fields);
    // The same for ANSI texts handed over as they are (a null value is SQL
    // NULL), for callers that store many rows read from another file.
    int InsertCells(const char* table, const char* const* columns, const char* const* values,
                    int count);
    // Many rows of the same columns at once, values row after row: the rows
    // stored, or -1. Where the rows fail together, they are tried again one
    // at a time, so that a failure is taken and told as that row's own.
    int InsertManyCells(const char* table, const char* const* columns, const char* const* values,
                        int rows, int cols);
    // Answers the rows changed (0: no such row) or -1.
    int UpdateRow(const char* table, const QList<DbField>& fields);
    // The same for ANSI texts handed over as they are; the first column is the id.
    int UpdateCells(const char* table, const char* const* columns, const char* const* values,
                    int count);
    int DeleteById(const char* table, const char* idColumn, int id);
    int RecordsCount(const char* table);

    // A text as an SQL string literal, single quotes doubled.
    static QString SqlText(const QString& value);
    // A decimal integer id (blanks around allowed); false for anything else.
    static bool ParseId(const QString& text, int& id);

protected:
    // Opens another file: the current directory moves to its folder and the
    // bare name goes to DbOpen (DbOpenAsItIs to read it as it lies). Answers
    // the handle, 0 when it did not open.
    int OpenDatabaseFile(const QString& path, OpenAs how = OpenAs::Work);
    void CloseDatabaseFile(int handle);
    int Exec(int db, const QString& sql);
    DbResult Query(int db, const QString& sql);
    bool EachRow(int db, const QString& sql, const std::function<bool(RowCells)>& each);
    bool EachRowWithColumns(int db, const QString& sql,
                            const std::function<bool(int, RowCells)>& each);

    // Takes a write's answer on handle db: a failure on the own database
    // inside a guard that the engine rolled back, or that met a full disk,
    // loses the guards' transaction. Answers answer.
    int noteWrite(int db, int answer);
    // A write on the own database may run: not while a lost transaction's
    // guards are still open, where it would be committed on its own.
    bool mayWrite(int db) const { return db != hDB || !transactionLost_; }

    bool abort_ = false;
    // Scoped transactions open on the own database, each a savepoint.
    int transactionDepth_ = 0;
    bool transactionLost_ = false;
    platform::WriteFault writeFault_ = platform::WriteFault::None;
    QString folder_;
    QString file_;
    platform::DbAccessLibrary* hLib = nullptr;
    int hDB = 0;

    platform::dbaccess::DbOpenFn DbOpen = nullptr;
    platform::dbaccess::DbOpenAsItIsFn DbOpenAsItIs = nullptr;
    platform::dbaccess::DbCloseFn DbClose = nullptr;
    platform::dbaccess::FreeResultFn FreeResult = nullptr;
    platform::dbaccess::GetRecordsCountFn GetRecordsCount = nullptr;
    platform::dbaccess::GetRecordsByIdFn GetRecordsById = nullptr;
    platform::dbaccess::GetRecordsByValFn GetRecordsByVal = nullptr;
    platform::dbaccess::GetRecordsBySQLFn GetRecordsBySQL = nullptr;
    platform::dbaccess::InsertRecordFn InsertRecord = nullptr;
    platform::dbaccess::InsertRecordExFn InsertRecordEx = nullptr;
    platform::dbaccess::UpdateRecordFn UpdateRecord = nullptr;
    platform::dbaccess::UpdateRecordExFn UpdateRecordEx = nullptr;
    platform::dbaccess::DeleteRecordByIdFn DeleteRecordById = nullptr;
    platform::dbaccess::SqlExecFn SqlExec = nullptr;
    platform::dbaccess::BatchInsertFn BatchInsert = nullptr;
    platform::dbaccess::ForEachRecordBySQLFn ForEachRecordBySQL = nullptr;
    platform::dbaccess::AttachFileFn AttachFile = nullptr;
    platform::dbaccess::InTransactionFn InTransaction = nullptr;
    platform::dbaccess::LastErrorCodeFn LastErrorCode = nullptr;

private:
    void lookUpEntryPoints();
    // The loader that gave hLib, which must take it back.
    platform::DbAccessLoader* loader_ = nullptr;
};

// The user database. Ids arrive as decimal texts; one that is not a decimal
// integer makes the operation answer its failure value without running SQL.
class TDBApp : public TDBManage {
public:
    explicit TDBApp(const QString& path);
    ~TDBApp() override;

    // -- Single rows. Inserts answer the new id (the given one when the
    //    record carries one) or -1; updates 0, or -1 on failure or when no
    //    row has the record's id. Status columns are always stored as "0". --
    int InsertGroup(const CARDGROUP& group);
    int InsertCard(const BUSINESSCARD& card);
    int InsertDepartment(const DEPARTMENT& department);
    int InsertStaff(const STAFF& staff);
    int InsertResourceGroup(const RESGROUP& group);
    int InsertLocalResource(const RESMEMBER& entry);
    int UpdateGroup(const CARDGROUP& group);
    int UpdateCard(const BUSINESSCARD& card);
    int UpdateDepartment(const DEPARTMENT& department);
    // Keeps the stored icon and ring.
    int UpdateStaff(const STAFF& staff);
    int UpdateResourceGroup(const RESGROUP& group);
    int UpdateLocalResource(const RESMEMBER& entry);

    // -- Deleting rows with their dependants: 0, or -1 at the first failing
    //    statement. --
    int DeleteGroup(const QString& id);
    int DeleteCard(const QString& id);
    int DeleteDepartment(const QString& id);
    int DeleteStaff(const QString& id);
    int DeleteResourceGroup(const QString& id);
    int DeleteLocalResource(const QString& id);
    // The rows deleted, or -1.
    int DeleteLeaveWord(const QString& id);
    int DeleteCallRecord(const QString& id);
    int DeleteVoiceRecordsOfCall(const QString& callId);
    // Also clears the call's recording flag when its last recording goes.
    int DeleteVoiceRecord(const QString& id);

    // -- Single values of recordings: 1 when a row changed, else 0. --
    int SetLeaveWordTitle(const QString& title, const QString& id);
    int SetVoiceNote(const QString& note, const QString& id);
    // 0, or -1 on failure (or, for one call, when no call has that id).
    int ClearCallRecFile(const QString& callId);
    int ResetAllRecFileFlags();

    // -- Emptying tables: 0 (ClearCards: 1), or -1 at the first failure. --
    // Only the user tables are accepted, in any case; the follow-ups compare
    // the name exactly.
    int ClearTable(const QString& table);
    int ClearAll();
    int ClearCards();
    int ClearCallRecords();
    int ClearVoiceRecords();
    int ClearLeaveWords();

    // -- Default rows, only into an empty table: 0, or -1. --
    int EnsureDefaultGroups();
    int EnsureDefaultDepartment();

    // -- Ids by trimmed name: the first matching row's id, or -1. --
    int GetGroupIdByName(const QString& name);
    int GetDepartmentId(const QString& name, const QString& parentId, const QString& level);
    int GetResourceGroupIdByName(const QString& name);

    // Whether a card, staff or local-information row or group is stored.
    bool HasCards();
    // -- Recordings --
    bool HasRecordings();
    // The note of the first recording with that file; " " when none.
    QString GetVoiceNote(const QString& file);
    // The note of the recording with that id (VRec_Id); " " when none.
    QString GetVoiceNoteById(const QString& recordingId);
    // Each file of the call's recordings followed by ", ".
    QString GetRecordingsOfCall(const QString& callId);
    // For exactly "LeaveWord" or "VoiceRecord": each file followed by ",".
    QString GetRecordingFiles(const QString& table);

    // -- Reconciling a received database with the files fetched --
    int SetVoiceFilePresent(const QString& file);
    int SetLeaveWordFilePresent(const QString& file);
    int DeleteMissingVoiceRecords();
    int DeleteMissingLeaveWords();
    int SettleRecFileFlags();
    int ClearRecFileFlags();

    // -- Copying and merging between database files (DbMerge.cpp) --
    // A merge that failed: nothing of it was kept, and the source must be
    // kept too.
    static constexpr int kMergeFailed = -2;
    // Empty the record tables, or the card and directory tables, of another
    // file; true when every deletion ran.
    bool ClearRecordsInFile(const QString& path);
    bool ClearCardsInFile(const QString& path);
    // Adds the voice messages of another file that the own database lacks:
    // the id of the last row inserted, -1 when none was new, 0 when aborted,
    // kMergeFailed when anything failed (nothing is kept then).
    int MergeLeaveWords(const QString& path);
    // Merges the calls and their recordings of another file: -1 when done,
    // 0 when aborted, kMergeFailed when anything failed (nothing is kept).
    int ImportRecords(const QString& path) override;
    // Merges the calls of another file as calls without recordings, as
    // ImportRecords answers: a later ImportRecords of the same file finds
    // them stored and adds their recordings and flags.
    int ImportCalls(const QString& path);
    // Empties the named tables and copies every row of the same tables of
    // another file into them, all in one transaction: -1 when done, 0 when
    // aborted, kMergeFailed when anything failed (the own tables stay as
    // they were). The names must be tables of the template.
    int ReplaceTablesFrom(const QString& path, const QStringList& tables);
    // Whether the file at path holds the required tables, and the optional
    // ones where it holds them, each a real table (not a view) with the
    // columns of the own table of that name. Asked before a restore changes
    // anything: a file that fails is not read further.
    bool HoldsTablesOfOwn(const QString& path, const QStringList& required,
                          const QStringList& optional = {});
    // The same without emptying: appends the rows of the named tables.
    int AppendTablesFrom(const QString& path, const QStringList& tables);
    // While it lives, the file at path is attached to the database (outside
    // any transaction: the engine attaches and detaches only there), and the
    // two calls above take each table from it in one statement. Without it,
    // or where that statement fails, they copy the rows a batch at a time.
    class AttachedSource {
    public:
        AttachedSource(TDBApp& db, const QString& path);
        ~AttachedSource();
        AttachedSource(const AttachedSource&) = delete;
        AttachedSource& operator=(const AttachedSource&) = delete;

    private:
        TDBApp& db_;
    };
    // Rows taken from the attached file per statement; the window turns
    // between statements.
    static constexpr int kAttachedRangeRows = 10000;
    // -- end of copying and merging --

    // -- List exports (CardExports.cpp, RecordExports.cpp): rows as comma-text
    //    lines appended to list; each answers the rows its query reported,
    //    0 when no query ran or it returned nothing. --
    int ExportGroups(QStringList& list);
    int ExportCards(QStringList& list, const QString& sql);
    // The cards of one group by their order, as ExportCards writes them,
    // straight into the file as they are read; answers the rows written.
    int ExportGroupCards(ListFileWriter& file, int groupId);
    int ExportDepartments(QStringList& list, const QString& sql);
    int ExportStaff(QStringList& list, const QString& sql);
    int ExportResourceGroups(QStringList& list);
    // Any id text other than a decimal integer runs no query and answers 0.
    int ExportLocalResources(QStringList& list, const QString& resourceId);
    // The fixed category lists; always 1.
    int ExportRecordGroups(QStringList& list);
    int ExportThjlGroups(QStringList& list);
    int ExportVoiceRecords(QStringList& list, const QString& sql);
    int ExportLeaveWords(QStringList& list, const QString& sql);
    int ExportCallRecords(QStringList& list, const QString& sql);
    // The same three written into a list file as the rows are read, so that
    // neither the result nor its lines are held whole. Each answers the rows
    // written, 0 when there were none or the query failed (the file is then
    // not to be committed).
    int ExportVoiceRecords(ListFileWriter& file, const QString& sql);
    int ExportLeaveWords(ListFileWriter& file, const QString& sql);
    int ExportCallRecords(ListFileWriter& file, const QString& sql);
    // The call records of one query into `all` and, each, into the file of
    // its direction as well: the query's eighth column, 0 to 2, picks
    // byDirection[0] to [2] (another value, or a null one, none); a file
    // gets its header with its first row. Answers the rows written into
    // `all` and, in directionRows, into each of the others, as
    // ExportCallRecords would for each file on its own.
    int ExportCallRecordsByDirection(ListFileWriter& all, ListFileWriter* const (&byDirection)[3],
                                     int (&directionRows)[3], const QString& sql);
    // The recording picker's lines; answers the rows of the voice-message query.
    int ExportCallList(QStringList& list, const QString& voiceSql, const QString& leaveWordSql);

private:
    static void FormatDepartmentLine(QString& line, const DbResult& table, int row);
    void ExportSubDepartments(QStringList& list, const DbResult& table, int row, int depth);
    // -- Copying and merging between database files: helpers (DbMerge.cpp) --
    int importCalls(const QString& path, bool withRecordings);
    // Opens the file, runs the statements in order in one transaction,
    // stops at the first that fails; true when all ran. The file is a fresh
    // copy its caller syncs afterwards, so the engine syncs nothing itself.
    bool RunStatementsInFile(const QString& path, std::initializer_list<const char*> statements);
    // Opens the file and runs merge(its handle) in one transaction on the own
    // database, rolled back when merge answers nothing or the commit fails.
    int MergeInTransaction(const QString& path,
                           const std::function<std::optional<int>(int)>& merge);
    int CopyTablesFrom(const QString& path, const QStringList& tables, bool emptyFirst);
    bool copyAttachedTables(const QString& path, const QStringList& tables, bool emptyFirst);
    bool copyAttachedRanges(const QString& source, const QString& target, const QString& columns);
    // The absolute path of the attached file, empty when none is.
    QString attachedPath_;
    // -- end of copying and merging helpers --
};

// New cards, staff or local information gathered and inserted a batch at a
// time, several rows to a statement, inside the caller's transaction: each
// row is stored as the Insert* call of its record with an empty id would
// store it, in the order added. Rows of one record type per object.
class RowInserts {
public:
    explicit RowInserts(TDBApp& db) : db_(db) {}
    RowInserts(const RowInserts&) = delete;
    RowInserts& operator=(const RowInserts&) = delete;
    // False when the record's id is not empty, or when a full batch had to
    // be stored and that failed.
    bool Add(const BUSINESSCARD& card);
    bool Add(const STAFF& staff);
    bool Add(const RESMEMBER& entry);
    // Stores the rows gathered; false when that failed. Rows not stored by
    // a Flush are dropped with the object.
    bool Flush();
    // Rows gathered before they are stored on their own.
    static constexpr int kRowsPerBatch = 1024;

private:
    template <class R>
    bool add(const R& record, const void* table);

    TDBApp& db_;
    const void* table_ = nullptr;  // the columns of the rows gathered
    QByteArray bytes_;             // their values, each ending in a zero
    std::vector<qsizetype> starts_;
    std::vector<const char*> values_;
    int rows_ = 0;
};

// The users database "userdb": table User (User_Id, User_Name, User_Password).
class TDBUser : public TDBManage {
public:
    explicit TDBUser(const QString& path, OpenAs how = OpenAs::Work);
    ~TDBUser() override;

    // Appends id, name and password of every user, ordered by name; answers
    // the rows the query reported (0 when none or no database).
    int GetUsers(QStringList& list);
    // The new id, or -1. An empty password is not sent (stored as NULL).
    int AddUser(const QString& name, const char* password);
    // -1 on failure or when no user has that id; all three columns are sent.
    int UpdateUser(const QString& id, const QString& name, const char* password);
    // -1 on failure or a malformed id; 0 otherwise (also for a missing id).
    int DeleteUser(const QString& id);
};
