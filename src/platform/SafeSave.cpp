#include "platform/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder at relative below root (root itself when relative is empty),
// opened without following a link below root; -1 with errno otherwise.
int openFolderBelow(const QString& root, const QString& relative) {
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (relative.isEmpty() || fd < 0) return fd;
    for (const QString& name : relative.split(QLatin1Char('/'))) {
        const int next = ::openat(fd, QFile::encodeName(name).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int why = errno;
        ::close(fd);
        if (next < 0) {
            errno = why;
            return -1;
        }
        fd = next;
    }
    return fd;
}

}  // namespace

int CreateNewFileInside(const QString& folder, const QString& relative) {
    if (folder.isEmpty() || !IsPlainRelative(relative)) {
        errno = EINVAL;
        return -1;
    }
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const int parent = openFolderBelow(folder, slash < 0 ? QString() : relative.left(slash));
    if (parent < 0) return -1;
    const int fd = ::openat(parent, QFile::encodeName(relative.mid(slash + 1)).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int why = errno;
    ::close(parent);
    errno = why;
    return fd;
}

int CreateNewFile(const QString& path) {
    const QFileInfo file(path);
    return CreateNewFileInside(file.absolutePath(), file.fileName());
}

bool OpenNewFile(QFile& file, const QString& folder, const QString& relative) {
    const int fd = CreateNewFileInside(folder, relative);
    if (fd < 0) return false;
    // Opened again by its name, which the file keeps for its rename and
    // removal; appending truncates nothing, and the file must be the one just
    // made (not a link put in its place meanwhile).
    file.setFileName(JoinPath(folder, relative));
    bool same = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
    struct stat made {
    }, opened{};
    same = same && ::fstat(fd, &made) == 0 && ::fstat(file.handle(), &opened) == 0 &&
           made.st_dev == opened.st_dev && made.st_ino == opened.st_ino;
    const int why = same ? 0 : errno ? errno : EEXIST;
    ::close(fd);
    if (same) return true;
    file.close();
    errno = why;
    return false;
}

bool OpenNewFile(QFile& file, const QString& path) {
    const QFileInfo info(path);
    return OpenNewFile(file, info.absolutePath(), info.fileName());
}

int CreateBeside(const QString& path, QString& temporaryPath) {
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = HiddenName(target.fileName()) +
                             QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(),
                                                           8, 16, QLatin1Char('0'));
        temporaryPath = JoinPath(target.path(), name);
        const int fd = CreateNewFileInside(target.absolutePath(), name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

namespace {

// The folder entry of the rename is made durable too; a folder that cannot
// be synced is no reason to report the save as failed.
void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size_t(size));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = ENOSPC;
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

SafeSave::SafeSave(const QString& path, QObject* parent) : QIODevice(parent), path_(path) {}

SafeSave::SafeSave(const QString& path, Durability durability, QObject* parent)
    : QIODevice(parent), path_(path), durability_(durability) {}

SafeSave::~SafeSave() {
    dropTemporary();
}

bool SafeSave::open(OpenMode mode) {
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("unsupported open mode"));
        return false;
    }
    fd_ = CreateBeside(path_, temporaryPath_);
    if (fd_ < 0) return fail(QStringLiteral("create"));
    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    if (::lstat(QFile::encodeName(path_).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
    written_ = 0;
    writeFailed_ = false;
    failedErrno_ = 0;
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeSave::readData(char*, qint64) {
    return -1;
}

qint64 SafeSave::writeData(const char* data, qint64 size) {
    if (fd_ < 0 || writeFailed_) return -1;
    if (!WriteAll(fd_, data, size)) {
        writeFailed_ = true;
        failedErrno_ = errno;
        setErrorString(path_ + QStringLiteral(": ") + systemError());
        return -1;
    }
    written_ += size;
    return size;
}

bool SafeSave::syncAndCheck() {
    if (durability_ == Durability::Synced && ::fsync(fd_) != 0) return fail(QStringLiteral("sync"));
    struct stat written {};
    if (::fstat(fd_, &written) != 0) return fail(QStringLiteral("stat"));
    if (written.st_size != written_) {
        errno = EIO;
        return fail(QStringLiteral("size check"));
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(QStringLiteral("close"));
    return true;
}

bool SafeSave::commit() {
    if (!isOpen()) return false;
    if (writeFailed_ || !syncAndCheck()) {
        const QString why = errorString();
        dropTemporary();
        setErrorString(why);
        return false;
    }
    if (::rename(QFile::encodeName(temporaryPath_).constData(),
                 QFile::encodeName(path_).constData()) != 0) {
        fail(QStringLiteral("rename"));
        const QString why = errorString();
        dropTemporary();
        setErrorString(why);
        return false;
    }
    temporaryPath_.clear();
    QIODevice::close();
    if (durability_ == Durability::Synced) syncFolderOf(path_);
    return true;
}

void SafeSave::cancelWriting() {
    dropTemporary();
}

bool SafeSave::fail(const QString& step) {
    failedErrno_ = errno;
    setErrorString(path_ + QStringLiteral(" (") + step + QStringLiteral("): ") + systemError());
    return false;
}

void SafeSave::dropTemporary() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporaryPath_.isEmpty()) ::unlink(QFile::encodeName(temporaryPath_).constData());
    temporaryPath_.clear();
    if (isOpen()) QIODevice::close();
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    SafeSave file(path);
    const bool saved = file.open() && file.write(bytes) == bytes.size() && file.commit();
    if (!saved && error) *error = file.errorString();
    return saved;
}

int OpenRegularFile(const QString& path, bool followLinks) {
    // Non-blocking, so that opening a FIFO returns at once; fstat then
    // refuses it before anything is read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool CopyWholeFile(const QString& source, const QString& target, QString* error, bool* noRoom) {
    QFile input;
    const int fd = OpenRegularFile(source, true);
    const bool opened = fd >= 0 && input.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle);
    if (fd >= 0 && !opened) ::close(fd);
    SafeSave output(target);
    bool copied = opened && output.open();
    while (copied && !input.atEnd()) {
        const QByteArray block = input.read(1 << 16);
        copied = input.error() == QFile::NoError && output.write(block) == block.size();
    }
    copied = copied && output.commit();
    if (!copied && error)
        *error = !opened                           ? source + QStringLiteral(": ") + systemError()
                 : input.error() != QFile::NoError ? input.errorString()
                                                   : output.errorString();
    if (noRoom) *noRoom = !copied && opened && output.noRoom();
    return copied;
}

bool IsLeftoverTemporary(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("\\.[0-9a-f]{8}\\.new$"));
    return IsHiddenName(fileName) && fileName.size() > int(std::strlen(kHiddenPrefix)) + 13 &&
           pattern.match(fileName).hasMatch();
}

