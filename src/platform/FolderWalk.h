#pragma once
// How a worker walking a folder tree (a recording copy, the removal of a
// staging folder) reads each folder's entries; tests install their own, which
// may hold a worker at a folder until they let it go.
#include <QFileInfoList>
#include <QString>
#include <atomic>

namespace platform {

class FolderWalk {
public:
    virtual ~FolderWalk() = default;
    // Every entry of folder but "." and "..", hidden ones too, by name.
    // stop is the walking worker's stop flag (may be null).
    virtual QFileInfoList entries(const QString& folder, const std::atomic<bool>* stop) = 0;
};

// The walk in use, and the real one (that reads the folders) under it.
FolderWalk& folderWalk();
FolderWalk& directoryWalk();
// Installs a walk (nullptr restores the real one) while no worker walks.
// The caller keeps ownership.
void setFolderWalk(FolderWalk* walk);

}  // namespace platform
