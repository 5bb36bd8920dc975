#pragma once
// A FIFO for the tests of code that must never open one and block on it. If
// something still waits on the FIFO when the time is up, the watchdog feeds
// it a few bytes of junk and closes its end, so that a faulty reader comes
// back and its test fails instead of hanging; fired() then says so.
#include <QString>
#include <atomic>
#include <thread>

class FifoWatchdog {
public:
    // Makes the FIFO at path and starts watching.
    explicit FifoWatchdog(const QString& path, int limitMs = 5000);
    // Stops watching; a reader blocked by then is set free.
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool made() const { return made_; }
    // The time ran out with a reader blocked on the FIFO.
    bool fired() const { return fired_; }
    // The code under test has returned: the watchdog need not wait longer.
    void done() { done_ = true; }

private:
    void watch(int limitMs);
    bool feedBlockedReader();

    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