QString TargetNameOfTemporary(const QString& fileName) {
    if (!IsLeftoverTemporary(fileName)) return QString();
    return fileName.mid(int(std::strlen(kHiddenPrefix))).chopped(13);
}

int RemoveLeftoverTemporaries(const QString& folder) {
    int removed = 0;
    // Links to folders are not walked into, nor are links removed here.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (IsLeftoverTemporary(it.fileName()) && RemovePathInside(folder, path)) ++removed;
    }
    return removed;
}

int RemoveLeftoversOf(const QString& target) {
    const QFileInfo file(target);
    const QString folder = file.absolutePath();
    int removed = 0;
    // Compared by hand: the file's own name may hold wildcard characters.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (TargetNameOfTemporary(name) == file.fileName() && RemoveInside(folder, name)) ++removed;
    return removed;
}

namespace {

// Copies from in to out inside the kernel, as cp does, without the bytes
// passing through the program; adds what was copied to total. Stops early,
// true, where the kernel cannot copy between the two files (or at their end);
// false when a write failed or a stop was asked for.
bool copyInKernel(int in, int out, const std::atomic<bool>* stop, qint64& total) {
#ifdef __linux__
    // Pieces small enough that a stop is heard soon.
    constexpr size_t kPiece = 8 << 20;
    for (;;) {
        if (stop && stop->load()) return false;
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return total == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                  errno == EOPNOTSUPP || errno == EBADF);
        if (n == 0) return true;
        total += n;
    }
#else
    (void)in;
    (void)out;
    (void)stop;
    (void)total;
    return true;
#endif
}

