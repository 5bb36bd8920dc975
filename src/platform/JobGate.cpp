/*
 * Counts nested job scopes in a plain counter and holds deferred calls until the outermost scope
 * ends. Nothing here is synchronized, so all calls belong to one thread.
 */
#include "platform/JobGate.h"

#include <QPointer>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> call;
};

int depth = 0;
std::vector<Waiting> waiting;

}  // namespace

JobScope::JobScope() {
    ++depth;
}

JobScope::~JobScope() {
    if (--depth > 0) return;
    // Queued, not run here: the job's own clean-up is still on the stack.
    std::vector<Waiting> due = std::exchange(waiting, {});
    for (Waiting& w : due)
        if (w.context)
            QMetaObject::invokeMethod(
                w.context,
                [context = w.context, call = std::move(w.call)]() mutable {
                    // Goes back through RunWhenNoJob, so if another job has started before this
                    // runs, the call is queued again rather than run nested.
                    if (context) RunWhenNoJob(context, std::move(call));
                },
                Qt::QueuedConnection);
}

bool JobRunning() {
    return depth > 0;
}

void RunWhenNoJob(QObject* context, std::function<void()> call) {
    if (!context) return;
    if (depth == 0) {
        call();
        return;
    }
    waiting.push_back({context, std::move(call)});
}

}  // namespace platform
