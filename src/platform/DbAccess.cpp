#include "platform/DbAccess.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/AnsiText.h"
#include "platform/GbkLike.h"

namespace platform {
namespace {

int clampToInt(sqlite3_int64 value) {
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

struct SchemaColumn {
    std::string name;
    bool rowId = false;  // the INTEGER PRIMARY KEY that gives new ids
};

// A table as the file's schema spells it; names from callers only reach SQL
// after they were found here.
struct SchemaTable {
    std::string name;
    std::vector<SchemaColumn> columns;

    const SchemaColumn* column(const char* wanted) const {
        if (!wanted) return nullptr;
        for (const SchemaColumn& c : columns)
            if (sqlite3_stricmp(c.name.c_str(), wanted) == 0) return &c;
        return nullptr;
    }
};

// Looks a std::string map up by a view, without building a key string.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// One open database with what was learnt of it: the tables already read from
// its schema and the statements prepared on it. Both hold only while the
// schema version they were taken at is the file's; many rows stored one call
// at a time then cost a bind and a step each, not two schema queries and a
// prepare.
struct Connection {
    sqlite3* db = nullptr;
    int schemaVersion = -1;
    std::unordered_map<std::string, SchemaTable> tables;        // by lower-case name
    std::unordered_map<std::string, sqlite3_stmt*> statements;  // by SQL text
    // The checked statement for a call's table and columns as the caller
    // spelled them (see callKey), so that a row stored like the one before
    // skips the name checks and the building of its SQL. The statements
    // belong to `statements`.
    std::unordered_map<std::string, sqlite3_stmt*, ViewHash, std::equal_to<>> byCall;
    std::string callKey;  // reused for every look-up
    sqlite3_stmt* versionQuery = nullptr;

    // Statements beyond this many are all dropped; a program uses a few dozen.
    static constexpr size_t kMaxStatements = 64;

    void forgetStatements() {
        byCall.clear();
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        statements.clear();
    }
    // Makes callKey the key of a call of this kind on table and columns;
    // false when a name is missing.
    bool makeCallKey(char kind, const char* table, const char* const* columns, int count) {
        if (!table || !columns || count <= 0) return false;
        callKey.assign(1, kind).append(table);
        for (int i = 0; i < count; ++i) {
            if (!columns[i]) return false;
            callKey.append(1, '\0').append(columns[i]);
        }
        return true;
    }
    // The statement remembered for callKey, or null.
    sqlite3_stmt* byCallKey() const {
        const auto found = byCall.find(std::string_view(callKey));
        return found == byCall.end() ? nullptr : found->second;
    }
    void rememberForCallKey(sqlite3_stmt* stmt) {
        if (byCall.size() >= kMaxStatements) byCall.clear();
        byCall.emplace(callKey, stmt);
    }
    // Inserts of several rows to a statement, by SQL text: long statements
    // that cost more to prepare than a batch of rows takes to store. Kept
    // apart from `statements`, whose bound may drop them while one is in use.
    std::unordered_map<std::string, sqlite3_stmt*> severalRows;
    static constexpr size_t kMaxSeveralRows = 8;

    void forgetSeveralRows() {
        for (auto& [sql, stmt] : severalRows) sqlite3_finalize(stmt);
        severalRows.clear();
    }
    // Only between two calls, when none of them is in use.
    sqlite3_stmt* preparedSeveralRows(const std::string& sql) {
        return preparedIn(severalRows, kMaxSeveralRows, &Connection::forgetSeveralRows, sql);
    }
    void close() {
        forgetStatements();
        forgetSeveralRows();
        sqlite3_finalize(versionQuery);
        sqlite3_close_v2(db);
    }
    // Drops what was learnt when the schema changed since, through this
    // connection or another one.
    bool checkSchemaVersion() {
        if (!versionQuery && sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &versionQuery,
                                                nullptr) != SQLITE_OK)
            return false;
        const bool read = sqlite3_step(versionQuery) == SQLITE_ROW;
        const int version = read ? sqlite3_column_int(versionQuery, 0) : -1;
        sqlite3_reset(versionQuery);
        if (!read) return false;
        if (version != schemaVersion) {
            tables.clear();
            forgetStatements();
            forgetSeveralRows();
            schemaVersion = version;
        }
        return true;
    }
    sqlite3_stmt* prepared(const std::string& sql) {
        return preparedIn(statements, kMaxStatements, &Connection::forgetStatements, sql);
    }

private:
    // The statement of sql from cache, prepared and added when missing; a
    // full cache is emptied by forget first.
    sqlite3_stmt* preparedIn(std::unordered_map<std::string, sqlite3_stmt*>& cache, size_t bound,
                             void (Connection::*forget)(), const std::string& sql) {
        const auto found = cache.find(sql);
        if (found != cache.end()) return found->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        if (cache.size() >= bound) (this->*forget)();
        cache.emplace(sql, stmt);
        return stmt;
    }
};

// Open connections by handle; handles are never reused while the program runs.
std::unordered_map<int, Connection>& connections() {
    static std::unordered_map<int, Connection> open;
    return open;
}

Connection* connection(int handle) {
    const auto it = connections().find(handle);
    return it == connections().end() ? nullptr : &it->second;
}

sqlite3* databaseOf(int handle) {
    const Connection* c = connection(handle);
    return c ? c->db : nullptr;
}

// A statement for one call: prepared for it alone, or borrowed from the
// connection's cache and reset for the next caller when done.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : owned_(true) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    Statement(Connection& connection, const std::string& sql)
        : Statement(connection.prepared(sql)) {}
    explicit Statement(sqlite3_stmt* borrowed) : stmt_(borrowed), owned_(false) {}
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    // Binds a text, or NULL for a null pointer; parameters count from 1.
    // The text is not copied: every caller steps while its values live, and
    // the bindings are cleared before the statement serves another call.
    void bind(int index, const char* value) {
        if (value)
            sqlite3_bind_text(stmt_, index, value, -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(stmt_, index);
    }
    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_;
};

std::string quoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

bool readTable(sqlite3* db, const char* table, SchemaTable& out) {
    Statement find(db,
                   "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    if (!find) return false;
    find.bind(1, table);
    if (find.step() != SQLITE_ROW) return false;
    out.name = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0));
    Statement info(db, "SELECT name, pk, upper(type) FROM pragma_table_info(?1)");
    if (!info) return false;
    info.bind(1, out.name.c_str());
    int keys = 0;
    while (info.step() == SQLITE_ROW) {
        SchemaColumn c;
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2));
        c.rowId =
            sqlite3_column_int(info.get(), 1) == 1 && type && std::strcmp(type, "INTEGER") == 0;
        keys += sqlite3_column_int(info.get(), 1) != 0;
        out.columns.push_back(c);
    }
    if (keys != 1)
        for (SchemaColumn& c : out.columns) c.rowId = false;
    return !out.columns.empty();
}

