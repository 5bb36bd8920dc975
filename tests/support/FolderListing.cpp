/*
 * workEntries lists the top-level hidden work files matching the prefix. filesIn lists every file
 * below a folder, hidden and system ones included, as sorted relative paths such as "a/b.txt".
 */
#include "support/FolderListing.h"

#include <QDir>
#include <QDirIterator>

QStringList workEntries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".telcompanion-work.*")},
                                  QDir::Files | QDir::Hidden);
}

QStringList filesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}
