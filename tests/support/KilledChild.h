#pragma once
// Tests of work killed part way run this test program again as a child that
// does the work and kills itself with SIGKILL at a chosen step; the parent
// then looks at what the kill left.
#include <QProcessEnvironment>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

// Runs the one test named by filter ("Suite.Name") in a child process with
// the variables added to the environment; answers whether the child died
// of SIGKILL (false when it ended otherwise or ran out of time).
bool RunKilledChild(const char* filter,
                    const std::vector<std::pair<const char*, QString>>& variables);

// In the child: while it lives, a thread kills this process with SIGKILL as
// soon as the condition holds, for work that runs without a turn of the
// event loop. The condition is asked on that thread, again and again.
class KillWhen {
public:
    explicit KillWhen(std::function<bool()> condition);
    ~KillWhen();
    KillWhen(const KillWhen&) = delete;
    KillWhen& operator=(const KillWhen&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};
