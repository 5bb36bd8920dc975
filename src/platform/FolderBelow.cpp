/*
 * Opens the root folder with links followed, then descends one name at a time with openat and
 * O_NOFOLLOW, making missing folders on request. Each parent descriptor is closed once its child
 * is open, so only the final folder stays open.
 */
#include "platform/FolderBelow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

#include "platform/Deleter.h"
#include "platform/ProgramFolder.h"

namespace platform {

int OpenFolderBelow(const QString& root, const QString& relative, MissingFolders missing) {
    if (root.isEmpty() || (!relative.isEmpty() && !IsPlainRelative(relative))) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An empty relative path answers the root itself; a failed root open returns -1 with open's
    // errno.
    if (relative.isEmpty() || fd < 0) return fd;
    for (const QString& name : relative.split(QLatin1Char('/'))) {
        const QByteArray raw = QFile::encodeName(name);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(fd, raw.constData(), flags);
        // Made where nothing holds the name: mkdirat never follows a link.
        if (next < 0 && errno == ENOENT && missing == MissingFolders::Make &&
            (::mkdirat(fd, raw.constData(), 0777) == 0 || errno == EEXIST))
            next = ::openat(fd, raw.constData(), flags);
        // errno is saved before close, which may change it, so a failure reports the open's own
        // reason.
        const int why = errno;
        ::close(fd);
        if (next < 0) {
            errno = why;
            return -1;
        }
        fd = next;
    }
    return fd;
}

}  // namespace platform
