#pragma once
// The recursive copy of a recording folder, used on the backup's and the
// restore's workers; it reads each folder through the folder walk. A file that exists at the
// destination is never replaced; every file is written beside its target and moved in only once it
// is whole and synced, so a failed copy leaves no partial file that would later count as present.
// Files are synced in batches, not one by one.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "platform/ProgressPacer.h"
#include "platform/SafeSave.h"

class FolderCopy {
public:
    // Position and maximum of the progress shown while copying. It is
    // called at the start, about every 50 ms and at the end of the copy, not
    // per file: repainting a bar per file costs more than copying a
    // recording.
    using Progress = std::function<void(int position, int maximum)>;

    explicit FolderCopy(Progress progress = {}, const std::atomic<bool>* stop = nullptr);

    // Copies everything below source into destination, creating it (and the
    // sub-folders) as needed. False, with nothing copied, when the
    // destination lies inside the source (the copy would never end) or the
    // source is no folder.
    bool Run(const QString& source, const QString& destination);

    // Files copied, and files that could not be copied (a file that cannot
    // be read or written, one in a folder that cannot be created, a link,
    // which is never followed, a FIFO, socket or device, which is never opened).
    // A stopped copy counts every file it did not move in as not copied.
    // A name that the destination has taken already counts as copied only
    // where it holds the same bytes; any other file there (or one a
    // case-blind file system takes for the same name) leaves it not copied.
    int Copied() const { return copied_; }
    int Failed() const { return failed_; }
    // Files left alone because the destination had them, byte for byte.
    int Kept() const { return kept_; }
    // Whether a file or folder could not be written for a full disk (the
    // write's own answer, not a later look at the free room).
    bool MetFullDisk() const { return fullDisk_; }
    // The files written beside their places and not moved in yet; the
    // gate may name them to whoever must finish them.
    QStringList Written() const { return batch_.Temporaries(); }
    // The files not copied, as paths below the source (a stopped copy names
    // only those it reached).
    const QStringList& NotCopied() const { return notCopied_; }

    // Asked before each batch of written files is moved in; false stops the
    // copy there and takes the batch back. A copy may thus run ahead of the
    // step that lets its files in (a restore's records still merging). The
    // gate may make the batch durable itself (SyncWritten) while the step
    // it waits for runs; the moves follow a sync of the batch either way.
    void SetCommitGate(std::function<bool()> gate) { gate_ = std::move(gate); }
    // Makes the files written and not moved in yet durable where they are.
    void SyncWritten() { batch_.Sync(); }
    // Every file is written before any moves in: one batch, whose gate is
    // asked once all are written, so that a copy that meets a full disk can
    // be taken back whole.
    void WriteAllFirst() { allFirst_ = true; }

    // Progress moves through this many steps, then starts again at 0.
    static constexpr int kProgressMaximum = 100;
    // Files written before one sync moves them in.
    static constexpr int kFilesPerSync = 4096;

private:
    // relative: the destination below the destination root ("" for the root).
    void copyLevel(const QString& source, const QString& relative);
    void copyEntry(const QString& source, const QString& relative);
    bool makeFolder(const QString& relative);
    void step();
    void report(bool always);
    void commitBatch();
    void noteFullDisk();
    void notCopied(const QString& path);
    bool stopped() const { return refused_ || (stop_ && stop_->load()); }

    platform::NewFileBatch batch_;
    Progress progress_;
    std::function<bool()> gate_;
    bool refused_ = false;
    bool allFirst_ = false;
    const std::atomic<bool>* stop_;
    platform::ProgressPacer pacer_;
    qint64 steps_ = 0;
    int depth_ = 0;
    int position_ = 0;
    int copied_ = 0;
    int failed_ = 0;
    int kept_ = 0;
    bool fullDisk_ = false;
    QString sourceRoot_;
    QString destinationRoot_;
    QStringList notCopied_;
};

// Whether path is folder itself or lies below it, following links; both may
// not exist yet.
bool IsSameOrInside(const QString& path, const QString& folder);
