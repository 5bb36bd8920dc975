#include "transfer/CardPackage.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include "core/AppException.h"
#include "database/Dbmanage.h"
#include "database/TemplateCheck.h"
#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "transfer/FrameWriter.h"

namespace cardpack {

namespace {

// A package file of the user's folder removed through the deleter: a link
// goes itself, not what it leads to.
bool removeIfThere(const QString& userFolder, const QString& path) {
    return platform::RemovePathInside(userFolder, path);
}

// A fresh database made from the template, in place of a package left from
// before.
bool copyTemplate(const QString& templatePath, const QString& userFolder, const QString& target) {
    return removeIfThere(userFolder, target) &&
           MakeDatabaseFromTemplate(templatePath, target).made();
}

bool copyCardTables(const QString& userDbPath, const QString& packageDb,
                    const std::function<void(const QString&)>& tableCopied) {
    TDBManage manage(packageDb);
    if (!manage.IsOpen()) return false;
    for (const QString& table : CardTables()) {
        // -1 is an empty table; 0 would be an abort, which nothing here sets.
        const int copied = manage.CopyTable(userDbPath, packageDb, table);
        if (copied == TDBManage::kCopyFailed || copied == 0) return false;
        if (tableCopied) tableCopied(table);
    }
    return true;
}

// The package file appears only once it is whole.
bool frameInto(const QString& packageDb, const QString& packagePath) {
    QFile source(packageDb);
    if (!source.open(QIODevice::ReadOnly)) return false;
    platform::SafeSave target(packagePath);
    if (!target.open()) return false;
    if (frame::WriteFrames(source, frame::kCardPackageKind, target) < 1) return false;
    return target.commit();
}

}  // namespace

QStringList CardTables() {
    return {QStringLiteral("GrpCard"), QStringLiteral("BusinessCard"), QStringLiteral("Department"),
            QStringLiteral("Staff")};
}

QString PackageDbPath(const QString& userFolder) {
    return platform::JoinPath(userFolder, platform::HiddenName(QStringLiteral("pkg.bin")));
}

QString PackageFilePath(const QString& userFolder) {
    return platform::JoinPath(userFolder, platform::HiddenName(QStringLiteral("package.bin")));
}

void PackCards(const QString& templatePath, const QString& userDbPath, const QString& userFolder,
               const std::function<void(const QString& table)>& tableCopied) {
    const QString packageDb = PackageDbPath(userFolder);
    const QString packagePath = PackageFilePath(userFolder);
    const auto dropPackageDb = qScopeGuard([&] { removeIfThere(userFolder, packageDb); });
    // A package left from before must not be sent in place of this one.
    const bool packed = removeIfThere(userFolder, packagePath) &&
                        copyTemplate(templatePath, userFolder, packageDb) &&
                        copyCardTables(userDbPath, packageDb, tableCopied) &&
                        frameInto(packageDb, packagePath);
    if (!packed) {
        removeIfThere(userFolder, packagePath);
        throw AppException(2, QStringLiteral("打包数据出错！"));
    }
}

}  // namespace cardpack
