/*
 * Makes, recognises and removes short-lived folders that carry a mark file naming the program, the
 * process, the host, the boot and the folder itself. MakeOwnedFolder creates the folder and writes
 * and syncs the mark. readMark accepts a mark only if its recorded device, node and name match the
 * folder it sits in. The ownership checks compare the mark's pid, host and boot with the running
 * system. LeftOwnedFolders and RemoveOwnedFolder build on those checks to find and delete what
 * ended processes left.
 */
#include "platform/OwnedFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstdlib>

#include "platform/FolderWalk.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"

namespace platform {

namespace {

const QByteArray kProgramLine = QByteArrayLiteral("telcompanion staging folder");

// An empty result, when the file cannot be read, makes OwnedByEndedProcess treat a differing boot
// as a live owner.
QByteArray bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QByteArray hostName() {
    return QSysInfo::machineHostName().toUtf8();
}

// The folder a mark was written for: its device, node and name. A copy of
// the mark in any other folder (a user's, or a copy of the backup) names
// another folder, so it makes nothing there the program's.
QByteArray folderIdentity(const QString& folder) {
    // lstat does not follow a link, so a link or non-folder gets an empty identity, which readMark
    // always rejects.
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QByteArray();
    return QByteArray::number(quint64(info.st_dev)) + ':' +
           QByteArray::number(quint64(info.st_ino)) + ':' + QFileInfo(folder).fileName().toUtf8();
}

struct Mark {
    qint64 pid = 0;
    QByteArray host;
    QByteArray boot;
    QByteArray folder;
};

QByteArray markText(const Mark& mark) {
    return kProgramLine + "\npid=" + QByteArray::number(mark.pid) + "\nhost=" + mark.host +
           "\nboot=" + mark.boot + "\nfolder=" + mark.folder + '\n';
}

// The mark of a folder, when it holds the program's; not through a link.
bool readMark(const QString& folder, Mark* mark) {
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir()) return false;
    const QString path = JoinPath(folder, QString::fromLatin1(kOwnerMarkName));
    if (QFileInfo(path).isSymLink()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // At most 4096 bytes are read; a full mark ends in '\n', so it splits into six pieces, the
    // last one empty.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 5 || lines[0] != kProgramLine) return false;
    bool number = false;
    // A key given twice keeps its last value, and only the last "pid=" line decides whether the
    // pid parsed.
    for (const QByteArray& line : lines) {
        if (line.startsWith("pid=")) mark->pid = line.mid(4).toLongLong(&number);
        if (line.startsWith("host=")) mark->host = line.mid(5);
        if (line.startsWith("boot=")) mark->boot = line.mid(5);
        if (line.startsWith("folder=")) mark->folder = line.mid(7);
    }
    return number && mark->pid > 0 && !mark->folder.isEmpty() &&
           mark->folder == folderIdentity(folder);
}

bool processRuns(qint64 pid) {
    // Signal 0 only probes; EPERM (another user's process) also counts as running, so only ESRCH
    // proves it gone.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Everything below folder except its mark; links are removed as files.
bool removeContents(const QString& folder, const std::atomic<bool>* stop, bool keepMark) {
    const QFileInfoList entries = folderWalk().entries(folder, stop);
    bool removed = true;
    for (const QFileInfo& entry : entries) {
        if (stop && stop->load()) return false;
        // The mark is kept only at the top level; a file of that name deeper down is removed like
        // any other.
        if (keepMark && entry.fileName() == QLatin1String(kOwnerMarkName)) continue;
        const QString path = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink())
            removed = removeContents(path, stop, false) && QDir().rmdir(path) && removed;
        else
            removed = QFile::remove(path) && removed;
    }
    return removed;
}

}  // namespace

QString MakeOwnedFolder(const QString& parent, const QString& prefix) {
    QByteArray pattern = QFile::encodeName(JoinPath(parent, prefix + QStringLiteral("XXXXXX")));
    // mkdtemp rewrites the six X's in pattern in place and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) return QString();
    const QString folder = QFile::decodeName(pattern);
    QFile mark(JoinPath(folder, QString::fromLatin1(kOwnerMarkName)));
    const QByteArray text =
        markText({qint64(::getpid()), hostName(), bootId(), folderIdentity(folder)});
    // NewOnly refuses a mark that already exists instead of overwriting it.
    const bool written = mark.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         mark.write(text) == text.size() && mark.flush();
    mark.close();
    // The mark, and the folder's name in its parent, outlive a power cut:
    // what the folder receives later is only ever found through them.
    if (written && SyncFile(mark.fileName()) && SyncFile(folder) && SyncFile(parent)) return folder;
    // On any failure the mark and the folder are undone, so no unmarked folder is left behind.
    mark.remove();
    QDir().rmdir(folder);
    return QString();
}

bool OwnedByThisProcess(const QString& folder) {
    Mark mark;
    return readMark(folder, &mark) && mark.pid == ::getpid() && mark.host == hostName() &&
           mark.boot == bootId();
}

bool OwnedByEndedProcess(const QString& folder) {
    Mark mark;
    if (!readMark(folder, &mark) || mark.host != hostName()) return false;
    const QByteArray boot = bootId();
    // A different boot means the process has ended, but only when both boot ids are known; if
    // either is empty, the owner is taken to be live.
    if (mark.boot != boot) return !boot.isEmpty() && !mark.boot.isEmpty();
    return !processRuns(mark.pid);
}

QStringList LeftOwnedFolders(const QString& parent, const QString& prefix) {
    QStringList left;
    const QStringList names =
        QDir(parent).entryList(QStringList{prefix + QLatin1Char('*')},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString folder = JoinPath(parent, name);
        if (OwnedByEndedProcess(folder)) left << folder;
    }
    return left;
}

bool RemoveOwnedFolder(const QString& folder, const std::atomic<bool>* stop) {
    Mark mark;
    // An unmarked folder is left untouched and yields false.
    if (!readMark(folder, &mark)) return false;
    if (!removeContents(folder, stop, true)) return false;
    return QFile::remove(JoinPath(folder, QString::fromLatin1(kOwnerMarkName))) &&
           QDir().rmdir(folder);
}

}  // namespace platform
