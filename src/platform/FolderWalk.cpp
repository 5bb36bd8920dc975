/*
 * Hands out the walk that reads folder entries: a test-installed one when set, else a
 * function-local DirectoryWalk that lists through QDir and ignores the stop flag.
 */
#include "platform/FolderWalk.h"

#include <QDir>

namespace platform {

namespace {

class DirectoryWalk : public FolderWalk {
public:
    QFileInfoList entries(const QString& folder, const std::atomic<bool>*) override {
        return QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// Read by walking workers on other threads, hence atomic; null selects the real walk.
std::atomic<FolderWalk*> installed{nullptr};

}  // namespace

FolderWalk& directoryWalk() {
    static DirectoryWalk real;
    return real;
}

FolderWalk& folderWalk() {
    FolderWalk* walk = installed.load();
    return walk ? *walk : directoryWalk();
}

void setFolderWalk(FolderWalk* walk) {
    installed = walk;
}

}  // namespace platform
