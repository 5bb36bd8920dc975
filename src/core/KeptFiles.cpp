#include "core/KeptFiles.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/ParamL.h"
#include "platform/Deleter.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"

namespace {

// Whether both name one entry of one disk (device and inode): a hard link
// to a kept file is that file. A link is itself.
bool sameEntry(const QString& one, const QString& other) {
    struct stat a {
    }, b{};
    return ::lstat(QFile::encodeName(one).constData(), &a) == 0 &&
           ::lstat(QFile::encodeName(other).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// An absolute path as its disk spells it: each name as its folder lists it.
// A case-blind disk (exFAT) answers to any spelling, through FUSE even with
// another inode for each, but lists the one it keeps.
QString storedSpelling(const QString& path) {
    QString stored;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QDir folder(stored.isEmpty() ? QStringLiteral("/") : stored);
        const QStringList listed = folder.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        QString kept = name;
        if (!listed.contains(name))
            for (const QString& other : listed)
                if (other.compare(name, Qt::CaseInsensitive) == 0) kept = other;
        stored += QLatin1Char('/') + kept;
    }
    return stored.isEmpty() ? QStringLiteral("/") : stored;
}

// The names of path below folder, or nothing when path is not below it: both
// as their disk spells them, and judged by the one inside check. path is
// absolute with no link before its last name.
QStringList namesBelow(const QString& folder, const QString& path) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty()) return {};
    const QString relative = platform::RelativeInside(storedSpelling(root), storedSpelling(path));
    return relative.isEmpty() ? QStringList() : relative.split(QLatin1Char('/'));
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
QStringList linkedRecordFolders(const QString& dataDir) {
    QStringList linked;
    const QDir data(dataDir);
    for (const QString& user : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo record(
            data.filePath(user + QLatin1Char('/') + QLatin1String(platform::kRecordFolderName)));
        if (record.isSymLink() && !record.canonicalFilePath().isEmpty())
            linked << record.canonicalFilePath();
    }
    return linked;
}

bool keptInLinkedRecordFolder(const QString& dataDir, const QString& path) {
    for (const QString& record : linkedRecordFolders(dataDir))
        if (!namesBelow(record, path).isEmpty()) return true;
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
        for (const QString& kept : {name, name + QStringLiteral("-journal")})
            if (names[0] == kept || sameEntry(path, platform::JoinPath(program, kept))) return true;
    return false;
}

QString canonicalDataFolder() {
    return ParamL ? QFileInfo(ParamL->DataDir).canonicalFilePath() : QString();
}

bool keptAt(const QString& path) {
    if (path.isEmpty()) return false;
    if (keptBesideProgram(path)) return true;
    const QString data = canonicalDataFolder();
    if (data.isEmpty()) return false;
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

QStringList UserDataFolders() {
    const QString data = canonicalDataFolder();
    if (data.isEmpty()) return {};
    return QStringList{data} + linkedRecordFolders(data);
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
