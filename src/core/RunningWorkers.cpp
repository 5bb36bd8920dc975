/*
 * Keeps a process-wide list of running worker threads, each with its stop callback and kind, plus
 * a flag for the transfer window. From these it answers whether a transfer or a copy runs. The
 * Refused helpers show a message box and return true so the calling command stops. Stopping
 * requests every stop first and then waits on one shared deadline.
 */
#include "core/RunningWorkers.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/MessageService.h"

namespace {

struct Registered {
    QThread* worker;
    std::function<void()> requestStop;
    WorkerKind kind;
};

// A function-local static, so the vector exists on first use, whenever that first registration
// happens.
std::vector<Registered>& registered() {
    static std::vector<Registered> workers;
    return workers;
}

bool transferWindowBusy = false;

}  // namespace

void RegisterRunningWorker(QThread* worker, std::function<void()> requestStop, WorkerKind kind) {
    registered().push_back({worker, std::move(requestStop), kind});
}

void UnregisterRunningWorker(QThread* worker) {
    // Removes every entry for that thread, so a duplicate registration is undone by one call, and
    // an unknown thread is ignored.
    std::erase_if(registered(), [worker](const Registered& r) { return r.worker == worker; });
}

bool StopRunningWorkers(int limitMs) {
    // A copy: a worker may be destroyed, and so unregister, while we wait.
    const std::vector<Registered> workers = registered();
    // All stops are requested before any wait, so workers wind down together rather than one after
    // another.
    for (const Registered& r : workers) r.requestStop();
    // One deadline for all the waits: with limitMs 5000 and a first worker taking 4 s, the rest
    // share the remaining 1 s.
    const QDeadlineTimer deadline(limitMs);
    bool allEnded = true;
    // wait is called first in the && so that each worker is still waited on after an earlier one
    // has failed to end.
    for (const Registered& r : workers) allEnded = r.worker->wait(deadline) && allEnded;
    return allEnded;
}

void SetTransferWindowBusy(bool busy) {
    transferWindowBusy = busy;
}

bool TransferRunning() {
    // Registered RecordBackup and RecordRestore workers never count as a transfer.
    return transferWindowBusy || std::ranges::any_of(registered(), [](const Registered& r) {
               return r.kind == WorkerKind::Transfer;
           });
}

bool RefusedWhileTransferRuns() {
    if (!TransferRunning()) return false;
    platform::MessageBox(QStringLiteral("正在与电话传输数据，请等传输结束后再操作！"),
                         QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

std::optional<WorkerKind> RunningCopy() {
    // The first non-transfer entry in registration order. When both kinds of copy run, the one
    // registered earlier is reported.
    for (const Registered& r : registered())
        if (r.kind != WorkerKind::Transfer) return r.kind;
    return std::nullopt;
}

bool RefusedWhileCopyRuns() {
    const std::optional<WorkerKind> copy = RunningCopy();
    if (!copy) return false;
    platform::MessageBox(*copy == WorkerKind::RecordBackup
                             ? QStringLiteral("正在进行录音备份，请等备份结束后再操作！")
                             : QStringLiteral("正在进行录音恢复，请等恢复结束后再操作！"),
                         QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

bool AskToStopCopy() {
    const std::optional<WorkerKind> copy = RunningCopy();
    if (!copy) return true;
    const QString question = *copy == WorkerKind::RecordBackup
                                 ? QStringLiteral(
                                       "录音备份尚未完成，现在退出，这次备份将不完整，不会保留。\n"
                                       "确定停止备份并退出吗？")
                                 : QStringLiteral(
                                       "录音恢复尚未完成，现在退出，备份中的录音将不能全部恢复。\n"
                                       "确定停止恢复并退出吗？");
    // Only an IDYES answer returns true, and any other result counts as declining to stop.
    return platform::MessageBox(question, QStringLiteral("警告！！！"),
                                platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
}

void RequestCopiesStop() {
    const std::vector<Registered> workers = registered();
    // Transfer workers are left running; only the copies are asked to stop.
    for (const Registered& r : workers)
        if (r.kind != WorkerKind::Transfer) r.requestStop();
}
