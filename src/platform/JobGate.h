#pragma once
// One long job at a time on the window thread. A job (a tree rebuild, a list
// fill, a merge, a save, a restore) lets the event loop turn between its
// steps; a timer or queued call that would start another job then must not
// run it nested, over the one half done, but once that one has ended.
#include <QObject>
#include <functional>

namespace platform {

// Marks a job running until the scope ends; scopes may nest (a rebuild fills
// its list as part of itself).
class JobScope {
public:
    JobScope();
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
};

// True while a job runs.
bool JobRunning();

// Runs `call` at once when no job runs; otherwise on `context`'s event loop
// once the running job has ended (and no other has started by then). A call
// whose context has gone is dropped.
void RunWhenNoJob(QObject* context, std::function<void()> call);

}  // namespace platform
