#include "core/KeptFiles.h"

#include <QDir>
#include <QFileInfo>

#include "core/ParamL.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"

namespace {

// The names below folder of path, or nothing when path is not below it.
QStringList namesBelow(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return {};
    const QString root = QDir::cleanPath(folder);
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!path.startsWith(prefix)) return {};
    return path.mid(prefix.size()).split(QLatin1Char('/'));
}

bool isDatabaseName(const QString& name) {
    static const char* const endings[] = {".db", ".db-journal", ".db-wal", ".db-shm"};
    for (const char* ending : endings)
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
    return false;
}

// The files the program writes directly in a user's folder.
bool isUserFolderFile(const QString& user, const QString& name) {
    static const char* const fixed[] = {platform::kReceivedDbName, "pkg.bin", "record.lst",
                                        "export.list"};
    if (isDatabaseName(name) || platform::IsHiddenName(name) ||
        name.compare(user + QStringLiteral(".ini"), Qt::CaseInsensitive) == 0)
        return true;
    for (const char* own : fixed)
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool isRecordFolder(const QString& name) {
    return name.compare(QLatin1String(platform::kRecordFolderName), Qt::CaseInsensitive) == 0;
}

bool keptInDataFolder(const QString& dataDir, const QString& path) {
    const QStringList names = namesBelow(dataDir, path);
    if (names.isEmpty()) return false;
    // Files of the data folder itself and of the shared cache folder are all the program's.
    if (names.size() == 1 || platform::IsReservedDataFolderName(names[0])) return true;
    if (names.size() == 2) return isUserFolderFile(names[0], names[1]);
    return isRecordFolder(names[1]);
}

// A record folder that is a link the user made leads elsewhere: what lies
// below where it leads is a recording too.
bool keptInLinkedRecordFolder(const QString& dataDir, const QString& path) {
    const QDir data(dataDir);
    for (const QString& user : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo record(
            data.filePath(user + QLatin1Char('/') + QLatin1String(platform::kRecordFolderName)));
        if (record.isSymLink() && !namesBelow(record.canonicalFilePath(), path).isEmpty())
            return true;
    }
    return false;
}

// The files beside the program: its settings, log, template and users' database.
bool keptBesideProgram(const QString& path) {
    const QString program = QFileInfo(platform::ProgramFolder::path()).canonicalFilePath();
    const QStringList names = namesBelow(program, path);
    if (names.size() != 1) return false;
    const QString own[] = {QFileInfo(TParamL::GlobalFilePath()).fileName(),
                           QFileInfo(platform::ProgramFolder::withExtension("log")).fileName(),
                           QFileInfo(platform::ProgramFolder::programFile()).fileName(),
                           QLatin1String(platform::kTemplateDbName),
                           QLatin1String(platform::kUsersDbName)};
    for (const QString& name : own)
        if (names[0] == name || names[0] == name + QStringLiteral("-journal")) return true;
    return false;
}

bool keptAt(const QString& path) {
    if (path.isEmpty()) return false;
    if (keptBesideProgram(path)) return true;
    if (!ParamL || ParamL->DataDir.isEmpty()) return false;
    const QString data = QFileInfo(ParamL->DataDir).canonicalFilePath();
    return keptInDataFolder(data, path) || keptInLinkedRecordFolder(data, path);
}

}  // namespace

bool IsKeptFile(const QString& path) {
    if (!platform::NameTaken(path)) return false;
    const QFileInfo file(path);
    // The name itself (where a link stands) and the file it leads to are both judged.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString named =
        folder.isEmpty() ? QString() : folder + QLatin1Char('/') + file.fileName();
    return keptAt(named) || keptAt(file.canonicalFilePath());
}

QString KeptFileRefusal(const QString& path) {
    return QStringLiteral("不能覆盖程序使用的文件：") + QDir::toNativeSeparators(path);
}

bool RefuseKeptFile(const QString& path) {
    if (!IsKeptFile(path)) return false;
    platform::MessageBox(KeptFileRefusal(path), QStringLiteral("警告！！！"),
                         platform::MB_OK | platform::MB_ICONWARNING);
    return true;
}
