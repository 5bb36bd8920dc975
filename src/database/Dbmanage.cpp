#include "database/Dbmanage.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "platform/AnsiText.h"

namespace {

const char* bytesOf(const QByteArray& bytes) {
    return bytes.isNull() ? "" : bytes.constData();
}

// Column names and value pointers as the library takes them; the pointers
// stay valid while the fields live.
struct FieldArrays {
    explicit FieldArrays(const QList<DbField>& fields) {
        columns.reserve(size_t(fields.size()));
        values.reserve(size_t(fields.size()));
        for (const DbField& f : fields) {
            columns.push_back(f.column);
            values.push_back(f.value ? bytesOf(*f.value) : nullptr);
        }
    }
    int count() const { return static_cast<int>(columns.size()); }
    std::vector<const char*> columns;
    std::vector<const char*> values;
};

// What the engine's result code of a failed write says of its cause; an I/O
// error or a file that would not open leaves it to the folder to tell.
platform::WriteFault faultOfCode(int code, const QString& folder) {
    namespace dbaccess = platform::dbaccess;
    if (code == dbaccess::kErrorDiskFull) return platform::WriteFault::NoRoom;
    if (code == dbaccess::kErrorReadOnly) return platform::WriteFault::ReadOnly;
    if (code == dbaccess::kErrorIo || code == dbaccess::kErrorCannotOpen)
        return platform::FaultOfFolder(folder);
    return platform::WriteFault::None;
}

}  // namespace

DbResult::DbResult(char** table, int rows, int cols, platform::dbaccess::FreeResultFn release)
    : table_(table), rows_(rows < 0 ? 0 : rows), cols_(cols < 0 ? 0 : cols), free_(release) {}

DbResult::~DbResult() {
    release();
}

DbResult::DbResult(DbResult&& other) noexcept
    : table_(other.table_), rows_(other.rows_), cols_(other.cols_), free_(other.free_) {
    other.table_ = nullptr;
}

DbResult& DbResult::operator=(DbResult&& other) noexcept {
    if (this != &other) {
        release();
        table_ = other.table_;
        rows_ = other.rows_;
        cols_ = other.cols_;
        free_ = other.free_;
        other.table_ = nullptr;
    }
    return *this;
}

void DbResult::release() {
    if (table_ && free_) free_(table_);
    table_ = nullptr;
}

const char* DbResult::cell(int row, int col) const {
    if (!table_ || row < 0 || row > rows_ || col < 0 || col >= cols_) return nullptr;
    return table_[static_cast<size_t>(row) * cols_ + col];
}

const char* const* DbResult::rowCells(int row) const {
    if (!table_ || row < 1 || row > rows_) return nullptr;
    return table_ + static_cast<size_t>(row) * cols_;
}

bool DbResult::isNullValue(int row, int col) const {
    const char* value = cell(row, col);
    return !value || qstrcmp(value, "(NULL)") == 0;
}

QString DbResult::text(int row, int col) const {
    return isNullValue(row, col) ? QString() : platform::fromAnsi(cell(row, col));
}

QByteArray DbResult::bytes(int row, int col) const {
    return isNullValue(row, col) ? QByteArray() : QByteArray(cell(row, col));
}

DbField::DbField(const char* column, const QString& value)
    : column(column), value(platform::toAnsi(value)) {}

DbField DbField::raw(const char* column, std::optional<QByteArray> bytes) {
    return DbField(Raw{}, column, std::move(bytes));
}

TDBManage::TDBManage(const QString& path) : TDBManage(path, OpenAs::Work) {}

TDBManage::TDBManage(const QString& path, OpenAs how) {
    loader_ = &platform::dbAccessLoader();
    hLib = loader_->load(platform::kDbAccessLibraryName);
    if (hLib) lookUpEntryPoints();
    abort_ = false;
    hDB = 0;
    folder_ = QFileInfo(path).absolutePath();
    file_ = QFileInfo(path).absoluteFilePath();
    if (how == OpenAs::ReadAsItIs) {
        if (GetRecordsBySQL) hDB = OpenDatabaseFile(path, how);
        return;
    }
    if (SqlExec) {
        hDB = OpenDatabaseFile(path);
        // NORMAL rather than OFF: a power loss must not corrupt the file.
        if (hDB) SqlExec(hDB, "PRAGMA synchronous=1;");
    }
}

