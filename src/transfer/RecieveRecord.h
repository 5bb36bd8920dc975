#pragma once
// Fetches the recordings listed in "record.lst" from the telephone into the
// user's recordings folder, one file after another, and lists in
// "export.list" the remote paths whose files are now there. Both lists lie in
// the list folder the fetch is given: the user's own, for a receive.
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "platform/SafeSave.h"
#include "platform/WorkJournal.h"
#include "transfer/TransferWorker.h"

class RecieveRecord : public TransferWorker {
    Q_OBJECT
public:
    // fetchTotal is the number of recordings chosen, shown in the count text;
    // usbConnected is the main window's flag and must outlive the worker.
    RecieveRecord(const QString& recordingsFolder, const QString& listFolder,
                  const QString& portName, int fetchTotal, const std::atomic<bool>& usbConnected,
                  QObject* parent = nullptr);
    ~RecieveRecord() override;

    // Sets where the fetch writes down each file before it makes it: the
    // user's folder, the database whose rows decide, should the fetch be
    // killed, which of them the next login removes, and the receive's own
    // entry (which the fetch then adds to and leaves open for the storing of
    // the rows). Without a job the fetch writes an entry of its own, ended
    // with the fetch; without a user folder the folder above the recordings
    // folder is taken, and no whole file is removed.
    void SetJournal(const QString& userFolder, const QString& databaseFile,
                    platform::WorkJournal* job = nullptr);

    // True when the recording at relative below the recordings folder is
    // there as a file already; otherwise makes its folder there, never
    // through a link (StartFile then names the link that stood in the way).
    static bool PrepareLocalFile(const QString& recordingsFolder, const QString& relative);

    QString RecordListPath() const;
    QString ExportListPath() const;

protected:
    void Execute() override;

private:
    void InitPaths(const QString& recordingsFolder, const QString& listFolder);
    void LoadRemotePaths();
    // Answers true when the fetch got to its end.
    bool ReceiveLoop(Package& link);
    // Answers false when every path has been dealt with.
    bool AskForNext(Package& link);
    void StartFile();
    void FinishFile();
    void DropPartialFile();
    // False, reported and with no list left, when it cannot be written.
    bool WriteExportList();

    // False, reported, when the fetch's journal cannot be written.
    bool BeginJournal();

    QString recordingsFolder_;
    QString userFolder_;
    QString databaseFile_;
    platform::WorkJournal ownJournal_;
    platform::WorkJournal* journal_ = &ownJournal_;  // the receive's, or its own
    QString listFolder_;
    int fetchTotal_;
    const std::atomic<bool>& usbConnected_;
    QStringList remotePaths_;
    QStringList fetchedPaths_;  // whole or already there, in order
    int nextIndex_ = 0;
    QString currentRemote_;
    QString currentLocal_;
    std::unique_ptr<platform::SafeSave> output_;
};
