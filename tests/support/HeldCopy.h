#pragma once
// Holds every folder copy (a record backup's or a restore's worker) at its
// first entry until the test releases it or the copy's stop is asked, so the
// test acts while the copy runs however fast the machine is. A copy nobody
// releases goes on after a long while, so a broken stop fails a test rather
// than hanging it.
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

#include "transfer/FolderCopy.h"

class HeldCopy {
public:
    HeldCopy() {
        FolderCopy::SetEntryHook([this](const std::atomic<bool>* stop) {
            held_ = true;
            const QDeadlineTimer giveUp(30000);
            while (!released_ && !(stop && stop->load()) && !giveUp.hasExpired())
                QThread::msleep(2);
        });
    }
    ~HeldCopy() {
        release();
        FolderCopy::SetEntryHook({});
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    void release() { released_ = true; }
    // True once a copy has reached its first entry.
    bool holding() const { return held_; }

private:
    std::atomic<bool> released_{false};
    std::atomic<bool> held_{false};
};
