// What every transfer worker shares: exceptions end a run as a failure, and
// the program can stop the running workers and wait for them.
#include <gtest/gtest.h>

#include <QFile>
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

// Runs the worker to its end; it must fail with the read error well within
// the time the test allows.
void expectReadErrorAfterTheLimit(WorkerProbe& probe) {
    probe.start();
    const bool done = probe.waitDone(5000);
    if (!done) probe.cancel();
    ASSERT_TRUE(done || probe.waitDone(5000));
    EXPECT_TRUE(done) << "still running after the limit";
    EXPECT_EQ(probe.outcome, Outcome::Failed);
    EXPECT_EQ(probe.errors(), QStringList{QString::fromUtf8("error 2 从智能电话读取数据出错!")});
}

TEST_P(SilentTelephone, FailsWithTheReadErrorAfterTheNoProgressLimit) {
    ShortReadWait shortWait;
    QTemporaryDir dir;
    SimulatedTelephone phone;
    SimulatedTelephone::Faults faults;
    faults.silent = true;
    phone.setFaults(faults);
    std::atomic<bool> usb{true};
    WorkerProbe probe(GetParam().make(dir.path(), phone.portPath(), usb));
    expectReadErrorAfterTheLimit(probe);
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

// A telephone that keeps answering without sending anything new: only new
// data restarts the no-progress clock, not answers, resends or frames of an
// unknown code.
struct TalkCase {
    const char* name;
    SimulatedTelephone::Faults faults;
    bool fetch;  // the recording fetch, else the database receive
};
void PrintTo(const TalkCase& c, std::ostream* os) {
    *os << c.name;
}

SimulatedTelephone::Faults readyToEverything() {
    SimulatedTelephone::Faults faults;
    faults.readyToEverything = true;
    return faults;
}
SimulatedTelephone::Faults unknownAfterFirstBlock() {
    SimulatedTelephone::Faults faults;
    faults.unknownAfterBlock = 0;
    return faults;
}

class TalkingTelephone : public ::testing::TestWithParam<TalkCase> {
protected:
    TalkingTelephone() {
        phone.setDatabase(QByteArray(20000, 'd'));
        phone.addRecording(kRemote, QByteArray(20000, 'r'));
        phone.setBlockSize(1000);
        phone.setFaults(GetParam().faults);
    }
    TransferWorker* makeWorker() {
        if (!GetParam().fetch) return new RecieveDb(dir.path(), phone.portPath(), usb);
        QFile list(dir.filePath("record.lst"));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(kRemote.toLatin1() + "\r\n");
        list.close();
        return new RecieveRecord(dir.filePath("record"), dir.path(), phone.portPath(), 1, usb);
    }
    const QString kRemote = QStringLiteral("/mnt/mmc/record/day1/a.spx");
    ShortReadWait shortWait;
    QTemporaryDir dir;
    SimulatedTelephone phone;
    std::atomic<bool> usb{true};
};

TEST_P(TalkingTelephone, FailsWithTheReadErrorAfterTheNoProgressLimit) {
    // Several of the telephone's frames, each after a shortened silence of
    // about 200 ms, fall within the limit.
    TransferWorker::SetNoProgressLimitForTesting(1000);
    WorkerProbe probe(makeWorker());
    expectReadErrorAfterTheLimit(probe);
    TransferWorker::SetNoProgressLimitForTesting(0);
}

// Cancel still ends such a run at once, with the stop command.
TEST_P(TalkingTelephone, CancelEndsTheRun) {
    WorkerProbe probe(makeWorker());
    probe.start();
    probe.pump(300);
    ASSERT_FALSE(probe.outcome.has_value());
    probe.cancel();
    ASSERT_TRUE(probe.waitDone(3000));
    EXPECT_EQ(probe.outcome, Outcome::Cancelled);
    EXPECT_EQ(phone.stopsReceived(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TalkingTelephone,
    ::testing::Values(TalkCase{"DatabaseRequestsAnsweredReady", readyToEverything(), false},
                      TalkCase{"UnknownFramesDuringTheDatabase", unknownAfterFirstBlock(), false},
                      TalkCase{"UnknownFramesDuringARecording", unknownAfterFirstBlock(), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
