/*
 * Finds paths beside the program and answers small questions about names. ProgramFolder's static
 * methods take the folder and program name set by setForTesting while that folder is non-empty,
 * and otherwise those of the running application. filePath and withExtension are built on path and
 * programName, so they follow the same override.
 */
#include "platform/ProgramFolder.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
// Empty means the real program folder is used; path, programName and programFile check it first.
QString testFolder;
QString testName;
}  // namespace

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

QString FolderPath(const QString& folder) {
    if (folder.isEmpty()) return folder;
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

bool NameTaken(const QString& path) {
    struct stat info {};
    // lstat does not follow a link, so a link that leads nowhere still counts as taken.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString HiddenName(const QString& name) {
    return QString::fromLatin1(kHiddenPrefix) + name;
}

bool IsHiddenName(const QString& fileName) {
    return fileName.startsWith(QLatin1String(kHiddenPrefix));
}

bool IsReservedDataFolderName(const QString& name) {
    return name.compare(QLatin1String(kCacheFolderName), Qt::CaseInsensitive) == 0;
}

QString ProgramFolder::path() {
    if (!testFolder.isEmpty()) return testFolder;
    return QCoreApplication::applicationDirPath();
}

QString ProgramFolder::programName() {
    if (!testFolder.isEmpty()) return testName;
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString ProgramFolder::programFile() {
    if (!testFolder.isEmpty()) return JoinPath(testFolder, testName);
    return QCoreApplication::applicationFilePath();
}

QString ProgramFolder::filePath(const QString& name) {
    // Unlike JoinPath, the name is appended without cleaning.
    return path() + "/" + name;
}

QString ProgramFolder::withExtension(const QString& extension) {
    return filePath(programName() + "." + extension);
}

void ProgramFolder::setForTesting(const QString& folder, const QString& programName) {
    testFolder = folder;
    while (testFolder.size() > 1 && testFolder.endsWith('/')) testFolder.chop(1);
    testName = programName;
}

}  // namespace platform
