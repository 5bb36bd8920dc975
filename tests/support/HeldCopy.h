#pragma once
// Holds every worker walking a folder tree (a record backup's or a restore's
// copy, the removal of a staging folder) as it reads a folder, until the test
// releases it or the worker's stop is asked, so the test acts while the
// worker runs however fast the machine is. Only folders whose path holds
// `where` are held. A worker nobody releases goes on after a long while, so
// a broken stop fails a test rather than hanging it.
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

#include "platform/FolderWalk.h"

class HeldCopy : public platform::FolderWalk {
public:
    explicit HeldCopy(QString where = QString()) : where_(std::move(where)) {
        platform::setFolderWalk(this);
    }
    ~HeldCopy() override {
        release();
        platform::setFolderWalk(nullptr);
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    QFileInfoList entries(const QString& folder, const std::atomic<bool>* stop) override {
        if (folder.contains(where_)) {
            held_ = true;
            const QDeadlineTimer giveUp(30000);
            while (!released_ && !(stop && stop->load()) && !giveUp.hasExpired())
                QThread::msleep(2);
        }
        return platform::directoryWalk().entries(folder, stop);
    }

    void release() { released_ = true; }
    // True once a worker has reached a folder it is held at.
    bool holding() const { return held_; }

private:
    const QString where_;
    std::atomic<bool> released_{false};
    std::atomic<bool> held_{false};
};