TDBManage::~TDBManage() {
    if (hDB && DbClose) DbClose(hDB);
    hDB = 0;
    if (hLib) loader_->unload(hLib);
    hLib = nullptr;
}

void TDBManage::lookUpEntryPoints() {
    auto find = [this](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(hLib->entryPoint(name));
    };
    find(DbOpen, "DbOpen");
    find(DbClose, "DbClose");
    find(FreeResult, "FreeResult");
    find(GetRecordsCount, "GetRecordsCount");
    find(GetRecordsById, "GetRecordsById");
    find(GetRecordsByVal, "GetRecordsByVal");
    find(GetRecordsBySQL, "GetRecordsBySQL");
    find(InsertRecord, "InsertRecord");
    find(InsertRecordEx, "InsertRecordEx");
    find(UpdateRecord, "UpdateRecord");
    find(UpdateRecordEx, "UpdateRecordEx");
    find(DeleteRecordById, "DeleteRecordById");
    find(SqlExec, "SqlExec");
    find(BatchInsert, "BatchInsert");
    // Optional: a library without it serves whole result tables instead.
    find(ForEachRecordBySQL, "ForEachRecordBySQL");
    // Optional: without it, tables are copied from another file row by row.
    find(AttachFile, "AttachFile");
    // Optional: without them a failed write is taken as leaving the
    // transaction standing, and no full disk is told.
    find(InTransaction, "InTransaction");
    find(LastErrorCode, "LastErrorCode");
    // Optional: without it, a check reads a copy of the file.
    find(DbOpenAsItIs, "DbOpenAsItIs");
}

int TDBManage::OpenDatabaseFile(const QString& path, OpenAs how) {
    const platform::dbaccess::DbOpenFn open = how == OpenAs::Work ? DbOpen : DbOpenAsItIs;
    if (!open || path.isEmpty()) return 0;
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    if (!file.isFile()) return 0;
    QDir::setCurrent(file.absolutePath());
    int handle = 0;
    open(platform::toAnsi(file.fileName()).constData(), &handle);
    return handle;
}

void TDBManage::CloseDatabaseFile(int handle) {
    if (handle && DbClose) DbClose(handle);
}

int TDBManage::noteWrite(int db, int answer) {
    if (db != hDB || db == 0) return answer;
    // Outside guards each write answers for itself.
    if (answer >= 0) {
        if (transactionDepth_ == 0) writeFault_ = platform::WriteFault::None;
        return answer;
    }
    const platform::WriteFault fault = faultOfCode(LastErrorCode ? LastErrorCode(db) : -1, folder_);
    const bool full = fault == platform::WriteFault::NoRoom;
    // Inside guards the first fault is the one that took the transaction.
    if (transactionDepth_ == 0 || writeFault_ == platform::WriteFault::None) writeFault_ = fault;
    if (transactionDepth_ > 0 && (full || (InTransaction && InTransaction(db) == 0)))
        transactionLost_ = true;
    return answer;
}

int TDBManage::Exec(int db, const QString& sql) {
    if (!SqlExec || db == 0 || !mayWrite(db)) return -1;
    return noteWrite(db, SqlExec(db, platform::toAnsi(sql).constData()));
}

QString TDBManage::WriteFaultText() const {
    // A folder that takes no writes is named as before; a file that alone
    // takes none is named itself.
    if (writeFault_ == platform::WriteFault::ReadOnly &&
        platform::FaultOfFolder(folder_) != platform::WriteFault::ReadOnly &&
        platform::FileTakesNoWrites(file_))
        return platform::ReadOnlyFileText(file_);
    return platform::FaultText(writeFault_, folder_);
}

bool TDBManage::PassesQuickCheck() {
    const DbResult answer = Query(QStringLiteral("PRAGMA quick_check;"));
    return answer.rows() == 1 && answer.cols() == 1 && qstrcmp(answer.cell(1, 0), "ok") == 0;
}

int TDBManage::Exec(const QString& sql) {
    return Exec(hDB, sql);
}

