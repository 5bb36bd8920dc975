#include "core/RunningWorkers.h"

#include <QDeadlineTimer>
#include <QThread>
#include <utility>
#include <vector>

namespace {

struct Registered {
    QThread* worker;
    std::function<void()> requestStop;
};

std::vector<Registered>& registered() {
    static std::vector<Registered> workers;
    return workers;
}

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