// SQLite folds only ASCII letters in names.
std::string foldedName(const char* name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// The table as the current schema has it, or null when there is none.
const SchemaTable* findTable(Connection* c, const char* table) {
    if (!c || !table || !c->checkSchemaVersion()) return nullptr;
    std::string key = foldedName(table);
    const auto known = c->tables.find(key);
    if (known != c->tables.end()) return &known->second;
    SchemaTable read;
    if (!readTable(c->db, table, read)) return nullptr;
    return &c->tables.emplace(std::move(key), std::move(read)).first->second;
}

// Quoted names of the given columns, or false when one is not in the table.
bool checkColumns(const SchemaTable& table, const char* const* columns, int count,
                  std::vector<const SchemaColumn*>& out) {
    if (!columns || count <= 0) return false;
    for (int i = 0; i < count; ++i) {
        const SchemaColumn* c = table.column(columns[i]);
        if (!c) return false;
        out.push_back(c);
    }
    return true;
}

std::string columnList(const std::vector<const SchemaColumn*>& columns) {
    std::string list;
    for (const SchemaColumn* c : columns)
        list += (list.empty() ? "" : ",") + quoteIdentifier(c->name);
    return list;
}

std::string parameterList(size_t count) {
    std::string list;
    for (size_t i = 1; i <= count; ++i) list += (i > 1 ? ",?" : "?") + std::to_string(i);
    return list;
}

std::string insertSql(const SchemaTable& table, const std::vector<const SchemaColumn*>& columns) {
    return "INSERT INTO " + quoteIdentifier(table.name) + " (" + columnList(columns) +
           ") VALUES (" + parameterList(columns.size()) + ")";
}

// Sets the columns after the first on the rows whose first column matches.
std::string updateSql(const SchemaTable& table, const std::vector<const SchemaColumn*>& columns) {
    std::string sql = "UPDATE " + quoteIdentifier(table.name) + " SET ";
    for (size_t i = 1; i < columns.size(); ++i)
        sql +=
            (i > 1 ? "," : "") + quoteIdentifier(columns[i]->name) + "=?" + std::to_string(i + 1);
    return sql + " WHERE " + quoteIdentifier(columns[0]->name) + "=?1";
}

using SqlBuilder = std::string (*)(const SchemaTable&, const std::vector<const SchemaColumn*>&);

// The statement for a call of this kind on table and columns: the one
// remembered for the same call while the schema is unchanged, or one built
// from the names as the schema has them. Null when a name is not there.
sqlite3_stmt* statementFor(Connection* c, char kind, const char* table, const char* const* columns,
                           int count, SqlBuilder build) {
    if (!c || !c->checkSchemaVersion() || !c->makeCallKey(kind, table, columns, count))
        return nullptr;
    if (sqlite3_stmt* known = c->byCallKey()) return known;
    const SchemaTable* t = findTable(c, table);
    std::vector<const SchemaColumn*> names;
    if (!t || !checkColumns(*t, columns, count, names)) return nullptr;
    sqlite3_stmt* stmt = c->prepared(build(*t, names));
    if (stmt) c->rememberForCallKey(stmt);
    return stmt;
}

bool isEmpty(const char* value) {
    return !value || !*value;
}

int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

// A file that SQLite can read as a database: non-empty and with a readable
// schema, so that a stray file is refused at open and not at the first query.
bool readableDatabase(sqlite3* db) {
    return execute(db, "SELECT count(*) FROM sqlite_master") == 0;
}

// A file name as the path of a "file:" URI: every byte but the unreserved
// ones and "/" escaped, so that "?", "#" and "%" stay part of the name.
QByteArray uriPath(const QByteArray& name) {
    return QByteArrayLiteral("file:") + name.toPercentEncoding("/");
}

int openFile(const char* fileName, int* handle, bool asItIs) {
    if (!handle) return -1;
    *handle = 0;
    if (isEmpty(fileName)) return -1;
    const QString name = fromAnsi(fileName);
    const QFileInfo info(name);
    if (!info.isFile() || info.size() == 0) return -1;
    sqlite3* db = nullptr;
    // As it is: read-only, and immutable, so that no journal or WAL beside
    // the file is replayed and no lock or shared-memory file is made.
    const QByteArray path = QFile::encodeName(name);
    const int opened =
        asItIs
            ? sqlite3_open_v2((uriPath(path) + "?immutable=1").constData(), &db,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
            : sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr);
    if (opened != SQLITE_OK || !readableDatabase(db) || InstallGbkLike(db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return -1;
    }
    sqlite3_busy_timeout(db, 1000);
    static int nextHandle = 0;
    nextHandle = nextHandle == INT_MAX ? 1 : nextHandle + 1;
    connections()[nextHandle].db = db;
    *handle = nextHandle;
    return 0;
}

int DbOpen(const char* fileName, int* handle) {
    return openFile(fileName, handle, false);
}

int DbOpenAsItIs(const char* fileName, int* handle) {
    return openFile(fileName, handle, true);
}

void DbClose(int handle) {
    const auto it = connections().find(handle);
    if (it == connections().end()) return;
    it->second.close();
    connections().erase(it);
}

// Room for a whole number written out, its sign and a terminating zero.
using Digits = std::array<char, 24>;

// A cell's text as a result table holds it, null for an SQL NULL. A whole
// number is written out into digits here, as the library would write it,
// without the library converting and keeping a copy of it first.
struct CellText {
    const char* text;
    size_t size;
};

// Only the text, for a reader that needs no size: the library is not asked
// for one per cell.
const char* cellTextOnly(sqlite3_stmt* stmt, int col, Digits& digits) {
    if (sqlite3_column_type(stmt, col) == SQLITE_INTEGER) {
        *std::to_chars(digits.data(), digits.data() + digits.size() - 1,
                       sqlite3_column_int64(stmt, col))
             .ptr = '\0';
        return digits.data();
    }
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
}

CellText cellText(sqlite3_stmt* stmt, int col, Digits& digits) {
    if (sqlite3_column_type(stmt, col) == SQLITE_INTEGER) {
        char* end = std::to_chars(digits.data(), digits.data() + digits.size() - 1,
                                  sqlite3_column_int64(stmt, col))
                        .ptr;
        *end = '\0';
        return {digits.data(), size_t(end - digits.data())};
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return {text, text ? size_t(sqlite3_column_bytes(stmt, col)) : 0};
}

// What to do after a row of a query: go on, stop with the rows taken, or
// give the query up as failed.
enum class AfterRow { Go, Stop, Fail };

// Steps every statement of sql (blanks and comments between them are
// skipped) and hands each row to row. False when a statement failed or row
// gave the query up.
bool stepRows(sqlite3* db, const char* sql, const std::function<AfterRow(sqlite3_stmt*)>& row) {
    const char* next = sql;
    while (next && *next) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, next, -1, &stmt, &next) != SQLITE_OK) return false;
        if (!stmt) continue;  // blanks or a comment
        int rc = SQLITE_ROW;
        AfterRow after = AfterRow::Go;
        while (after == AfterRow::Go && (rc = sqlite3_step(stmt)) == SQLITE_ROW) after = row(stmt);
        sqlite3_finalize(stmt);
        if (after == AfterRow::Stop) return true;
        if (after == AfterRow::Fail || rc != SQLITE_DONE) return false;
    }
    return true;
}

