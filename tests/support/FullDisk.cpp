/*
 * Makes a temporary folder run out of room in one of two ways: a small tmpfs mounted over it and
 * filled by a filler file, or a lowered file-size limit for the whole process with SIGXFSZ
 * ignored. The constructor picks the kind and falls back when mounting fails. leaveRoom narrows
 * the room, and makeRoom gives back the filler and the limit. The destructor calls makeRoom before
 * detaching the mount. mounted_ and limited_ record what must be undone, and entries hides the
 * filler from the test.
 */
#include "support/FullDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <vector>

namespace {

// Name of the file that takes up the tmpfs; entries() leaves it out and makeRoom() deletes it.
const char* const kFiller = "filler";

// Writes until the file system refuses, first in large blocks, then small.
void fillUp(const QString& path) {
    // O_APPEND makes a second call add to the filler that is already there instead of writing over
    // its start.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    // Large blocks fill the disk quickly; once one falls short, 512-byte and then single-byte
    // writes take what is left, so the disk ends full to the last byte.
    for (size_t block : {size_t(1) << 16, size_t(512), size_t(1)}) {
        const std::vector<char> bytes(block, 'f');
        while (::write(fd, bytes.data(), block) == ssize_t(block)) {
        }
    }
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FullDisk::FullDisk(Kind wanted, qint64 size) : kind_(wanted) {
    // A failed mount, for example without root, leaves the FileSizeLimit way in effect for every
    // later call.
    if (kind_ == Kind::SmallTmpfs && !mount(size)) kind_ = Kind::FileSizeLimit;
}

FullDisk::~FullDisk() {
    makeRoom();
    // MNT_DETACH lets the unmount go through even while something still holds a file open inside
    // it.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool FullDisk::mount(qint64 size) {
    const QByteArray options = "size=" + QByteArray::number(size);
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                       options.constData()) == 0;
    return mounted_;
}

void FullDisk::leaveRoom(qint64 room) {
    if (kind_ == Kind::SmallTmpfs) {
        const QString filler = dir_.filePath(kFiller);
        fillUp(filler);
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const qint64 size = QFile(filler).size();
        // Freeing a whole number of pages leaves the room. With room 10000 and 4096-byte pages,
        // 8192 bytes are cut from the filler; qMax keeps a small filler from getting a negative
        // size.
        QFile::resize(filler, qMax<qint64>(0, size - (room / page) * page));
        return;
    }
    // Only the first call saves the limit and the handler, so that makeRoom restores the values
    // from before any lowering.
    if (!limited_) {
        ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        limited_ = true;
    }
    rlimit limit = savedLimit_;
    // Only the soft limit drops and the hard limit stays as saved, so the process can raise the
    // soft limit back later.
    limit.rlim_cur = rlim_t(room);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void FullDisk::makeRoom() {
    // Removing the filler gives the tmpfs its whole size back.
    if (mounted_) QFile::remove(dir_.filePath(kFiller));
    if (!limited_) return;
    ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
    std::signal(SIGXFSZ, savedHandler_);
    limited_ = false;
}

QStringList FullDisk::entries() const {
    QStringList names =
        QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.removeAll(kFiller);
    return names;
}

const char* FullDisk::name(Kind kind) {
    return kind == Kind::SmallTmpfs ? "SmallTmpfs" : "FileSizeLimit";
}
