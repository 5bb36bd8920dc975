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

// Whether the disk holding folder has room: Unknown when its free space
// cannot be read, and each caller decides what that counts as.
enum class Room { Enough, Short, Unknown };
// For `needed` bytes, both it and the free space counted in whole units
// (rounded down), for callers that judge in whole MiB.
Room RoomFor(const QString& folder, qint64 needed, qint64 unit = 1);
// For `needed` bytes beside a copy of every file below source into the
// folder `into` (a file already there is not copied again), counting only
// until the free space is passed.
Room RoomForCopy(const QString& folder, qint64 needed, const QString& source,
                 const QString& into = QString());
// The margin a database engine needs beside what it writes (its journal).
inline constexpr qint64 kEngineMargin = 1 << 20;
// Shorthand for the write of about `needed` bytes by an engine that writes
// them twice (FaultOfFolder's rule): false also when it is unknown.
bool NoRoomFor(const QString& folder, qint64 needed);

// Why a write failed, as far as the user can do something about it. Gone:
// the folder's disk cannot be reached any more (a stick pulled out).
enum class WriteFault { None, NoRoom, ReadOnly, Gone };

// From the errno of the failed call.
WriteFault FaultOfError(int error);
// From the folder itself, for a writer that does not know the errno (the
// database engine, a copy worker): a folder that takes no writes, or one
// whose disk has less than `needed` bytes free, with a margin for the copy
// beside the target and the engine's journal, or one whose disk is gone. A
// folder not made yet is judged by the nearest folder above it that is.
WriteFault FaultOfFolder(const QString& folder, qint64 needed = 0);
// The errno's answer when it tells one, else the folder's.
WriteFault FaultOfWrite(const QString& folder, int error);

// The file exists and takes no writes from this process (its mode and
// owner, a read-only mount), as the file system answers for it.
bool FileTakesNoWrites(const QString& path);

// The message part that names the fault and the folder; empty for None.
QString FaultText(WriteFault fault, const QString& folder);
// The message part that says the disk holding folder is full, naming it.
QString NoRoomText(const QString& folder);
// The message part that names a file that takes no writes.
QString ReadOnlyFileText(const QString& file);
// The message part for a file that could not be written: the full disk
// when the disk holding it lacks `bytes`, else error, else the file named.
QString WriteFailureText(const QString& path, qint64 bytes, const QString& error);

}  // namespace platform