// A result table: the cell pointers, after a slot that holds the last of
// the blocks of texts they point at; each block begins with a pointer to
// the block before it. Texts are written once where they stay, so large
// results are neither copied as they grow nor allocated per cell.
class ResultBuilder {
public:
    ResultBuilder() = default;
    ~ResultBuilder() {
        std::free(cells_);
        freeTexts(texts_);
    }
    ResultBuilder(const ResultBuilder&) = delete;
    ResultBuilder& operator=(const ResultBuilder&) = delete;

    // Adds the current row of stmt, and the column names before the first
    // row; false when its columns differ from the rows before or memory ran
    // out.
    bool addRow(sqlite3_stmt* stmt) {
        const int n = sqlite3_column_count(stmt);
        if (rows_ == 0) {
            cols_ = n;
            for (int c = 0; c < n; ++c) {
                const char* name = sqlite3_column_name(stmt, c);
                if (!add(name, name ? std::strlen(name) : 0)) return false;
            }
        } else if (n != cols_) {
            return false;
        }
        for (int c = 0; c < n; ++c)
            if (!addCell(stmt, c)) return false;
        ++rows_;
        return true;
    }
    int rows() const { return rows_; }
    int cols() const { return rows_ ? cols_ : 0; }
    // The table, handed over to the caller; null when memory ran out.
    char** finish() {
        if (!reserveCells(1)) return nullptr;
        cells_[0] = texts_;
        char** table = cells_ + 1;
        cells_ = nullptr;
        texts_ = nullptr;
        return table;
    }
    // Frees the blocks of texts, from the last one back.
    static void freeTexts(char* last) {
        while (last) {
            char* before = nullptr;
            std::memcpy(&before, last, sizeof before);
            std::free(last);
            last = before;
        }
    }

private:
    static constexpr size_t kFirstBlock = 4096;
    static constexpr size_t kLargestBlock = size_t(1) << 20;

