// Taking tables of another database file in place of the own ones.
#include "database/Dbmanage.h"

int TDBApp::ReplaceTablesFrom(const QString& path, const QStringList& tables) {
    return MergeInTransaction(path, [this, &tables](int other) -> std::optional<int> {
        for (const QString& table : tables) {
            if (Exec(hDB, "DELETE FROM " + table) < 0) return std::nullopt;
            // -1 is an empty table, which leaves the own one empty too.
            const int copied = CopyRows(other, hDB, "SELECT * FROM " + table + ";", table);
            if (copied == kCopyFailed || copied == 0) return std::nullopt;
        }
        return -1;
    });
}
