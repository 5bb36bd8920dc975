#pragma once
// Packs the card tables of the user database into a fresh database file and
// frames that file into the package file the send worker hands to the
// telephone.
#include <QString>
#include <QStringList>
#include <functional>

namespace cardpack {

// The database built for the package; it lives only while packing runs.
inline constexpr const char* kPackageDbName = "pkg.bin";

// The tables that go to the telephone, in the order they are copied.
QStringList CardTables();

// Makes "pkg.bin" in userFolder a copy of the template, copies every row of
// the card tables of userDbPath into it (tableCopied runs after each table,
// for the progress bar), frames it as a card package into the folder's
// "Rec.bin" and deletes "pkg.bin". The caller closes its own connection to
// the user database before and opens it again afterwards.
// Any failure raises AppException level 2 "打包数据出错！" and leaves neither
// "pkg.bin" nor a package file, so that no send can take a partial one.
void PackCards(const QString& templatePath, const QString& userDbPath, const QString& userFolder,
               const std::function<void(const QString& table)>& tableCopied = {});

}  // namespace cardpack
