#pragma once
// A test of a transfer worker against the simulated telephone: a temporary
// folder, the telephone, short serial waits, and the worker's notices.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "support/SimulatedTelephone.h"
#include "support/WorkerProbe.h"

class TelephoneFixture : public ::testing::Test {
protected:
    // The worker under test, on the given port.
    virtual TransferWorker* makeWorker(const QString& port) = 0;

    std::unique_ptr<WorkerProbe> start(const QString& port) {
        auto probe = std::make_unique<WorkerProbe>(makeWorker(port));
        probe->start();
        return probe;
    }
    std::unique_ptr<WorkerProbe> start() { return start(phone.portPath()); }
    // Runs the worker to its end on the telephone's port.
    std::unique_ptr<WorkerProbe> run() {
        auto probe = start();
        EXPECT_TRUE(probe->waitDone());
        return probe;
    }
    void setFaults(const std::function<void(SimulatedTelephone::Faults&)>& set) {
        SimulatedTelephone::Faults faults;
        set(faults);
        phone.setFaults(faults);
    }

    ShortReadWait shortWait;
    QTemporaryDir dir;
    SimulatedTelephone phone;
};
