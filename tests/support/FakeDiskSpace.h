#pragma once
#include "platform/DiskSpace.h"

// Free disk space answered by the test; -1 means unknown.
class ScopedDiskSpace : public platform::DiskSpace {
public:
    explicit ScopedDiskSpace(qint64 bytes = -1) : bytes(bytes) { platform::setDiskSpace(this); }
    ~ScopedDiskSpace() override { platform::setDiskSpace(nullptr); }
    qint64 freeBytes(const QString&) override { return bytes; }
    qint64 bytes;
};
