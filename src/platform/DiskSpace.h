#pragma once
// Free space on the disk that holds a path; tests install their own answer.
#include <QString>

namespace platform {

class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Bytes free to the user on the file system holding `path`; -1 when unknown.
    virtual qint64 freeBytes(const QString& path) = 0;
};

DiskSpace& diskSpace();
// Installs a service (nullptr restores the real one). The caller keeps ownership.
void setDiskSpace(DiskSpace* service);

// The message part that says the disk holding folder is full, naming it.
QString NoRoomText(const QString& folder);

}  // namespace platform
