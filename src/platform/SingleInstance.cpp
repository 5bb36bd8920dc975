#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>

#include "platform/DiskSpace.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

// What a holder may write that is read back: enough for three short words.
constexpr qint64 kHolderBytes = 1024;
constexpr int kWordChars = 64;
// The last line of whole words.
const QByteArray kWordsEnd = QByteArrayLiteral("end");
// A refused copy may hold the words file for a moment: so many tries, a
// millisecond apart, before the holder goes on without words.
constexpr int kWordsTries = 50;

QString currentUser() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name)
                                   : QString::number(::geteuid());
}

// A word from the file as the message may show it: one short line.
QString shownWord(QString word) {
    word = word.trimmed().left(kWordChars);
    for (QChar& c : word)
        if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char('?');
    return word;
}

QString causeOf(int error, const QString& folder) {
    const QString fault = FaultText(FaultOfError(error), folder);
    return fault.isEmpty() ? qt_error_string(error) : fault;
}

// Opens the holder's words file without following a link, only as a plain
// file; -1 otherwise.
int openWords(const QString& path, int access) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QByteArray HolderWords(qint64 pid, const QString& user, const QString& host) {
    return "pid " + QByteArray::number(pid) + "\nuser " + user.toUtf8() + "\nhost " +
           host.toUtf8() + "\n" + kWordsEnd + "\n";
}

QString HolderFromWords(const QByteArray& words) {
    // Read while the holder writes them, they may be cut short.
    if (!words.endsWith("\n" + kWordsEnd + "\n")) return {};
    QString pid, user, host;
    for (const QByteArray& line : words.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0) continue;
        const QByteArray key = line.left(blank);
        const QString value = shownWord(QString::fromUtf8(line.mid(blank + 1)));
        if (key == "pid")
            pid = value;
        else if (key == "user")
            user = value;
        else if (key == "host")
            host = value;
    }
    bool number = false;
    pid.toLongLong(&number);
    if (!number) return {};
    QString who;
    if (!host.isEmpty()) who += QStringLiteral("计算机“%1”上").arg(host);
    if (!user.isEmpty()) who += QStringLiteral("用户“%1”的").arg(user);
    return who + QStringLiteral("进程 %1").arg(pid);
}

SingleInstanceGuard::SingleInstanceGuard(const QString& folder, const QString& fileName)
    : path_(JoinPath(folder, fileName)) {
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        const QString shown = QDir::toNativeSeparators(folder);
        if (NameTaken(QDir::cleanPath(folder))) {
            failure_ = QStringLiteral("“%1”不是文件夹").arg(shown);
            return;
        }
        const QString fault = FaultText(FaultOfFolder(QFileInfo(folder).absolutePath()), folder);
        failure_ = QStringLiteral("文件夹“%1”不存在，也不能建立").arg(shown) +
                   (fault.isEmpty() ? QString() : QStringLiteral("（%1）").arg(fault));
        return;
    }
    // A data folder that is a link is locked where it leads: every way to
    // it meets the same lock.
    folder_ = HeldLock::OnFolder(folder, true);
    if (folder_.held()) {
        state_ = State::Held;
        writeHolder();
    } else if (folder_.error() == EWOULDBLOCK) {
        state_ = State::HeldElsewhere;
        readHolder();
    } else {
        failure_ = causeOf(folder_.error(), folder);
    }
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Emptied while still held: words left in the file never name a copy
    // that has ended in order.
    if (words_.held()) (void)::ftruncate(words_.fd(), 0);
}

// The words only help a refused copy name the one that runs: a file that
// takes none (another account's, a read-only folder, a link or folder at
// its name) leaves the lock as strong, and refusals then name no holder.
void SingleInstanceGuard::writeHolder() {
    const int fd = openWords(path_, O_RDWR | O_CREAT);
    if (fd < 0) return;
    for (int tries = 1; tries < kWordsTries && !LockOpen(fd); ++tries) ::usleep(1000);
    words_ = HeldLock(fd);
    if (!words_.held()) {
        words_ = {};
        return;
    }
    const QByteArray words =
        HolderWords(QCoreApplication::applicationPid(), currentUser(), QSysInfo::machineHostName());
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, words.constData(), size_t(words.size()), 0) != words.size())
        words_ = {};
}

// Words are this run's holder's only while their file's lock is held; words
// nobody holds are a copy's that has ended, or no copy's at all.
void SingleInstanceGuard::readHolder() {
    const int fd = openWords(path_, O_RDONLY);
    if (fd < 0) return;
    QByteArray words(kHolderBytes, '\0');
    const ssize_t n =
        LockHeldElsewhere(fd) ? ::pread(fd, words.data(), size_t(words.size()), 0) : 0;
    ::close(fd);
    holder_ = n > 0 ? HolderFromWords(words.left(n)) : QString();
}

}  // namespace platform
