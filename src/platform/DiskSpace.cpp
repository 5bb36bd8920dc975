#include "platform/DiskSpace.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <cerrno>

namespace platform {

namespace {

class StorageDiskSpace : public DiskSpace {
public:
    qint64 freeBytes(const QString& path) override {
        const QStorageInfo storage(path);
        if (!storage.isValid() || !storage.isReady()) return -1;
        return storage.bytesAvailable();
    }
};

DiskSpace* installed = nullptr;

// The file system is mounted read-only, or the folder refuses this process.
bool takesNoWrites(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs info {};
    if (::statvfs(path.constData(), &info) == 0 && (info.f_flag & ST_RDONLY)) return true;
    return ::access(path.constData(), W_OK) != 0 && errno == EACCES;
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
        default:
            return WriteFault::None;
    }
}

WriteFault FaultOfFolder(const QString& folder, qint64 needed) {
    if (folder.isEmpty()) return WriteFault::None;
    if (takesNoWrites(folder)) return WriteFault::ReadOnly;
    constexpr qint64 kMargin = 1 << 20;
    const qint64 free = diskSpace().freeBytes(folder);
    return free >= 0 && free < 2 * needed + kMargin ? WriteFault::NoRoom : WriteFault::None;
}

WriteFault FaultOfWrite(const QString& folder, int error) {
    const WriteFault fault = FaultOfError(error);
    return fault != WriteFault::None ? fault : FaultOfFolder(folder);
}

QString FaultText(WriteFault fault, const QString& folder) {
    switch (fault) {
        case WriteFault::NoRoom:
            return NoRoomText(folder);
        case WriteFault::ReadOnly:
            return QStringLiteral("文件夹只读，不能写入：%1").arg(QDir::toNativeSeparators(folder));
        case WriteFault::None:
            break;
    }
    return QString();
}

QString NoRoomText(const QString& folder) {
    return QStringLiteral("磁盘空间不足：%1").arg(QDir::toNativeSeparators(folder));
}

}  // namespace platform
