#pragma once
// The worker threads running now. Workers read what the windows own (the
// main window's USB flag, the user's folders), so the program asks every one
// to stop and waits for it before those go away: at exit and at a switch of
// user.
#include <functional>
#include <optional>

class QThread;

// How long exit and a user switch wait for the workers they asked to stop;
// a worker reads its stop flag at least once a second.
inline constexpr int kStopWaitMs = 5000;

// What a worker does: only a telephone transfer is a transfer; the copies of
// the record backup and restore use no telephone, only the recording folder.
enum class WorkerKind { Transfer, RecordBackup, RecordRestore };

// A worker registers when it is made and unregisters when it is destroyed;
// requestStop must return at once. Window thread only.
void RegisterRunningWorker(QThread* worker, std::function<void()> requestStop,
                           WorkerKind kind = WorkerKind::Transfer);
void UnregisterRunningWorker(QThread* worker);

// Asks every registered worker to stop and waits until each run has ended,
// but never longer than limitMs in all: a worker stuck in a call that does
// not return must not hold the program. True when every run has ended.
bool StopRunningWorkers(int limitMs = kStopWaitMs);

// The transfer window counts as a running transfer from its show until its
// hide step has ended: the received database is unpacked only then.
void SetTransferWindowBusy(bool busy);

// True while a transfer worker runs or the transfer window is busy. Only one
// transfer may use the telephone link and the received files at a time.
bool TransferRunning();

// For every command that would start a transfer or change what one uses:
// while a transfer runs, tells the user so and answers true (the command
// must stop); otherwise answers false.
bool RefusedWhileTransferRuns();

// The copy running now, if any.
std::optional<WorkerKind> RunningCopy();

// For the commands that touch what a copy copies (the recordings, the user):
// while a copy runs, names it to the user and answers true.
bool RefusedWhileCopyRuns();

// Before the program ends: while a copy runs, asks whether to stop it and
// answers the choice; true when no copy runs.
bool AskToStopCopy();

// Asks every running copy to stop; returns at once.
void RequestCopiesStop();
