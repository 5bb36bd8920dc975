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
#include "platform/FolderBelow.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

int CreateNewFileInside(const QString& folder, const QString& relative) {
    if (folder.isEmpty() || !IsPlainRelative(relative)) {
        errno = EINVAL;
        return -1;
    }
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const int parent = OpenFolderBelow(folder, slash < 0 ? QString() : relative.left(slash));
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

int CreateBesideAt(int folderFd, const QString& name, QString& temporaryName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName =
            HiddenName(name) + QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(),
                                                             8, 16, QLatin1Char('0'));
        const int fd = ::openat(folderFd, QFile::encodeName(temporaryName).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int CreateBeside(const QString& path, QString& temporaryPath) {
    const QFileInfo target(path);
    const int folder = OpenFolderBelow(target.absolutePath(), QString());
    if (folder < 0) return -1;
    QString name;
    const int fd = CreateBesideAt(folder, target.fileName(), name);
    const int why = errno;
    ::close(folder);
    temporaryPath = JoinPath(target.path(), name);
    errno = why;
    return fd;
}

namespace {

// Moves from in the folder open at fromFd to to in the one open at toFd
// only where no file of that name is: in one step where the file system
// refuses to replace by itself, else a hard link, which fails when the name
// is taken; where the file system has neither, a rename after a check.
bool moveInWithoutReplacing(int fromFd, const QByteArray& from, int toFd, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
#endif
    if (::linkat(fromFd, from.constData(), toFd, to.constData(), 0) == 0) {
        ::unlinkat(fromFd, from.constData(), 0);
        return true;
    }
    if (errno == EEXIST || ::faccessat(toFd, to.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0;
}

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

SafeSave::SafeSave(const QString& path, QObject* parent)
    : SafeSave(path, Durability::Synced, parent) {}

SafeSave::SafeSave(const QString& path, Durability durability, QObject* parent)
    : QIODevice(parent), path_(path), durability_(durability) {
    const QFileInfo target(path);
    root_ = target.absolutePath();
    name_ = target.fileName();
}

SafeSave::SafeSave(const Received& place, QObject* parent)
    : QIODevice(parent),
      path_(JoinPath(place.root, place.relative)),
      root_(place.root),
      received_(true) {
    const qsizetype slash = place.relative.lastIndexOf(QLatin1Char('/'));
    folderBelow_ = slash < 0 ? QString() : place.relative.left(slash);
    name_ = place.relative.mid(slash + 1);
    // The partial name lies in the target's own folder.
    const QString partialName = place.partial.mid(slash + 1);
    if (IsPlainRelative(place.relative) &&
        place.partial.startsWith(place.relative.left(slash + 1)) && IsPlainRelative(partialName) &&
        !partialName.contains(QLatin1Char('/')))
        partialName_ = partialName;
}

SafeSave::~SafeSave() {
    dropTemporary();
}

bool SafeSave::open(OpenMode mode) {
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("unsupported open mode"));
        return false;
    }
    // What a failed open before left (its folder's descriptor) goes.
    dropTemporary();
    written_ = 0;
    writeFailed_ = false;
    failedErrno_ = 0;
    if (received_ && partialName_.isEmpty()) {
        errno = EINVAL;
        return fail(QStringLiteral("create"));
    }
    folderFd_ = OpenFolderBelow(root_, folderBelow_);
    if (folderFd_ < 0) return fail(QStringLiteral("create"));
    if (received_) {
        temporaryName_ = partialName_;
        fd_ = ::openat(folderFd_, QFile::encodeName(temporaryName_).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } else {
        fd_ = CreateBesideAt(folderFd_, name_, temporaryName_);
    }
    if (fd_ < 0) {
        temporaryName_.clear();
        return fail(QStringLiteral("create"));
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    if (!received_ &&
        ::fstatat(folderFd_, QFile::encodeName(name_).constData(), &old, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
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

// A received file never replaces one; a save replaces its target.
bool SafeSave::moveIn() {
    const QByteArray from = QFile::encodeName(temporaryName_);
    const QByteArray to = QFile::encodeName(name_);
    if (received_) return moveInWithoutReplacing(folderFd_, from, folderFd_, to);
    return ::renameat(folderFd_, from.constData(), folderFd_, to.constData()) == 0;
}

bool SafeSave::commit() {
    if (!isOpen()) return false;
    const bool done =
        !writeFailed_ && syncAndCheck() && (moveIn() || fail(QStringLiteral("rename")));
    if (!done) {
        const QString why = errorString();
        dropTemporary();
        setErrorString(why);
        return false;
    }
    temporaryName_.clear();
    if (durability_ == Durability::Synced) ::fsync(folderFd_);
    dropTemporary();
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
    if (!temporaryName_.isEmpty())
        ::unlinkat(folderFd_, QFile::encodeName(temporaryName_).constData(), 0);
    temporaryName_.clear();
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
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

QString NewFileBatch::Written::path(const QString& leaf) const {
    return JoinPath(JoinPath(root, folder), leaf);
}

NewFileBatch::~NewFileBatch() {
    for (const Written& w : pending_) {
        const int folder = openFolder(w.root, w.folder);
        if (folder >= 0) ::unlinkat(folder, QFile::encodeName(w.temporary).constData(), 0);
    }
    closeFolder();
}

int NewFileBatch::openFolder(const QString& root, const QString& folder) {
    if (openFd_ >= 0 && openRoot_ == root && openBelow_ == folder) return openFd_;
    closeFolder();
    openFd_ = OpenFolderBelow(root, folder);
    openRoot_ = root;
    openBelow_ = folder;
    return openFd_;
}

void NewFileBatch::closeFolder() {
    if (openFd_ >= 0) ::close(openFd_);
    openFd_ = -1;
}

bool NewFileBatch::Add(const QString& source, const QString& root, const QString& relative,
                       const std::atomic<bool>* stop) {
    if (!IsPlainRelative(relative)) {
        errno = EINVAL;
        return false;
    }
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    Written w{root, slash < 0 ? QString() : relative.left(slash), QString(),
              relative.mid(slash + 1)};
    const int folder = openFolder(w.root, w.folder);
    const int fd = folder < 0 ? -1 : CreateBesideAt(folder, w.name, w.temporary);
    if (fd < 0) return false;
    // One buffer for the whole batch: recordings are many and small.
    if (buffer_.empty()) buffer_.resize(1 << 20);
    const bool written = writeUnsynced(source, fd, stop, buffer_);
    if (::close(fd) != 0 || !written) {
        // errno still tells why (ENOSPC for a full disk).
        const int error = errno;
        ::unlinkat(folder, QFile::encodeName(w.temporary).constData(), 0);
        errno = error;
        return false;
    }
    pending_.push_back(std::move(w));
    return true;
}

QStringList NewFileBatch::Temporaries() const {
    QStringList written;
    for (const Written& w : pending_) written << w.path(w.temporary);
    return written;
}

void NewFileBatch::Sync() {
    if (pending_.empty() || synced_ == pending_.size()) return;
    syncFileSystemOf(pending_.front().root);
    synced_ = pending_.size();
}

void NewFileBatch::Commit(
    const std::function<void(Outcome outcome, const QString& target)>& tally) {
    if (pending_.empty()) return;
    Sync();
    bool moved = false;
    for (const Written& w : pending_) {
        const int folder = openFolder(w.root, w.folder);
        const QByteArray from = QFile::encodeName(w.temporary);
        if (folder >= 0 &&
            moveInWithoutReplacing(folder, from, folder, QFile::encodeName(w.name))) {
            moved = true;
            tally(Outcome::Copied, w.path(w.name));
            continue;
        }
        // A taken name holds this copy only where it holds its bytes.
        const bool same = folder >= 0 && SameFileBytes(w.path(w.temporary), w.path(w.name));
        if (folder >= 0) ::unlinkat(folder, from.constData(), 0);
        tally(same ? Outcome::Kept : Outcome::Failed, w.path(w.name));
    }
    // One sync makes every move durable before this answers: a job ends its
    // entry only after it.
    if (moved) syncFileSystemOf(pending_.front().root);
    pending_.clear();
    synced_ = 0;
    closeFolder();
}

bool MoveInNew(const QString& finished, const QString& target) {
    if (!moveInWithoutReplacing(AT_FDCWD, QFile::encodeName(finished), AT_FDCWD,
                                QFile::encodeName(target)))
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