// The copy's bytes beside the target, unsynced; false when any read or
// write failed, the source is no regular file or a stop was asked for.
bool writeUnsynced(const QString& source, int fd, const std::atomic<bool>* stop,
                   std::vector<char>& block) {
    const int in = OpenRegularFile(source, false);
    if (in < 0) return false;
    qint64 total = 0;
    bool written = copyInKernel(in, fd, stop, total);
    // What the kernel did not copy (all of it where it cannot) goes
    // through the buffer, from where the kernel stopped.
    while (written) {
        if (stop && stop->load()) {
            written = false;
            break;
        }
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = n == 0;
            break;
        }
        if (!WriteAll(fd, block.data(), n)) {
            written = false;
            break;
        }
        total += n;
    }
    ::close(in);
    struct stat out {};
    return written && ::fstat(fd, &out) == 0 && out.st_size == total;
}

// Moves the file in only where no file of that name is: a hard link fails
// when the name is taken; where the file system has no links, a rename
// after a check.
bool moveInWithoutReplacing(const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
    // One step where the file system can refuse to replace by itself.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
#endif
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST || ::access(to.constData(), F_OK) == 0) return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

// All data written so far on the file system of path reaches the disk.
void syncFileSystemOf(const QString& path) {
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
        return;
    }
#endif
    ::sync();
}

}  // namespace

bool SameFileBytes(const QString& one, const QString& other) {
    const int a = OpenRegularFile(one, false);
    const int b = a < 0 ? -1 : OpenRegularFile(other, false);
    bool same = false;
    struct stat sa {
    }, sb{};
    if (b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_size == sb.st_size) {
        std::vector<char> x(1 << 16), y(1 << 16);
        same = true;
        while (same) {
            const ssize_t n = ::read(a, x.data(), x.size());
            if (n <= 0) {
                same = n == 0;
                break;
            }
            ssize_t got = 0;
            while (got < n) {
                const ssize_t m = ::read(b, y.data() + got, size_t(n - got));
                if (m <= 0) break;
                got += m;
            }
            same = got == n && std::equal(x.begin(), x.begin() + n, y.begin());
        }
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same;
}

NewFileBatch::~NewFileBatch() {
    for (const Written& w : pending_) ::unlink(QFile::encodeName(w.temporary).constData());
}

bool NewFileBatch::Add(const QString& source, const QString& target,
                       const std::atomic<bool>* stop) {
    QString temporary;
    const int fd = CreateBeside(target, temporary);
    if (fd < 0) return false;
    // One buffer for the whole batch: recordings are many and small.
    if (buffer_.empty()) buffer_.resize(1 << 20);
    const bool written = writeUnsynced(source, fd, stop, buffer_);
    if (::close(fd) != 0 || !written) {
        // errno still tells why (ENOSPC for a full disk).
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        errno = error;
        return false;
    }
    pending_.push_back({temporary, target});
    return true;
}

QStringList NewFileBatch::Temporaries() const {
    QStringList written;
    for (const Written& w : pending_) written << w.temporary;
    return written;
}

void NewFileBatch::Sync() {
    if (pending_.empty() || synced_ == pending_.size()) return;
    syncFileSystemOf(QFileInfo(pending_.front().target).absolutePath());
    synced_ = pending_.size();
}

void NewFileBatch::Commit(
    const std::function<void(Outcome outcome, const QString& target)>& tally) {
    if (pending_.empty()) return;
    Sync();
    for (const Written& w : pending_) {
        const QByteArray from = QFile::encodeName(w.temporary);
        const QByteArray to = QFile::encodeName(w.target);
        if (moveInWithoutReplacing(from, to)) {
            tally(Outcome::Copied, w.target);
            continue;
        }
        // A taken name holds this copy only where it holds its bytes.
        const bool same = SameFileBytes(w.temporary, w.target);
        ::unlink(from.constData());
        tally(same ? Outcome::Kept : Outcome::Failed, w.target);
    }
    pending_.clear();
    synced_ = 0;
}

bool MoveInNew(const QString& finished, const QString& target) {
    if (!moveInWithoutReplacing(QFile::encodeName(finished), QFile::encodeName(target)))
        return false;
    syncFolderOf(target);
    return true;
}

bool SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool ReplaceFile(const QString& finished, const QString& target) {
    if (::rename(QFile::encodeName(finished).constData(), QFile::encodeName(target).constData()) !=
        0)
        return false;
    syncFolderOf(target);
    return true;
}

}  // namespace platform
