#include "transfer/FolderCopy.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cerrno>

#include "platform/Deleter.h"
#include "platform/FolderBelow.h"
#include "platform/FolderWalk.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"

namespace {

// The path with every existing part resolved (links followed), the rest
// cleaned and appended, so two names of one place compare equal.
QString resolvedPath(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        if (cut < 0) break;
        rest = existing.mid(cut) + rest;
        existing = existing.left(cut);
    }
    const QString canonical =
        QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    return QDir::cleanPath(canonical + rest);
}

// The files below a folder that a copy would take: leftovers of an
// interrupted copy are not among them.
QStringList copyableFilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!platform::IsLeftoverTemporary(it.fileName())) files << it.filePath();
    }
    return files;
}

}  // namespace

bool IsSameOrInside(const QString& path, const QString& folder) {
    const QString place = resolvedPath(path);
    const QString outer = resolvedPath(folder);
    return place == outer || !platform::RelativeInside(outer, place).isEmpty();
}

FolderCopy::FolderCopy(Progress progress, const std::atomic<bool>* stop)
    : progress_(std::move(progress)), stop_(stop) {}

bool FolderCopy::Run(const QString& source, const QString& destination) {
    if (!QFileInfo(source).isDir() || IsSameOrInside(destination, source)) return false;
    sourceRoot_ = source;
    destinationRoot_ = destination;
    copyLevel(source, QString());
    // A stopped copy ends at once: the files of its last batch are dropped
    // unsynced (a sync of the file system can take seconds) and copied again
    // by the next run.
    if (!stopped()) commitBatch();
    if (stopped()) {
        // Whatever was not moved in is not copied, reached or not: the count
        // tells the user how many files the stop left behind.
        failed_ = qMax(failed_, int(copyableFilesBelow(source).size()) - copied_ - kept_);
    }
    return true;
}

void FolderCopy::commitBatch() {
    using Outcome = platform::NewFileBatch::Outcome;
    // The gate may wait, and may make the batch durable meanwhile; the
    // commit syncs whatever it has not. A batch it refuses stays pending and
    // is taken back when the copy ends.
    if (batch_.Pending() > 0 && gate_) {
        if (!gate_()) {
            refused_ = true;
            return;
        }
    }
    batch_.Commit([this](Outcome outcome, const QString& target) {
        (outcome == Outcome::Copied ? copied_ : outcome == Outcome::Kept ? kept_ : failed_) += 1;
        if (outcome == Outcome::Failed)
            notCopied_ << QDir(destinationRoot_).relativeFilePath(target);
    });
}

void FolderCopy::notCopied(const QString& path) {
    ++failed_;
    notCopied_ << QDir(sourceRoot_).relativeFilePath(path);
}

bool FolderCopy::makeFolder(const QString& relative) {
    // The root is the caller's own, and may be reached through a link; every
    // folder below it is made from its descriptor, never through a link.
    bool made = false;
    if (relative.isEmpty()) {
        made = QDir().mkpath(destinationRoot_);
    } else {
        const int fd =
            platform::OpenFolderBelow(destinationRoot_, relative, platform::MissingFolders::Make);
        made = fd >= 0;
        if (made) ::close(fd);
    }
    if (!made) noteFullDisk();
    return made;
}

void FolderCopy::copyLevel(const QString& source, const QString& relative) {
    position_ = 0;
    report(depth_ == 0);
    // A link at a folder below the copy's own would lead its files out of it.
    if (!makeFolder(relative)) {
        for (const QString& file : copyableFilesBelow(source)) notCopied(file);
        return;
    }
    ++depth_;
    const QFileInfoList entries = platform::folderWalk().entries(source, stop_);
    for (const QFileInfo& entry : entries) {
        if (stopped()) break;
        copyEntry(entry.absoluteFilePath(),
                  relative.isEmpty() ? entry.fileName() : relative + '/' + entry.fileName());
        step();
    }
    --depth_;
    position_ = 0;
    report(depth_ == 0);
}

void FolderCopy::copyEntry(const QString& source, const QString& relative) {
    const QFileInfo entry(source);
    const QString destination = platform::JoinPath(destinationRoot_, relative);
    // A link may lead anywhere, even above the copy itself, and a FIFO or a
    // device would block the copy: neither is followed or opened, and each
    // counts as not copied. What an interrupted copy left is not copied.
    if (entry.isSymLink() || (!entry.isDir() && !entry.isFile())) {
        notCopied(source);
    } else if (entry.isDir()) {
        copyLevel(source, relative);
    } else if (platform::IsLeftoverTemporary(entry.fileName())) {
        return;
    } else if (platform::NameTaken(destination)) {
        if (platform::SameFileBytes(source, destination))
            ++kept_;
        else
            notCopied(source);
    } else if (!batch_.Add(source, destinationRoot_, relative, stop_)) {
        noteFullDisk();
        notCopied(source);
    } else if (!allFirst_ && batch_.Pending() >= kFilesPerSync) {
        commitBatch();
    }
}

void FolderCopy::noteFullDisk() {
    if (errno == ENOSPC || errno == EDQUOT) fullDisk_ = true;
}

void FolderCopy::step() {
    if (++position_ >= kProgressMaximum) position_ = 0;
    report(false);
}

void FolderCopy::report(bool always) {
    // The pacer counts every step; the bar shows where the copy is when one is due.
    if (progress_ && (pacer_.due(++steps_) || always)) progress_(position_, kProgressMaximum);
}
