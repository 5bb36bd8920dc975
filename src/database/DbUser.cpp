/*
 * Maps the user table's rows to and from the generic row calls of TDBManage. Listing reads a whole
 * result table, adding and updating hand DbField lists to InsertRow and UpdateRow, and deleting
 * runs a statement built from a parsed id. Update and delete check the id with ParseId first, so
 * malformed text runs no SQL.
 */
#include "database/Dbmanage.h"

TDBUser::TDBUser(const QString& path, OpenAs how) : TDBManage(path, how) {}

TDBUser::~TDBUser() = default;

int TDBUser::GetUsers(QStringList& list) {
    const DbResult users = Query(QStringLiteral("SELECT * FROM User ORDER BY User_Name;"));
    // Any other column count leaves the list untouched but still answers the reported row count.
    if (users.cols() == 3) {
        // Row 0 holds the column names, so data rows start at 1.
        for (int row = 1; row <= users.rows(); ++row) {
            list << users.text(row, 0) << users.text(row, 1);
            // The password comes back byte for byte, one unit per byte.
            list << QString::fromLatin1(users.bytes(row, 2).left(255));
        }
    }
    return users.rows();
}

int TDBUser::AddUser(const QString& name, const char* password) {
    QList<DbField> fields{DbField::raw("User_Id", QByteArray("")), DbField("User_Name", name)};
    if (password && *password) fields << DbField::raw("User_Password", QByteArray(password));
    return InsertRow("User", fields);
}

int TDBUser::UpdateUser(const QString& id, const QString& name, const char* password) {
    int userId = 0;
    if (!ParseId(id, userId)) return -1;
    const int changed =
        UpdateRow("User", {DbField("User_Id", QString::number(userId)), DbField("User_Name", name),
                           DbField::raw("User_Password", QByteArray(password ? password : ""))});
    // UpdateRow answers 0 when no row has the id, so that case also becomes -1.
    return changed > 0 ? 0 : -1;
}

int TDBUser::DeleteUser(const QString& id) {
    int userId = 0;
    if (!ParseId(id, userId)) return -1;
    // Only Exec's negative answer is a failure; an id that matches no row still answers 0.
    return Exec(QStringLiteral("DELETE FROM User WHERE User_Id=") + QString::number(userId)) < 0
               ? -1
               : 0;
}
