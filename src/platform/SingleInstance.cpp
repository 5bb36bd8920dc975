#include "platform/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {

SingleInstanceGuard::SingleInstanceGuard(const QString& name, const QString& folder) {
    QString dir = folder;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    path_ = QDir(dir).filePath(name + ".lock");
    lock_ = std::make_unique<QLockFile>(path_);
    // Stale only when its owner process is gone, never by age: a copy that
    // has run for hours must still refuse the next one.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

}  // namespace platform
