/*
 * Bind-mounts the path onto itself and then remounts that bind read-only; the second step needs
 * the first. Destruction undoes the bind.
 */
#include "support/ReadOnlyFolder.h"

#include <sys/mount.h>

#include <QFile>

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
    mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
    // If the remount fails, made_ stays false but the bind is still undone in the destructor.
    made_ = mounted_ && ::mount(nullptr, path_.constData(), nullptr,
                                MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
}
