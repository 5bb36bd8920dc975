/*
 * Answers free-space questions through a replaceable DiskSpace service (QStorageInfo unless a test
 * installs another with setDiskSpace) and sorts failed writes into WriteFault kinds. RoomFor and
 * RoomForCopy compare a byte count with the service's free count. FaultOfFolder climbs to the
 * nearest existing folder, checks that it takes writes, then asks RoomFor for twice the bytes plus
 * kEngineMargin. FaultOfWrite trusts the errno's kind first and falls back to the folder. The text
 * functions turn a fault into a user message naming the path with native separators.
 */
#include "platform/DiskSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

#include "platform/ProgramFolder.h"

namespace platform {

namespace {

class StorageDiskSpace : public DiskSpace {
public:
    qint64 freeBytes(const QString& path) override {
        const QStorageInfo storage(path);
        // An invalid or not-ready volume (an unmounted disk) gives -1, which the Room functions
        // report as Unknown.
        if (!storage.isValid() || !storage.isReady()) return -1;
        return storage.bytesAvailable();
    }
};

DiskSpace* installed = nullptr;

// The file system is mounted read-only, or the folder or file refuses this
// process.
bool takesNoWrites(const QString& entry) {
    const QByteArray path = QFile::encodeName(entry);
    struct statvfs info {};
    // The mount's read-only flag answers first; access then covers mode and owner, and only EACCES
    // or EROFS count, so a missing path does not count as taking no writes.
    if (::statvfs(path.constData(), &info) == 0 && (info.f_flag & ST_RDONLY)) return true;
    return ::access(path.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

}  // namespace

DiskSpace& diskSpace() {
    static StorageDiskSpace real;
    return installed ? *installed : real;
}

void setDiskSpace(DiskSpace* service) {
    installed = service;
}

WriteFault FaultOfError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return WriteFault::NoRoom;
        case EROFS:
        case EACCES:
        case EPERM:
            return WriteFault::ReadOnly;
        case ENOTCONN:
        case ENODEV:
        case ENXIO:
            return WriteFault::Gone;
        default:
            return WriteFault::None;
    }
}

Room RoomFor(const QString& folder, qint64 needed, qint64 unit) {
    const qint64 free = diskSpace().freeBytes(folder);
    if (free < 0) return Room::Unknown;
    // Both sides are floored to whole units: with unit 1 MiB, needing 1.5 MiB against 1.9 MiB free
    // compares 1 with 1 and gives Enough.
    return needed / unit <= free / unit ? Room::Enough : Room::Short;
}

Room RoomForCopy(const QString& folder, qint64 needed, const QString& source, const QString& into) {
    const qint64 free = diskSpace().freeBytes(folder);
    if (free < 0) return Room::Unknown;
    const QDir from(source);
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Counting stops once needed passes free, because the answer is then Short whatever the
    // remaining files add.
    while (it.hasNext() && needed <= free) {
        it.next();
        // A file whose relative path already exists under into is skipped, since the copy does not
        // write it again.
        if (!into.isEmpty() &&
            QFileInfo::exists(JoinPath(into, from.relativeFilePath(it.filePath()))))
            continue;
        needed += it.fileInfo().size();
    }
    return needed <= free ? Room::Enough : Room::Short;
}

bool NoRoomFor(const QString& folder, qint64 needed) {
    return FaultOfFolder(folder, needed) == WriteFault::NoRoom;
}

WriteFault FaultOfFolder(const QString& folder, qint64 needed) {
    if (folder.isEmpty()) return WriteFault::None;
    QString place = QFileInfo(folder).absoluteFilePath();
    struct stat info {};
    // A missing name moves the check up one folder until an existing one is found; any other stat
    // failure means the disk is unreachable.
    while (::stat(QFile::encodeName(place).constData(), &info) != 0) {
        // A disk that went away answers so (a FUSE mount whose device is
        // gone); a missing name is only a folder not made yet.
        if (errno != ENOENT && errno != ENOTDIR) return WriteFault::Gone;
        const QString above = QFileInfo(place).absolutePath();
        // At the root absolutePath returns the same path, so the climb ends here as Gone instead
        // of looping.
        if (above == place) return WriteFault::Gone;
        place = above;
    }
    if (takesNoWrites(place)) return WriteFault::ReadOnly;
    // For needed 10 MiB this asks for 21 MiB free; Unknown free space counts as no fault.
    return RoomFor(place, 2 * needed + kEngineMargin) == Room::Short ? WriteFault::NoRoom
                                                                     : WriteFault::None;
}

bool FileTakesNoWrites(const QString& path) {
    return QFileInfo::exists(path) && takesNoWrites(path);
}

WriteFault FaultOfWrite(const QString& folder, int error) {
    const WriteFault fault = FaultOfError(error);
    // An errno with no kind (EIO, say) falls back to the folder, judged with needed 0.
    return fault != WriteFault::None ? fault : FaultOfFolder(folder);
}

QString FaultText(WriteFault fault, const QString& folder) {
    switch (fault) {
        case WriteFault::NoRoom:
            return NoRoomText(folder);
        case WriteFault::ReadOnly:
            return QStringLiteral("文件夹只读，不能写入：%1").arg(QDir::toNativeSeparators(folder));
        case WriteFault::Gone:
            return QStringLiteral("文件夹不存在或所在的磁盘已移除：%1")
                .arg(QDir::toNativeSeparators(folder));
        case WriteFault::None:
            break;
    }
    return QString();
}

QString NoRoomText(const QString& folder) {
    return QStringLiteral("磁盘空间不足：%1").arg(QDir::toNativeSeparators(folder));
}

QString ReadOnlyFileText(const QString& file) {
    return QStringLiteral("文件只读，不能写入：%1").arg(QDir::toNativeSeparators(file));
}

QString WriteFailureText(const QString& path, qint64 bytes, const QString& error) {
    // Only a certain Short blames the disk; Unknown falls through to the caller's error text.
    if (RoomFor(QFileInfo(path).absolutePath(), bytes) == Room::Short)
        return QStringLiteral("磁盘空间不足，无法写入文件：") + QDir::toNativeSeparators(path);
    return error.isEmpty() ? QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(path)
                           : error;
}

}  // namespace platform
