#include "database/DatabaseCheck.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "database/Dbmanage.h"
#include "platform/SafeSave.h"

namespace {

QString notePath(const QString& path) {
    return path + QStringLiteral(".sound");
}

// What any change of the file changes; empty when it cannot be read.
QByteArray identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return QByteArray::number(qlonglong(st.st_size)) + ' ' +
           QByteArray::number(qulonglong(st.st_ino)) + ' ' +
           QByteArray::number(qulonglong(st.st_dev)) + ' ' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + ' ' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + '\n';
}

bool notedSound(const QString& path) {
    const QByteArray identity = identityOf(path);
    QFile note(notePath(path));
    return !identity.isEmpty() && note.open(QIODevice::ReadOnly) && note.read(256) == identity;
}

}  // namespace

DatabaseFileState CheckDatabaseFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink()) return DatabaseFileState::Missing;
    TDBManage db(path);
    if (!db.LibraryLoaded()) return DatabaseFileState::Sound;
    if (!db.IsOpen()) return DatabaseFileState::Damaged;
    return notedSound(path) || db.PassesQuickCheck() ? DatabaseFileState::Sound
                                                     : DatabaseFileState::Damaged;
}

bool NoteDatabaseSound(const QString& path) {
    // A journal left beside it means a write did not end: the next open rolls it back.
    if (QFileInfo::exists(path + QStringLiteral("-journal"))) return false;
    const QByteArray identity = identityOf(path);
    return !identity.isEmpty() && platform::SaveWholeFile(notePath(path), identity);
}

void ForgetDatabaseSound(const QString& path) {
    QFile::remove(notePath(path));
}

QString SetDamagedFileAside(const QString& path) {
    const QFileInfo file(path);
    const QString stem = file.fileName() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QDir folder = file.absoluteDir();
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(folder.filePath(name)) ||
            QFileInfo(folder.filePath(name)).isSymLink())
            continue;
        // A link is renamed itself; what it points at stays where it is.
        return folder.rename(file.fileName(), name) ? folder.filePath(name) : QString();
    }
    return {};
}
