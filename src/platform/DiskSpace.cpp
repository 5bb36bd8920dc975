#include "platform/DiskSpace.h"

#include <QDir>
#include <QStorageInfo>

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

}  // namespace

DiskSpace& diskSpace() {
    static StorageDiskSpace real;
    return installed ? *installed : real;
}

void setDiskSpace(DiskSpace* service) {
    installed = service;
}

QString NoRoomText(const QString& folder) {
    return QStringLiteral("磁盘空间不足：%1").arg(QDir::toNativeSeparators(folder));
}

}  // namespace platform
