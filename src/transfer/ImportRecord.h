#pragma once
// The worker that copies the recordings of a restored record backup into the
// user's recording folder while the window stays usable. It touches no
// widget and no database object: its progress, its question for the rows
// and its counts reach the window thread by queued signals. It frees itself
// when its run has ended; while it exists the program can stop it and wait
// for it.
//
// A restore is whole or nothing: every recording is written beside its place
// first; only once all are written are the rows merged (on the window
// thread, asked by readyForRows, while the worker makes the recordings
// durable; they are committed only once recordingsDurable has come), and
// only once the rows are in do the files move in, renames that need no room.
// A copy that met a full disk, or rows that did not go in, move nothing in
// and leave nothing written.
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

#include "platform/WorkJournal.h"

class FolderCopy;

class ImportRecord : public QThread {
    Q_OBJECT
public:
    // backupFolder: the chosen backup's folder, which holds the "record"
    // folder to copy; recordFolder: the user's recording folder.
    ImportRecord(const QString& backupFolder, const QString& recordFolder,
                 QObject* parent = nullptr);
    ~ImportRecord() override;

    // Stops the copy; one stopped before its rows went in moves nothing in.
    void Cancel();
    // The restore's entry in the user's folder, set before start: the copy
    // writes into it the files it wrote and how far it went, and ends it
    // with the restore. A run killed meanwhile leaves it for the next login
    // (RestoreFinishers).
    void CarryEntry(platform::WorkJournal entry) { entry_ = std::move(entry); }
    // Whether the copy waits for the answer to readyForRows (not once stopped).
    bool AwaitsRows();
    // Whether every recording written is durable, so that rows naming them
    // may be committed.
    bool RecordingsDurable();
    // The answer to readyForRows: whether the rows are in.
    void RowsDone(bool merged);

signals:
    void progress(int position, int maximum);
    // Every recording is written: the rows may be merged now, and committed
    // once the recordings are durable; answered by RowsDone.
    void readyForRows();
    // The recordings written are durable (after readyForRows).
    void recordingsDurable();
    // Files copied and files that could not be copied; noRoom when the copy
    // (or the note of what it wrote) met a full disk, and so moved nothing
    // in and asked for no rows.
    void copyFinished(int copied, int failed, bool noRoom);

protected:
    void run() override;

private:
    void Execute();
    // Names the written files in the entry and waits for the rows; false
    // when nothing may move in.
    bool rowsGoIn(FolderCopy& copy);

    const QString backupFolder_;
    const QString recordFolder_;
    platform::WorkJournal entry_;
    // The disk was too full to name the written files in the entry.
    bool entryFull_ = false;
    std::atomic<bool> stopRequested_{false};
    QMutex rowsLock_;
    QWaitCondition rowsAnswered_;
    enum class Rows { Unasked, Asked, In, NotIn } rows_ = Rows::Unasked;
    bool durable_ = false;
};
