#pragma once
// Free space on the disk that holds a path, and the one place that tells why
// a write into a folder failed; tests install their own free-space answer.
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

// Why a write failed, as far as the user can do something about it.
enum class WriteFault { None, NoRoom, ReadOnly };

// From the errno of the failed call.
WriteFault FaultOfError(int error);
// From the folder itself, for a writer that does not know the errno (the
// database engine, a copy worker): a folder that takes no writes, or one
// whose disk has less than `needed` bytes free, with a margin for the copy
// beside the target and the engine's journal.
WriteFault FaultOfFolder(const QString& folder, qint64 needed = 0);
// The errno's answer when it tells one, else the folder's.
WriteFault FaultOfWrite(const QString& folder, int error);

// The message part that names the fault and the folder; empty for None.
QString FaultText(WriteFault fault, const QString& folder);
// The message part that says the disk holding folder is full, naming it.
QString NoRoomText(const QString& folder);

}  // namespace platform
