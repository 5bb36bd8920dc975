// What every transfer worker shares: exceptions end a run as a failure, and
// the program can stop the running workers and wait for them.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

#include "core/RunningWorkers.h"
#include "support/SimulatedTelephone.h"
#include "support/WorkerProbe.h"
#include "transfer/RecieveDB.h"
#include "transfer/RecieveRecord.h"

namespace {

using Outcome = TransferWorker::Outcome;

class ThrowingWorker : public TransferWorker {
public:
    ThrowingWorker() : TransferWorker("ThrowingWorker", QString(), nullptr) {}

protected:
    void Execute() override { throw std::runtime_error("out of buffers"); }
};

TEST(TransferWorker, AnyExceptionEndsTheRunAsAReportedFailure) {
    WorkerProbe probe(new ThrowingWorker);
    probe.start();
    ASSERT_TRUE(probe.waitDone());
    EXPECT_EQ(probe.notices, (QStringList{"error 2 out of buffers", "finished Failed"}));
}

// A receive still running when the program ends or switches user: it is
// asked to stop, sends the stop command, and its run has ended when the call
// returns, before anything it reads goes away.
TEST(TransferWorker, RunningWorkersAreStoppedAndWaitedFor) {
    ShortReadWait shortWait;
    QTemporaryDir dir;
    SimulatedTelephone phone;
    phone.setDatabase(QByteArray(400000, 'x'));
    phone.setPacing(100000);
    auto usb = std::make_unique<std::atomic<bool>>(true);
    const QPointer<TransferWorker> worker = new RecieveDb(dir.path(), phone.portPath(), *usb);
    WorkerProbe probe(worker);
    probe.start();
    ASSERT_TRUE(probe.pumpUntil([&] { return phone.blocksSent() >= 2; }, 5000));
    StopRunningWorkers();
    // No event was processed since: the worker still exists, its run is over.
    ASSERT_FALSE(worker.isNull());
    EXPECT_TRUE(worker->isFinished());
    EXPECT_EQ(phone.stopsReceived(), 1);
    usb.reset();
    ASSERT_TRUE(probe.waitDone());
    EXPECT_EQ(probe.outcome, Outcome::Cancelled);
}

// A telephone that went silent (or whose blocks never check good) ends the
// exchange once nothing moved for the limit, with the read error.
struct SilentCase {
    const char* name;
    std::function<TransferWorker*(const QString& folder, const QString& port,
                                  const std::atomic<bool>& usb)>
        make;
};
void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentTelephone : public ::testing::TestWithParam<SilentCase> {
protected:
    SilentTelephone() { TransferWorker::SetNoProgressLimitForTesting(300); }
    ~SilentTelephone() override { TransferWorker::SetNoProgressLimitForTesting(0); }
};

TEST_P(SilentTelephone, FailsWithTheReadErrorAfterTheNoProgressLimit) {
    ShortReadWait shortWait;
    QTemporaryDir dir;
    SimulatedTelephone phone;
    SimulatedTelephone::Faults faults;
    faults.silent = true;
    phone.setFaults(faults);
    std::atomic<bool> usb{true};
    WorkerProbe probe(GetParam().make(dir.path(), phone.portPath(), usb));
    probe.start();
    const bool done = probe.waitDone(5000);
    if (!done) probe.cancel();
    ASSERT_TRUE(done || probe.waitDone(5000));
    EXPECT_TRUE(done) << "still resending after the limit";
    EXPECT_EQ(probe.outcome, Outcome::Failed);
    EXPECT_EQ(probe.errors(), QStringList{QString::fromUtf8("error 2 从智能电话读取数据出错!")});
}

INSTANTIATE_TEST_SUITE_P(
    Workers, SilentTelephone,
    ::testing::Values(
        SilentCase{"DatabaseReceive",
                   [](const QString& folder, const QString& port, const std::atomic<bool>& usb) {
                       return new RecieveDb(folder, port, usb);
                   }},
        SilentCase{"RecordingFetch",
                   [](const QString& folder, const QString& port, const std::atomic<bool>& usb) {
                       return new RecieveRecord(folder + "/record", folder, port, 1, usb);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
