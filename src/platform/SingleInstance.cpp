#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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
    if (error == ELOOP || error == EISDIR || error == ENXIO)
        return QStringLiteral("此名称已被链接、文件夹或其他非普通文件占用");
    const QString fault = FaultText(FaultOfError(error), folder);
    return fault.isEmpty() ? qt_error_string(error) : fault;
}

}  // namespace

QByteArray HolderWords(qint64 pid, const QString& user, const QString& host) {
    return "pid " + QByteArray::number(pid) + "\nuser " + user.toUtf8() + "\nhost " +
           host.toUtf8() + "\n";
}

QString HolderFromWords(const QByteArray& words) {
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
    open(folder);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        writeHolder();
    } else {
        state_ = State::HeldElsewhere;
        readHolder();
    }
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (fd_ < 0) return;
    // Emptied while still held: words left in the file never name a copy
    // that has ended in order.
    if (state_ == State::Held && writable_) (void)::ftruncate(fd_, 0);
    ::close(fd_);
}

// Never through a link and only onto a plain file. A file another account
// made may take no writes from this one: a lock needs reading only.
void SingleInstanceGuard::open(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        const QString fault = FaultText(FaultOfFolder(QFileInfo(folder).absolutePath()), folder);
        failure_ =
            QStringLiteral("文件夹“%1”不存在，也不能建立").arg(QDir::toNativeSeparators(folder)) +
            (fault.isEmpty() ? QString() : QStringLiteral("（%1）").arg(fault));
        return;
    }
    const QByteArray name = QFile::encodeName(path_);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0666);
    writable_ = fd_ >= 0;
    const int writeError = errno;
    if (fd_ < 0 && (writeError == EACCES || writeError == EROFS || writeError == EPERM))
        fd_ = ::open(name.constData(), O_RDONLY | flags);
    struct stat info {};
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd_);
        fd_ = -1;
        failure_ = causeOf(EISDIR, folder);
        return;
    }
    if (fd_ < 0) failure_ = causeOf(writeError, folder);
}

void SingleInstanceGuard::writeHolder() {
    if (!writable_) return;
    const QByteArray words =
        HolderWords(QCoreApplication::applicationPid(), currentUser(), QSysInfo::machineHostName());
    // The words only help a refused copy name the one that runs: a file
    // that does not take them leaves the lock as strong.
    if (::ftruncate(fd_, 0) == 0) (void)::pwrite(fd_, words.constData(), size_t(words.size()), 0);
}

void SingleInstanceGuard::readHolder() {
    QByteArray words(kHolderBytes, '\0');
    const ssize_t n = ::pread(fd_, words.data(), size_t(words.size()), 0);
    holder_ = n > 0 ? HolderFromWords(words.left(n)) : QString();
}

}  // namespace platform
