#include "platform/OwnedFolder.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstdlib>

#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

const QByteArray kProgramLine = QByteArrayLiteral("telcompanion staging folder");

QByteArray bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QByteArray hostName() {
    return QSysInfo::machineHostName().toUtf8();
}

struct Mark {
    qint64 pid = 0;
    QByteArray host;
    QByteArray boot;
};

QByteArray markText(const Mark& mark) {
    return kProgramLine + "\npid=" + QByteArray::number(mark.pid) + "\nhost=" + mark.host +
           "\nboot=" + mark.boot + '\n';
}

// The mark of a folder, when it holds the program's; not through a link.
bool readMark(const QString& folder, Mark* mark) {
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir()) return false;
    const QString path = JoinPath(folder, QString::fromLatin1(kOwnerMarkName));
    if (QFileInfo(path).isSymLink()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 4 || lines[0] != kProgramLine) return false;
    bool number = false;
    for (const QByteArray& line : lines) {
        if (line.startsWith("pid=")) mark->pid = line.mid(4).toLongLong(&number);
        if (line.startsWith("host=")) mark->host = line.mid(5);
        if (line.startsWith("boot=")) mark->boot = line.mid(5);
    }
    return number && mark->pid > 0;
}

bool processRuns(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

QString MakeOwnedFolder(const QString& parent, const QString& prefix) {
    QByteArray pattern = QFile::encodeName(JoinPath(parent, prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data())) return QString();
    const QString folder = QFile::decodeName(pattern);
    QFile mark(JoinPath(folder, QString::fromLatin1(kOwnerMarkName)));
    const QByteArray text = markText({qint64(::getpid()), hostName(), bootId()});
    const bool marked = mark.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                        mark.write(text) == text.size() && mark.flush();
    mark.close();
    if (marked) return folder;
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
    if (!readMark(folder, &mark)) return false;
    const QString markName = QString::fromLatin1(kOwnerMarkName);
    if (!RemoveFolderContents(folder, {markName}, stop)) return false;
    return RemoveInside(folder, markName) && QDir().rmdir(folder);
}

}  // namespace platform
