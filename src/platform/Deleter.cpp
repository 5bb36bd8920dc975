#include "platform/Deleter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "platform/FolderBelow.h"
#include "platform/FolderWalk.h"
#include "platform/ProgramFolder.h"

namespace platform {

namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

// The names of the entries of the folder open at fd, read through a
// duplicate of its descriptor, as every name is then acted on: a folder
// swapped for a link meanwhile is neither listed nor emptied. A walk a test
// installed is shown the folder first, so that it may hold the removal there.
QStringList entryNames(int fd, const QString& shownPath, const std::atomic<bool>* stop) {
    if (&folderWalk() != &directoryWalk()) folderWalk().entries(shownPath, stop);
    QStringList names;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
    }
    ::closedir(dir);
    return names;
}

bool removeAt(int parent, const QString& parentPath, const QString& name,
              const std::atomic<bool>* stop);

// Everything in the folder open at fd.
bool removeEntriesOf(int fd, const QString& path, const std::atomic<bool>* stop) {
    struct stat own {};
    // A folder the user made unwritable still goes: it is inside ours.
    if (::fstat(fd, &own) == 0 && (own.st_mode & 0700) != 0700) ::fchmod(fd, own.st_mode | 0700);
    bool removed = true;
    for (const QString& name : entryNames(fd, path, stop)) {
        if (stopped(stop)) return false;
        removed = removeAt(fd, path, name, stop) && removed;
    }
    return removed && !stopped(stop);
}

// Removes the entry name in the folder open at parent; a link is removed
// itself, a folder is opened without following a link and emptied first.
bool removeAt(int parent, const QString& parentPath, const QString& name,
              const std::atomic<bool>* stop) {
    const QByteArray raw = QFile::encodeName(name);
    struct stat info {};
    if (::fstatat(parent, raw.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, raw.constData(), 0) == 0 || errno == ENOENT;
    const int fd =
        ::openat(parent, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool emptied = removeEntriesOf(fd, JoinPath(parentPath, name), stop);
    ::close(fd);
    return emptied && (::unlinkat(parent, raw.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

}  // namespace

QString RelativeInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return QString();
    if (!QDir::isAbsolutePath(path)) return IsPlainRelative(path) ? path : QString();
    // ".." is the system's to resolve, through whatever link stands before
    // it; without one, "//" and "." name what they name as text.
    if (path.split(QLatin1Char('/')).contains(QLatin1String(".."))) return QString();
    const QString full = QDir::cleanPath(path), prefix = FolderPath(folder);
    if (!full.startsWith(prefix)) return QString();
    const QString relative = full.mid(prefix.size());
    return IsPlainRelative(relative) ? relative : QString();
}

bool IsPlainRelative(const QString& relative) {
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/'))) return false;
    for (const QString& name : relative.split(QLatin1Char('/')))
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
    return true;
}

QString NotPlainBelow(const QString& root, const QString& relative) {
    const QStringList names = relative.split(QLatin1Char('/'));
    QString path = root;
    for (qsizetype i = 0; i < names.size(); ++i) {
        path = JoinPath(path, names[i]);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
        if (i + 1 < names.size() ? !S_ISDIR(info.st_mode) : S_ISLNK(info.st_mode)) return path;
    }
    return {};
}

bool PlainBelow(const QString& root, const QString& relative) {
    return !root.isEmpty() && IsPlainRelative(relative) && NotPlainBelow(root, relative).isEmpty();
}

RootedPath RootOfUserPath(const QString& userDir, const QString& relative) {
    const QString record = QLatin1String(kRecordFolderName);
    if (!relative.startsWith(record + QLatin1Char('/'))) return {userDir, relative};
    return {JoinPath(userDir, record), relative.mid(record.size() + 1)};
}

bool RemoveUserPath(const QString& userDir, const QString& relative) {
    const RootedPath at = RootOfUserPath(userDir, relative);
    return RemoveInside(at.root, at.below);
}

bool RemoveInside(const QString& folder, const QString& relative, const std::atomic<bool>* stop) {
    if (!IsPlainRelative(relative) || folder.isEmpty()) return false;
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString way = slash < 0 ? QString() : relative.left(slash);
    // A link on the way means the entry is not inside, and it is left alone.
    const int fd = OpenFolderBelow(folder, way);
    if (fd < 0) return errno == ENOENT;
    const bool removed =
        removeAt(fd, JoinPath(QDir::cleanPath(folder), way), relative.mid(slash + 1), stop);
    ::close(fd);
    return removed;
}

bool RemovePathInside(const QString& folder, const QString& path, const std::atomic<bool>* stop) {
    const QString relative = RelativeInside(folder, path);
    return !relative.isEmpty() && RemoveInside(folder, relative, stop);
}

bool RemoveTree(const QString& folder, const std::atomic<bool>* stop) {
    const QString clean = QDir::cleanPath(folder);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (folder.isEmpty() || clean == QLatin1String("/") || slash < 0) return false;
    const QString parent = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    return RemoveInside(parent, clean.mid(slash + 1), stop);
}

}  // namespace platform