    bool addCell(sqlite3_stmt* stmt, int col) {
        Digits digits;
        const CellText cell = cellText(stmt, col, digits);
        return add(cell.text, cell.size);
    }
    bool reserveCells(size_t needed) {
        if (cells_ && needed <= cellCapacity_) return true;
        const size_t wanted = std::max<size_t>(cellCapacity_ ? cellCapacity_ * 2 : 1024, needed);
        auto* larger = static_cast<char**>(std::realloc(cells_, wanted * sizeof(char*)));
        if (!larger) return false;
        cells_ = larger;
        cellCapacity_ = wanted;
        return true;
    }
    // Room for size bytes of texts; null when memory ran out.
    char* textRoom(size_t size) {
        if (!texts_ || textUsed_ + size > textSize_) {
            const size_t wanted = std::max(std::min(textSize_ * 2, kLargestBlock), kFirstBlock);
            const size_t block = std::max(wanted, size + sizeof(char*));
            char* fresh = static_cast<char*>(std::malloc(block));
            if (!fresh) return nullptr;
            std::memcpy(fresh, &texts_, sizeof texts_);
            texts_ = fresh;
            textUsed_ = sizeof(char*);
            textSize_ = block;
        }
        char* room = texts_ + textUsed_;
        textUsed_ += size;
        return room;
    }
    // A null text is an SQL NULL.
    bool add(const char* text, size_t size) {
        if (!reserveCells(cellCount_ + 2)) return false;
        ++cellCount_;  // the slot before the table stays free
        if (!text) {
            cells_[cellCount_] = nullptr;
            return true;
        }
        char* room = textRoom(size + 1);
        if (!room) return false;
        std::memcpy(room, text, size);
        room[size] = '\0';
        cells_[cellCount_] = room;
        return true;
    }
    char** cells_ = nullptr;
    size_t cellCount_ = 0;
    size_t cellCapacity_ = 0;
    char* texts_ = nullptr;  // the block being filled
    size_t textUsed_ = 0;
    size_t textSize_ = 0;
    int rows_ = 0;
    int cols_ = 0;
};

