#pragma once
// The worker that copies the recordings of a restored record backup into the
// user's recording folder while the window stays usable. It touches no
// widget and no database object: its progress and its counts reach the
// window thread by queued signals. It frees itself when its run has ended;
// while it exists the program can stop it and wait for it.
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

#include "platform/WorkJournal.h"

class ImportRecord : public QThread {
    Q_OBJECT
public:
    // backupFile: the chosen backup; backupFolder: its folder, which holds
    // the "record" folder to copy; recordFolder: the user's recording folder.
    ImportRecord(const QString& backupFile, const QString& backupFolder,
                 const QString& recordFolder, QObject* parent = nullptr);
    ~ImportRecord() override;

    // Stops the copy; a held copy moves nothing in and ends.
    void Cancel();
    // Set before start: the copy may run, but moves no file in (and takes
    // no mark away) until Release, while the records it belongs to are
    // still being merged. Cancel instead drops what it wrote.
    // A held copy writes every file before it moves any in; where the disk
    // filled up meanwhile, it moves none in (takenBackForRoom), so that the
    // restore can be taken back whole.
    void HoldUntilReleased() {
        held_ = true;
        startedHeld_ = true;
    }
    void Release();
    // A journal entry that ends once the copy has run to its end with every
    // file copied; when stopped, or when files failed, it is left for the
    // next login. Set before the copy starts, or while it is held.
    void EndWhenDone(platform::WorkJournal entry) { mark_ = std::move(entry); }

signals:
    void progress(int position, int maximum);
    // Files copied and files that could not be copied.
    void copyFinished(int copied, int failed);
    // A held copy met a full disk and moved no file in; told before
    // copyFinished.
    void takenBackForRoom();

protected:
    void run() override;

private:
    void Execute();
    // Removes the mark when the copy ran to its end, then tells the counts.
    void finish(int copied, int failed);
    // Waits while held; false when the copy was stopped.
    bool mayMoveIn();
    // A held copy that could not write every file for a full disk.
    bool metFullDisk(int failed) const;

    const QString backupFile_;
    const QString backupFolder_;
    const QString recordFolder_;
    platform::WorkJournal mark_;
    std::atomic<bool> stopRequested_{false};
    QMutex holdLock_;
    QWaitCondition released_;
    bool held_ = false;
    // Set before start and never cleared: a copy released before its thread
    // ran is still one that writes every file first.
    bool startedHeld_ = false;
    bool takenBack_ = false;
};
