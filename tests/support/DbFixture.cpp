/*
 * Opens the database file with SQLite directly on each call and bypasses the access library. SQL
 * goes in through platform::toAnsi and text comes back through fromAnsi. Connection closes the
 * handle when it leaves scope. Failures are recorded with ADD_FAILURE, so the test continues.
 */
#include "support/DbFixture.h"

#include <sqlite3.h>

#include <QFile>

#include "platform/AnsiText.h"

namespace {

struct Connection {
    explicit Connection(const QString& path) {
        // The file is opened read-write without SQLITE_OPEN_CREATE, so a missing file fails
        // instead of becoming an empty database.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace

void sqliteExec(const QString& path, const QString& sql) {
    Connection c(path);
    char* error = nullptr;
    if (sqlite3_exec(c.db, platform::toAnsi(sql).constData(), nullptr, nullptr, &error) !=
        SQLITE_OK)
        ADD_FAILURE() << (error ? error : "error") << " in " << sql.toStdString();
    // Calling sqlite3_free on null does nothing.
    sqlite3_free(error);
}

QStringList sqliteRows(const QString& path, const QString& sql) {
    Connection c(path);
    QStringList rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, platform::toAnsi(sql).constData(), -1, &stmt, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(c.db) << " in " << sql.toStdString();
        return rows;
    }
    // Rows are collected until a step returns anything other than SQLITE_ROW.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // For example, the row (1, NULL) becomes "1|<null>".
            cells << (text ? platform::fromAnsi(text) : QStringLiteral("<null>"));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return rows;
}