void FreeResult(char** table) {
    if (!table) return;
    ResultBuilder::freeTexts(table[-1]);
    std::free(table - 1);
}

// Runs every statement of sql and gathers the rows they give, as
// sqlite3_get_table does; null when a statement fails.
char** runQuery(sqlite3* db, const char* sql, ResultBuilder& result) {
    const bool read = stepRows(db, sql, [&](sqlite3_stmt* stmt) {
        return result.addRow(stmt) ? AfterRow::Go : AfterRow::Fail;
    });
    return read ? result.finish() : nullptr;
}

char** query(sqlite3* db, const char* sql, int* rows, int* cols) {
    ResultBuilder result;
    char** table = db && sql ? runQuery(db, sql, result) : nullptr;
    if (rows) *rows = table ? result.rows() : 0;
    if (cols) *cols = table ? result.cols() : 0;
    return table;
}

char** GetRecordsBySQL(int handle, const char* sql, int* rows, int* cols) {
    return query(databaseOf(handle), sql, rows, cols);
}

int ForEachRecordBySQL(int handle, const char* sql, dbaccess::RowFn row, void* context) {
    sqlite3* db = databaseOf(handle);
    if (!db || !sql || !row) return -1;
    int rows = 0;
    std::vector<const char*> cells;
    std::vector<Digits> digits;
    const bool read = stepRows(db, sql, [&](sqlite3_stmt* stmt) {
        const int cols = sqlite3_column_count(stmt);
        cells.resize(size_t(cols));
        digits.resize(size_t(cols));
        for (int c = 0; c < cols; ++c) cells[size_t(c)] = cellTextOnly(stmt, c, digits[size_t(c)]);
        ++rows;
        return row(context, cols, cells.data()) != 0 ? AfterRow::Stop : AfterRow::Go;
    });
    return read ? rows : -1;
}

