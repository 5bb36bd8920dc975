#pragma once
// The database access library: its entry points over SQLite files,
// reached only through a loader that finds the library and its entry points
// by name, so that a missing library or entry point is an ordinary case.
//
// Conventions of every entry point: handles and counts are 32-bit signed,
// texts are zero-terminated ANSI (GBK) bytes and are stored as they come,
// failures answer -1 (or a null table). A result table is (rows + 1) x cols
// texts, row-major, row 0 the column names, an SQL NULL a null cell; it
// belongs to the caller until handed to FreeResult.

namespace platform {

inline constexpr const char* kDbAccessLibraryName = "dbaccess.dll";

namespace dbaccess {

// Opens an existing file (name relative to the current directory) read-write;
// never creates one. *handle is non-zero when it opened.
using DbOpenFn = int (*)(const char* fileName, int* handle);
using DbCloseFn = void (*)(int handle);
using FreeResultFn = void (*)(char** table);
// Rows of a table, or -1.
using GetRecordsCountFn = int (*)(int handle, const char* table);
// The rows whose id column equals id.
using GetRecordsByIdFn = char** (*)(int handle, const char* table, const char* idColumn, int id,
                                    int* rows, int* cols);
// The rows whose column equals value, or every row when value is null;
// ordered by that column.
using GetRecordsByValFn = char** (*)(int handle, const char* table, const char* column,
                                     const char* value, int* rows, int* cols);
using GetRecordsBySQLFn = char** (*)(int handle, const char* sql, int* rows, int* cols);
// Inserts one row given by position (count values); an empty first value
// asks for a new id. Answers the row id or -1.
using InsertRecordFn = int (*)(int handle, const char* table, const char* const* values, int count);
// Inserts one row; the first column is the id column, whose empty value asks
// for a new id. A null value is SQL NULL. Answers the row id or -1.
using InsertRecordExFn = int (*)(int handle, const char* table, const char* const* columns,
                                 const char* const* values, int count);
// Sets one column of the rows whose id column equals id; answers the rows
// changed or -1.
using UpdateRecordFn = int (*)(int handle, const char* table, const char* idColumn, int id,
                               const char* column, const char* value);
// The first column and value select the rows by id; the others are set.
// Answers the number of rows changed (0: no such row) or -1.
using UpdateRecordExFn = int (*)(int handle, const char* table, const char* const* columns,
                                 const char* const* values, int count);
// Answers the number of rows deleted or -1.
using DeleteRecordByIdFn = int (*)(int handle, const char* table, const char* idColumn, int id);
// One or several statements; answers the rows they changed or -1.
using SqlExecFn = int (*)(int handle, const char* sql);
// Inserts rows x cols values (row-major) in one transaction, reading the
// cancel byte before every row. A row whose id is taken gets a new id.
// Answers the rows inserted, 0 when cancelled (nothing kept), -1 on failure
// (nothing kept).
using BatchInsertFn = int (*)(int handle, const char* table, const char* const* columns,
                              const char* const* values, int rows, int cols,
                              const volatile bool* cancel);

// Beyond the fourteen above, and optional: every caller works without it,
// from GetRecordsBySQL's table.
// Takes one row of a query: its cells as a result table's row holds them
// (an SQL NULL a null cell), alive until it returns. Non-zero stops the
// query.
using RowFn = int (*)(void* context, int cols, const char* const* cells);
// The rows of sql handed to row one at a time as they are read, so that a
// caller who looks at each row once holds no table. Answers the rows handed
// over (also when row stopped the query), or -1 when a statement failed.
using ForEachRecordBySQLFn = int (*)(int handle, const char* sql, RowFn row, void* context);
// Attaches an existing file (named as DbOpen takes it) to the open database
// under the schema name; both reach the engine as bound values, never as
// statement text. Answers 0, or -1 when it could not be attached.
using AttachFileFn = int (*)(int handle, const char* fileName, const char* schema);
// 1 while a transaction is open on the handle, 0 when none is (also after the
// engine took one back by itself on a failed statement), -1 for no handle.
using InTransactionFn = int (*)(int handle);
// The primary result code of the handle's last failed call (13: the disk is
// full; 8: the file takes no writes; 10: an I/O error; 14: a file, such as the
// journal, would not open), or -1 for no handle.
using LastErrorCodeFn = int (*)(int handle);
// Optional: opens an existing file (named as DbOpen takes it) to read it as
// it lies on the disk: read-only, with no journal or WAL beside it replayed
// and nothing written beside it. Without it, a reader that must not change
// the file reads a copy.
using DbOpenAsItIsFn = DbOpenFn;
inline constexpr int kErrorDiskFull = 13;
inline constexpr int kErrorReadOnly = 8;
inline constexpr int kErrorIo = 10;
inline constexpr int kErrorCannotOpen = 14;

}  // namespace dbaccess

// A loaded access library.
class DbAccessLibrary {
public:
    virtual ~DbAccessLibrary() = default;
    // The entry point of that name, or null.
    virtual void* entryPoint(const char* name) const = 0;
};

// Finds libraries by bare name, as the system's library search does.
class DbAccessLoader {
public:
    virtual ~DbAccessLoader() = default;
    // Null when no library of that name can be loaded.
    virtual DbAccessLibrary* load(const char* name) = 0;
    virtual void unload(DbAccessLibrary* library) = 0;
};

DbAccessLoader& dbAccessLoader();
// For tests: serve libraries from this loader; null restores the real one.
void setDbAccessLoader(DbAccessLoader* loader);

// The library built into the program over SQLite.
const DbAccessLibrary& sqliteDbAccess();

}  // namespace platform
