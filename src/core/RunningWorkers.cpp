#include "core/RunningWorkers.h"

#include <QDeadlineTimer>
#include <QThread>
#include <utility>
#include <vector>

#include "platform/MessageService.h"

namespace {

struct Registered {
    QThread* worker;
    std::function<void()> requestStop;
};

std::vector<Registered>& registered() {
    static std::vector<Registered> workers;
    return workers;
}

bool transferWindowBusy = false;

}  // namespace

void RegisterRunningWorker(QThread* worker, std::function<void()> requestStop) {
    registered().push_back({worker, std::move(requestStop)});
}

void UnregisterRunningWorker(QThread* worker) {
    std::erase_if(registered(), [worker](const Registered& r) { return r.worker == worker; });
}

bool StopRunningWorkers(int limitMs) {
    // A copy: a worker may be destroyed, and so unregister, while we wait.
    const std::vector<Registered> workers = registered();
    for (const Registered& r : workers) r.requestStop();
    const QDeadlineTimer deadline(limitMs);
    bool allEnded = true;
    for (const Registered& r : workers) allEnded = r.worker->wait(deadline) && allEnded;
    return allEnded;
}

void SetTransferWindowBusy(bool busy) {
    transferWindowBusy = busy;
}

bool TransferRunning() {
    return transferWindowBusy || !registered().empty();
}

bool RefusedWhileTransferRuns() {
    if (!TransferRunning()) return false;
    platform::MessageBox(QStringLiteral("正在与电话传输数据，请等传输结束后再操作！"),
                         QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}
