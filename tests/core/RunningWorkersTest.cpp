// Exit and a user switch ask the workers to stop and wait for them, but a
// worker that does not answer must not hold the program without end.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "core/RunningWorkers.h"

namespace {

// A worker that ends when asked, or only when released (one stuck in a call).
class Worker : public QThread {
public:
    explicit Worker(bool heedsStop) : heedsStop_(heedsStop) {
        RegisterRunningWorker(this, [this] { stopAsked_ = true; });
    }
    ~Worker() override {
        release_ = true;
        wait();
        UnregisterRunningWorker(this);
    }
    void release() { release_ = true; }

protected:
    void run() override {
        while (!release_ && !(heedsStop_ && stopAsked_)) QThread::msleep(5);
    }

private:
    const bool heedsStop_;
    std::atomic<bool> stopAsked_{false};
    std::atomic<bool> release_{false};
};

TEST(RunningWorkers, StopsThoseThatHeedTheStopAndGivesUpOnOthersInTime) {
    struct Case {
        const char* name;
        bool heedsStop;
        bool allEnded;
    };
    for (const Case& c : {Case{"heeds", true, true}, Case{"stuck", false, false}}) {
        Worker worker(c.heedsStop);
        worker.start();
        // A generous limit for the worker that stops; a short one for the one
        // that never would, which would otherwise hang this test for good.
        EXPECT_EQ(StopRunningWorkers(c.heedsStop ? 10000 : 200), c.allEnded) << c.name;
        EXPECT_EQ(worker.isFinished(), c.allEnded) << c.name;
        worker.release();
    }
}

}  // namespace