int GetRecordsCount(int handle, const char* table) {
    Connection* db = connection(handle);
    const SchemaTable* t = findTable(db, table);
    if (!t) return -1;
    Statement count(*db, "SELECT count(*) FROM " + quoteIdentifier(t->name));
    if (!count || count.step() != SQLITE_ROW) return -1;
    return clampToInt(sqlite3_column_int64(count.get(), 0));
}

// A query on one checked column; the value goes in as a quoted literal.
char** selectWhere(int handle, const char* table, const char* column, const char* literal,
                   int* rows, int* cols) {
    if (rows) *rows = 0;
    if (cols) *cols = 0;
    Connection* db = connection(handle);
    const SchemaTable* t = findTable(db, table);
    const SchemaColumn* c = t ? t->column(column) : nullptr;
    if (!c) return nullptr;
    std::string sql = "SELECT * FROM " + quoteIdentifier(t->name);
    if (literal) sql += " WHERE " + quoteIdentifier(c->name) + "=" + literal;
    sql += " ORDER BY " + quoteIdentifier(c->name);
    return query(db->db, sql.c_str(), rows, cols);
}

char** GetRecordsById(int handle, const char* table, const char* idColumn, int id, int* rows,
                      int* cols) {
    return selectWhere(handle, table, idColumn, std::to_string(id).c_str(), rows, cols);
}

char** GetRecordsByVal(int handle, const char* table, const char* column, const char* value,
                       int* rows, int* cols) {
    if (!value) return selectWhere(handle, table, column, nullptr, rows, cols);
    char* literal = sqlite3_mprintf("%Q", value);
    char** result = selectWhere(handle, table, column, literal, rows, cols);
    sqlite3_free(literal);
    return result;
}

// Inserts one row through a prepared statement whose parameters follow the
// columns; an empty value in the first column asks for a new id.
int insertRow(sqlite3* db, sqlite3_stmt* stmt, const char* const* values, int count) {
    Statement insert(stmt);
    if (!insert) return -1;
    insert.bind(1, isEmpty(values[0]) ? nullptr : values[0]);
    for (int i = 1; i < count; ++i) insert.bind(i + 1, values[i]);
    if (insert.step() != SQLITE_DONE) return -1;
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    return id < 0 || id > INT_MAX ? -1 : static_cast<int>(id);
}

int InsertRecord(int handle, const char* table, const char* const* values, int count) {
    Connection* db = connection(handle);
    const SchemaTable* t = findTable(db, table);
    if (!values || count <= 0 || !t || count > static_cast<int>(t->columns.size())) return -1;
    return insertRow(db->db,
                     db->prepared("INSERT INTO " + quoteIdentifier(t->name) + " VALUES (" +
                                  parameterList(count) + ")"),
                     values, count);
}

int InsertRecordEx(int handle, const char* table, const char* const* columns,
                   const char* const* values, int count) {
    Connection* db = connection(handle);
    if (!db || !values) return -1;
    return insertRow(db->db, statementFor(db, 'I', table, columns, count, insertSql), values,
                     count);
}

int UpdateRecordEx(int handle, const char* table, const char* const* columns,
                   const char* const* values, int count) {
    Connection* db = connection(handle);
    if (!db || !values || count < 2) return -1;
    Statement update(statementFor(db, 'U', table, columns, count, updateSql));
    if (!update) return -1;
    for (int i = 0; i < count; ++i) update.bind(i + 1, values[i]);
    if (update.step() != SQLITE_DONE) return -1;
    return sqlite3_changes(db->db);
}

int UpdateRecord(int handle, const char* table, const char* idColumn, int id, const char* column,
                 const char* value) {
    const char* const columns[] = {idColumn, column};
    const std::string idText = std::to_string(id);
    const char* const values[] = {idText.c_str(), value};
    return UpdateRecordEx(handle, table, columns, values, 2);
}

int DeleteRecordById(int handle, const char* table, const char* idColumn, int id) {
    Connection* db = connection(handle);
    const SchemaTable* t = findTable(db, table);
    const SchemaColumn* c = t ? t->column(idColumn) : nullptr;
    if (!c) return -1;
    Statement remove(*db, "DELETE FROM " + quoteIdentifier(t->name) + " WHERE " +
                              quoteIdentifier(c->name) + "=?1");
    if (!remove) return -1;
    sqlite3_bind_int(remove.get(), 1, id);
    if (remove.step() != SQLITE_DONE) return -1;
    return sqlite3_changes(db->db);
}

