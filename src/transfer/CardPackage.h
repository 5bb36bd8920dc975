#pragma once
// Packs the card tables of the user database into a fresh database file and
// frames that file into the package file the send worker hands to the
// telephone.
#include <QString>
#include <QStringList>
#include <functional>

namespace cardpack {

// The database built for the package, which lives only while packing runs,
// and the framed package the send worker hands to the telephone: files of
// the program's own names in the user's folder, so that no file of the
// user's, nor a received database kept there, is ever taken for them.
QString PackageDbPath(const QString& userFolder);
QString PackageFilePath(const QString& userFolder);

// The tables that go to the telephone, in the order they are copied.
QStringList CardTables();

// Makes the package database in userFolder a copy of the template, copies
// every row of the card tables of userDbPath into it (tableCopied runs after
// each table, for the progress bar), frames it as a card package into the
// package file and deletes the package database. The caller closes its own connection to
// the user database before and opens it again afterwards.
// Any failure raises AppException level 2 "打包数据出错！" and leaves neither
// package database nor a package file, so that no send can take a partial one.
void PackCards(const QString& templatePath, const QString& userDbPath, const QString& userFolder,
               const std::function<void(const QString& table)>& tableCopied = {});

}  // namespace cardpack