DbResult TDBManage::Query(int db, const QString& sql) {
    if (!GetRecordsBySQL || !FreeResult || db == 0) return DbResult();
    int rows = 0, cols = 0;
    char** table = GetRecordsBySQL(db, platform::toAnsi(sql).constData(), &rows, &cols);
    return DbResult(table, rows, cols, FreeResult);
}

DbResult TDBManage::Query(const QString& sql) {
    return Query(hDB, sql);
}

bool TDBManage::EachRow(int db, const QString& sql, const std::function<bool(RowCells)>& each) {
    return EachRowWithColumns(db, sql, [&](int, RowCells cells) { return each(cells); });
}

bool TDBManage::EachRowWithColumns(int db, const QString& sql,
                                   const std::function<bool(int, RowCells)>& each) {
    using Each = std::function<bool(int, RowCells)>;
    if (db == 0) return false;
    if (ForEachRecordBySQL) {
        auto take = [](void* context, int cols, const char* const* cells) {
            return (*static_cast<const Each*>(context))(cols, cells) ? 0 : 1;
        };
        return ForEachRecordBySQL(db, platform::toAnsi(sql).constData(), take,
                                  const_cast<Each*>(&each)) >= 0;
    }
    const DbResult rows = Query(db, sql);
    if (rows.isNull()) return false;
    for (int row = 1; row <= rows.rows(); ++row)
        if (!each(rows.cols(), rows.rowCells(row))) break;
    return true;
}

bool TDBManage::EachRow(const QString& sql, const std::function<bool(RowCells)>& each) {
    return EachRow(hDB, sql, each);
}

bool TDBManage::EachRowWithColumns(const QString& sql,
                                   const std::function<bool(int, RowCells)>& each) {
    return EachRowWithColumns(hDB, sql, each);
}

int TDBManage::InsertRow(const char* table, const QList<DbField>& fields) {
    const FieldArrays arrays(fields);
    return InsertCells(table, arrays.columns.data(), arrays.values.data(), arrays.count());
}

int TDBManage::InsertCells(const char* table, const char* const* columns, const char* const* values,
                           int count) {
    if (!InsertRecordEx || hDB == 0 || count <= 0 || !mayWrite(hDB)) return -1;
    return noteWrite(hDB, InsertRecordEx(hDB, table, columns, values, count));
}

int TDBManage::InsertManyCells(const char* table, const char* const* columns,
                               const char* const* values, int rows, int cols) {
    if (rows <= 0) return rows == 0 ? 0 : -1;
    if (BatchInsert && hDB != 0 && cols > 0 && mayWrite(hDB)) {
        const int stored = BatchInsert(hDB, table, columns, values, rows, cols, nullptr);
        if (stored == rows) return noteWrite(hDB, stored);
        // Taken back by the engine: its failure's code still stands.
        if (InTransaction && InTransaction(hDB) == 0) return noteWrite(hDB, -1);
    }
    for (int r = 0; r < rows; ++r)
        if (InsertCells(table, columns, values + qsizetype(r) * cols, cols) < 0) return -1;
    return rows;
}

int TDBManage::UpdateRow(const char* table, const QList<DbField>& fields) {
    const FieldArrays arrays(fields);
    return UpdateCells(table, arrays.columns.data(), arrays.values.data(), arrays.count());
}

int TDBManage::UpdateCells(const char* table, const char* const* columns, const char* const* values,
                           int count) {
    if (!UpdateRecordEx || hDB == 0 || count < 2 || !mayWrite(hDB)) return -1;
    return noteWrite(hDB, UpdateRecordEx(hDB, table, columns, values, count));
}

int TDBManage::DeleteById(const char* table, const char* idColumn, int id) {
    if (!DeleteRecordById || hDB == 0 || !mayWrite(hDB)) return -1;
    return noteWrite(hDB, DeleteRecordById(hDB, table, idColumn, id));
}

int TDBManage::RecordsCount(const char* table) {
    if (!GetRecordsCount || hDB == 0) return -1;
    return GetRecordsCount(hDB, table);
}

int TDBManage::BeginTransaction(int db) {
    return Exec(db, QStringLiteral("BEGIN TRANSACTION;"));
}

int TDBManage::CommitTransaction(int db) {
    return Exec(db, QStringLiteral("COMMIT TRANSACTION;"));
}

int TDBManage::RollbackTransaction(int db) {
    return Exec(db, QStringLiteral("ROLLBACK TRANSACTION;"));
}