int AttachFile(int handle, const char* fileName, const char* schema) {
    Connection* db = connection(handle);
    if (!db || isEmpty(fileName) || isEmpty(schema)) return -1;
    const QFileInfo info(fromAnsi(fileName));
    if (!info.isFile() || info.size() == 0) return -1;
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    Statement attach(*db, "ATTACH DATABASE ?1 AS ?2");
    if (!attach) return -1;
    attach.bind(1, name.constData());
    attach.bind(2, schema);
    return attach.step() == SQLITE_DONE ? 0 : -1;
}

int SqlExec(int handle, const char* sql) {
    sqlite3* db = databaseOf(handle);
    if (!db || !sql) return -1;
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    if (execute(db, sql) != 0) return -1;
    return clampToInt(sqlite3_total_changes64(db) - before);
}

// Steps one batch row; a row whose id is taken is stored under a new id so
// that appended rows are never lost.
bool insertBatchRow(sqlite3* db, Statement& insert, const char* const* row, int cols, int rowIdAt) {
    for (int c = 0; c < cols; ++c) insert.bind(c + 1, row[c]);
    int rc = insert.step();
    if (rc != SQLITE_DONE && rowIdAt >= 0 &&
        sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_PRIMARYKEY) {
        sqlite3_reset(insert.get());
        insert.bind(rowIdAt + 1, nullptr);
        rc = insert.step();
    }
    insert.reset();
    return rc == SQLITE_DONE;
}

// Rows without an id, where no cancel byte is to be read between rows, go
// in this many to a statement: a statement per row costs more than the row
// it stores.
constexpr int kRowsPerInsert = 32;

// An insert of `rows` rows of the columns, their parameters numbered on
// from row to row.
std::string severalRowsInsertSql(const SchemaTable& table,
                                 const std::vector<const SchemaColumn*>& columns, int rows) {
    std::string sql =
        "INSERT INTO " + quoteIdentifier(table.name) + " (" + columnList(columns) + ") VALUES ";
    int parameter = 0;
    for (int r = 0; r < rows; ++r) {
        sql += r > 0 ? ",(" : "(";
        for (size_t c = 0; c < columns.size(); ++c)
            sql += (c > 0 ? ",?" : "?") + std::to_string(++parameter);
        sql += ')';
    }
    return sql;
}

// Steps a statement of several rows with their cells bound in order.
bool insertSeveralRows(Statement& insert, const char* const* cells, int count) {
    for (int i = 0; i < count; ++i) insert.bind(i + 1, cells[i]);
    const int rc = insert.step();
    insert.reset();
    return rc == SQLITE_DONE;
}

int BatchInsert(int handle, const char* table, const char* const* columns,
                const char* const* values, int rows, int cols, const volatile bool* cancel) {
    Connection* target = connection(handle);
    const SchemaTable* t = findTable(target, table);
    std::vector<const SchemaColumn*> names;
    if (rows < 0 || (rows > 0 && !values) || !t || !checkColumns(*t, columns, cols, names))
        return -1;
    sqlite3* db = target->db;
    int rowIdAt = -1;
    for (int c = 0; c < cols; ++c)
        if (names[c]->rowId) rowIdAt = c;
    // Kept apart from the cache of the single-row statement, so that taking
    // that one cannot drop it.
    std::optional<Statement> several;
    if (rowIdAt < 0 && !cancel && rows >= kRowsPerInsert)
        several.emplace(
            target->preparedSeveralRows(severalRowsInsertSql(*t, names, kRowsPerInsert)));
    Statement insert(*target, insertSql(*t, names));
    // A savepoint nests inside a transaction the caller may hold.
    if (!insert || execute(db, "SAVEPOINT dbaccess_batch") != 0) return -1;
    int result = rows;
    for (int r = 0; r < rows;) {
        if (cancel && *cancel) {
            result = 0;
            break;
        }
        const char* const* row = values + static_cast<size_t>(r) * cols;
        const bool inSeveral = several && *several && rows - r >= kRowsPerInsert;
        if (inSeveral ? !insertSeveralRows(*several, row, kRowsPerInsert * cols)
                      : !insertBatchRow(db, insert, row, cols, rowIdAt)) {
            result = -1;
            break;
        }
        r += inSeveral ? kRowsPerInsert : 1;
    }
    // A failed row may have made the engine take the whole transaction back
    // by itself: then there is no savepoint left, and the failure's code
    // must stay for the caller to read.
    if (result != rows && sqlite3_get_autocommit(db)) return -1;
    if (result != rows) execute(db, "ROLLBACK TO dbaccess_batch");
    execute(db, "RELEASE dbaccess_batch");
    return result;
}

