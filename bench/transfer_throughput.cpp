// Receiving the telephone's database over a pseudo-terminal: the raw
// throughput, and the share of the line rate reached when the telephone
// paces its bytes at 115,200 baud.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>

#include "QtBenchmarkMain.h"
#include "support/SimulatedTelephone.h"
#include "support/WorkerProbe.h"
#include "transfer/RecieveDB.h"

namespace {

constexpr double kLineBytesPerSecond = 11520.0;

QByteArray randomData(int size) {
    QByteArray data(size, 0);
    QRandomGenerator rng(11);
    for (auto& c : data) c = char(rng.bounded(256));
    return data;
}

// One receive of the database; answers false when it did not arrive whole.
bool receiveOnce(SimulatedTelephone& phone, const QByteArray& database) {
    QTemporaryDir dir;
    std::atomic<bool> usb{true};
    WorkerProbe probe(new RecieveDb(dir.path(), phone.portPath(), usb));
    probe.start();
    if (!probe.waitDone(600000) || probe.outcome != TransferWorker::Outcome::Completed)
        return false;
    QFile received(dir.filePath("Rec.bin"));
    return received.open(QIODevice::ReadOnly) && received.readAll() == database;
}

void run(benchmark::State& state, int size, int pacing) {
    const QByteArray database = randomData(size);
    SimulatedTelephone phone;
    phone.setDatabase(database);
    phone.setPacing(pacing);
    std::chrono::duration<double> elapsed{0};
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (!receiveOnce(phone, database)) state.SkipWithError("database not received whole");
        elapsed += std::chrono::steady_clock::now() - began;
    }
    const double bytesPerSecond = double(state.iterations()) * size / elapsed.count();
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["KB/s"] = bytesPerSecond / 1e3;
    state.counters["line_rate_fraction"] = bytesPerSecond / kLineBytesPerSecond;
}

void BM_ReceiveDatabase2MB(benchmark::State& state) {
    run(state, 2 * 1000 * 1000, 0);
}
BENCHMARK(BM_ReceiveDatabase2MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReceivePacedAtLineRate(benchmark::State& state) {
    run(state, 60 * 1000, int(kLineBytesPerSecond));
}
BENCHMARK(BM_ReceivePacedAtLineRate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

QT_BENCHMARK_MAIN()