// The outermost guard begins a transaction of its own when it can; inside
// one (a guard's or a caller's), and when BEGIN fails, it is a savepoint.
// The outermost one ends with COMMIT or ROLLBACK, which also give up the
// file after a commit that could not take it.
TDBManage::ScopedTransaction::ScopedTransaction(TDBManage& db)
    : db_(db), name_("scoped_tx_" + QByteArray::number(db.transactionDepth_ + 1)) {
    notOpened_ = true;
    if (!db_.SqlExec || db_.hDB == 0 || db_.transactionLost_) return;
    if (db_.transactionDepth_ == 0) db_.writeFault_ = platform::WriteFault::None;
    begun_ = db_.transactionDepth_ == 0 && run("BEGIN TRANSACTION;");
    open_ = begun_ || run("SAVEPOINT " + name_ + ";");
    notOpened_ = !open_;
    if (open_) ++db_.transactionDepth_;
}

TDBManage::ScopedTransaction::~ScopedTransaction() {
    Rollback();
}

bool TDBManage::ScopedTransaction::run(const QByteArray& sql) {
    return db_.noteWrite(db_.hDB, db_.SqlExec(db_.hDB, sql.constData())) >= 0;
}

void TDBManage::ScopedTransaction::close() {
    open_ = false;
    if (--db_.transactionDepth_ == 0) db_.transactionLost_ = false;
}

bool TDBManage::ScopedTransaction::Commit() {
    if (!open_) return false;
    if (db_.transactionLost_) {
        Rollback();
        return false;
    }
    if (run(begun_ ? QByteArray("COMMIT TRANSACTION;") : "RELEASE SAVEPOINT " + name_ + ";")) {
        close();
        return true;
    }
    // A commit that failed (the file busy or full) leaves the transaction
    // open: take it back rather than leave it to whoever writes next.
    Rollback();
    return false;
}

void TDBManage::ScopedTransaction::Rollback() {
    if (!open_) return;
    // After the engine took the transaction back itself there is nothing left
    // to roll back; a full disk that left it standing still needs the rollback.
    const bool gone = db_.transactionLost_ && db_.InTransaction && db_.InTransaction(db_.hDB) == 0;
    if (!gone)
        run(begun_ ? QByteArray("ROLLBACK TRANSACTION;")
                   : "ROLLBACK TRANSACTION TO SAVEPOINT " + name_ + "; RELEASE SAVEPOINT " + name_ +
                         ";");
    close();
}

int TDBManage::ImportRecords(const QString&) {
    return 0;
}

QString TDBManage::SqlText(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool TDBManage::ParseId(const QString& text, int& id) {
    const QString trimmed = text.trimmed();
    const int start = trimmed.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (trimmed.size() == start) return false;
    for (int i = start; i < trimmed.size(); ++i)
        if (trimmed[i] < QLatin1Char('0') || trimmed[i] > QLatin1Char('9')) return false;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (ok) id = value;
    return ok;
}

// Each group's cards and each department's staff are looked up by their
// group or department; without these indexes every member list scans the
// whole table. A group's cards are read in their order through their index,
// so a large group is listed as it is read, without a sort first.
// Made here, not only in the template, so databases made before them get
// them too; the engine and the telephone read a file with an extra index as
// before. A file that cannot take one (read-only, or without the table) is
// used as it is.
TDBApp::TDBApp(const QString& path) : TDBManage(path) {
    if (!hDB || !SqlExec) return;
    // The member lists are read one after another, each from pages spread
    // over the whole table; a cache that holds the table reads each page once.
    SqlExec(hDB, "PRAGMA cache_size=-65536;");
    SqlExec(hDB,
            "CREATE INDEX IF NOT EXISTS BusinessCard_GroupOrder ON BusinessCard (Grp_Id, "
            "BC_Order);");
    // The group-and-order index answers every look-up by group, so the index
    // on the group alone, which databases made before had, only slows every
    // card stored.
    SqlExec(hDB, "DROP INDEX IF EXISTS BusinessCard_Group;");
    SqlExec(hDB, "CREATE INDEX IF NOT EXISTS Staff_Department ON Staff (Dep_Id);");
}

TDBApp::~TDBApp() = default;