int InTransaction(int handle) {
    sqlite3* db = databaseOf(handle);
    if (!db) return -1;
    return sqlite3_get_autocommit(db) ? 0 : 1;
}

int LastErrorCode(int handle) {
    sqlite3* db = databaseOf(handle);
    return db ? sqlite3_errcode(db) & 0xff : -1;
}

class SqliteLibrary : public DbAccessLibrary {
public:
    void* entryPoint(const char* name) const override {
        struct Export {
            const char* name;
            void* address;
        };
        static const Export exports[] = {
            {"DbOpen", reinterpret_cast<void*>(&DbOpen)},
            {"DbClose", reinterpret_cast<void*>(&DbClose)},
            {"FreeResult", reinterpret_cast<void*>(&FreeResult)},
            {"GetRecordsCount", reinterpret_cast<void*>(&GetRecordsCount)},
            {"GetRecordsById", reinterpret_cast<void*>(&GetRecordsById)},
            {"GetRecordsByVal", reinterpret_cast<void*>(&GetRecordsByVal)},
            {"GetRecordsBySQL", reinterpret_cast<void*>(&GetRecordsBySQL)},
            {"InsertRecord", reinterpret_cast<void*>(&InsertRecord)},
            {"InsertRecordEx", reinterpret_cast<void*>(&InsertRecordEx)},
            {"UpdateRecord", reinterpret_cast<void*>(&UpdateRecord)},
            {"UpdateRecordEx", reinterpret_cast<void*>(&UpdateRecordEx)},
            {"DeleteRecordById", reinterpret_cast<void*>(&DeleteRecordById)},
            {"SqlExec", reinterpret_cast<void*>(&SqlExec)},
            {"BatchInsert", reinterpret_cast<void*>(&BatchInsert)},
            {"ForEachRecordBySQL", reinterpret_cast<void*>(&ForEachRecordBySQL)},
            {"AttachFile", reinterpret_cast<void*>(&AttachFile)},
            {"InTransaction", reinterpret_cast<void*>(&InTransaction)},
            {"LastErrorCode", reinterpret_cast<void*>(&LastErrorCode)},
            {"DbOpenAsItIs", reinterpret_cast<void*>(&DbOpenAsItIs)},
        };
        if (!name) return nullptr;
        for (const Export& e : exports)
            if (std::strcmp(e.name, name) == 0) return e.address;
        return nullptr;
    }
};

class BuiltInLoader : public DbAccessLoader {
public:
    DbAccessLibrary* load(const char* name) override {
        if (!name || std::strcmp(name, kDbAccessLibraryName) != 0) return nullptr;
        return const_cast<DbAccessLibrary*>(&sqliteDbAccess());
    }
    void unload(DbAccessLibrary*) override {}
};

DbAccessLoader* installedLoader = nullptr;

}  // namespace

const DbAccessLibrary& sqliteDbAccess() {
    static const SqliteLibrary library;
    return library;
}

DbAccessLoader& dbAccessLoader() {
    static BuiltInLoader builtIn;
    return installedLoader ? *installedLoader : builtIn;
}

void setDbAccessLoader(DbAccessLoader* loader) {
    installedLoader = loader;
}

}  // namespace platform
