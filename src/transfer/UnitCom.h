#pragma once
// The serial transfer window: runs one transfer worker at a time, shows its
// progress and the elapsed seconds, lets the user cancel, and when it hides
// after a run does the follow-up work on the window thread: unpacking the
// received database into the user database, offering the recording fetch,
// and having the main window rebuild its tree.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/WorkJournal.h"
#include "transfer/TransferWorker.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmCom : public QDialog {
    Q_OBJECT
public:
    // What the hide step does after a run.
    enum TransferMode : int32_t {
        kSendCards = 0,
        kReceiveDatabase = 1,
        kRestore = 2,
        kFetchRecordings = 3,
        kIdle = 4
    };

    explicit TfrmCom(QWidget* owner = nullptr);
    ~TfrmCom() override;

    // Receives the telephone's database (true) or fetches the recordings
    // listed in "record.lst" (false). Returns once the worker runs.
    //
    // A receive is one job, written down in one entry of the user's journal
    // from before the received database is written until its rows are
    // stored (or it ended with nothing to store): the received database,
    // both recording lists and every recording fetched are listed in it.
    void StartReceive(bool database);
    // The receive's list of the recordings to fetch, in the user's folder.
    QString RecordListPath() const;
    // Packs all cards and sends them.
    void SendCards();
    // The recording picker's way on without recordings: the hide step
    // unpacks the received database as it is.
    void UnpackWithoutRecordings();

    void btnCancelClick();
    void FormShow();
    void FormActivate();
    void FormHide();
    void FormDestroy();
    void tmComTimer();
    void tmrTransformTimer();

    // Packs the card tables into the package file "Rec.bin" of the user
    // folder; on failure tells the user and hides the window.
    void PackCards();
    // Writes the package file "Rec.bin" in folder from source; raises
    // AppException when either file cannot be opened or written.
    void FrameFile(const QString& source, uint8_t kind, const QString& folder);
    // True when the received rows are stored; the receive's job ends here.
    bool UnpackReceived();
    // True when the received rows are stored, or there was nothing to store.
    bool CopyReceivedTables();

    // Steps the progress bar, back to 0 at its maximum.
    void StepProgress();

    QLabel* imgCom = nullptr;
    QLabel* lblCom = nullptr;
    QProgressBar* prbCom = nullptr;
    QLabel* lblTimeTrans = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblRecordCount = nullptr;
    QLabel* lblRecCount = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* tmCom = nullptr;
    QTimer* tmrTransform = nullptr;

    int32_t Mode = kIdle;
    bool Busy = false;
    bool Failed = false;
    bool Success = false;
    // Recordings chosen in the picker; the total of the fetch's count text.
    int32_t FetchTotal = 0;

    // How the last run ended; none while it runs.
    std::optional<TransferWorker::Outcome> LastOutcome() const { return lastOutcome_; }
    bool WorkerRunning() const { return !worker_.isNull(); }

    // Escape and every close request: Cancel while a worker runs, otherwise
    // nothing, so that the window never goes away in the middle of a run.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void packWhileMainWindowBusy();
    void buildControls();
    void showCounts(bool shown);
    void beginRun(TransferWorker* worker);
    void onProgressMaximum(int maximum);
    void onCountStep();
    void onCountText(const QString& text);
    void onError(int level, const QString& message);
    void onFinished(TransferWorker::Outcome outcome);
    void explainSilentFailure();
    void afterDatabaseReceived();
    void afterRecordingFetch();
    bool storeReceivedCalls();
    bool unpackAndRebuild();
    void reportMissingRecordings();
    bool copyTables(const QString& received);
    // newReceive: a receive of the database, not the fetch that goes on with it.
    bool beginReceiveJob(bool newReceive, bool cards);
    void finishKeptReceives();
    void keepReceive();
    // The receive's storing has ended: its files go and its job ends; with
    // kept, the received database and what arrived stay for the user's next
    // receive, which removes them.
    void endReceiveJob(bool kept);
    QString exportListPath() const;
    void reopenUserDatabase();
    void rebuildTree();
    QString receivedPath() const;

    QPointer<TransferWorker> worker_;
    platform::WorkJournal receiveJob_;
    // The remote paths the fetch of this receive listed as arrived; none
    // when no fetch of this receive ended.
    std::optional<QStringList> fetched_;
    // A receive kept after its storing failed, with what its entry lists.
    platform::WorkJournal keptReceive_;
    platform::JournalEntry keptEntry_;
    std::optional<TransferWorker::Outcome> lastOutcome_;
    bool errorShownThisRun_ = false;
    // Recordings asked for by the fetch that ran last; -1 when none ran.
    int fetchRequested_ = -1;
    bool closing_ = false;
    // The main window's close asked for while the cards were packed: carried
    // out once the send has ended, which it would otherwise stop.
    bool closeMainAfterRun_ = false;
};

extern TfrmCom* frmCom;
