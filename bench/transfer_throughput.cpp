// The transfers over a pseudo-terminal: the database receive (raw
// throughput, and the share of the line rate at 115,200 baud), and the
// recording fetch (many small files, a few large ones) and the package send
// with the line paced both ways, the program's replies included.
// "line_rate_fraction" is the payload bytes over the time taken, against what
// the line carries in that time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>

#include "QtBenchmarkMain.h"
#include "platform/AnsiText.h"
#include "support/SimulatedTelephone.h"
#include "support/WorkerProbe.h"
#include "transfer/FrameWriter.h"
#include "transfer/RecieveDB.h"
#include "transfer/RecieveRecord.h"
#include "transfer/thdSend.h"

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

// Where the time of the runs went, summed over the iterations: the worker's
// start until its first frame had crossed the line (thread, files, port,
// first command), its last frame's arrival until the worker had ended, and
// the bytes the line carried both ways, the protocol's own included.
struct LineUse {
    double seconds = 0;
    double startSeconds = 0;
    double endSeconds = 0;
    qint64 lineBytes = 0;
};

// Runs the worker to its end; adds its run to use and answers its seconds,
// or -1 when it failed.
double secondsOfWorker(TransferWorker* worker, const SimulatedTelephone& phone, LineUse& use) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    WorkerProbe probe(worker);
    const qsizetype framesBefore = phone.framesReceived().size();
    const qint64 bytesBefore = phone.lineBytes();
    const auto began = Clock::now();
    probe.start();
    if (!probe.waitDone(600000) || probe.outcome != TransferWorker::Outcome::Completed) return -1;
    const auto ended = Clock::now();
    const QList<SimulatedTelephone::ReceivedFrame> frames = phone.framesReceived();
    if (frames.size() > framesBefore) {
        use.startSeconds += seconds(frames[framesBefore].at - began);
        use.endSeconds += seconds(ended - frames.back().at);
    }
    use.lineBytes += phone.lineBytes() - bytesBefore;
    use.seconds += seconds(ended - began);
    return seconds(ended - began);
}

// "line_rate_fraction": the payload over the time, against the line rate;
// "line_busy_fraction": every byte either way over the time, against the
// line rate (1.0: the line never stood idle between the two sides' turns).
void reportLineShare(benchmark::State& state, double bytes, const LineUse& use) {
    const double runs = double(state.iterations());
    state.counters["KB/s"] = bytes / use.seconds / 1e3;
    state.counters["line_rate_fraction"] = bytes / use.seconds / kLineBytesPerSecond;
    state.counters["line_busy_fraction"] =
        double(use.lineBytes) / use.seconds / kLineBytesPerSecond;
    state.counters["start_ms"] = 1e3 * use.startSeconds / runs;
    state.counters["end_ms"] = 1e3 * use.endSeconds / runs;
}

// Frames source into dir/Rec.bin as the window does before a send.
bool writePackage(const QTemporaryDir& dir, const QByteArray& source) {
    QFile in(dir.filePath("pkg.bin"));
    if (!in.open(QIODevice::WriteOnly) || in.write(source) != source.size()) return false;
    in.close();
    QFile out(dir.filePath("Rec.bin"));
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
           frame::WriteFrames(in, frame::kCardPackageKind, out) > 0;
}

void BM_SendPackagePacedBothWays(benchmark::State& state) {
    const QByteArray source = randomData(60 * 1000);
    SimulatedTelephone phone;
    phone.setPacing(int(kLineBytesPerSecond));
    LineUse use;
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!writePackage(dir, source)) state.SkipWithError("package not written");
        const double s = secondsOfWorker(new thdSend(dir.path(), phone.portPath()), phone, use);
        if (s < 0 || phone.uploadedData() != source) state.SkipWithError("package not sent whole");
        state.SetIterationTime(s);
    }
    reportLineShare(state, double(source.size()) * state.iterations(), use);
}
BENCHMARK(BM_SendPackagePacedBothWays)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// range(0) recordings of range(1) bytes each, fetched with the line paced
// both ways.
void BM_FetchRecordingsPacedBothWays(benchmark::State& state) {
    const int count = int(state.range(0));
    const QByteArray bytes = randomData(int(state.range(1)));
    SimulatedTelephone phone;
    phone.setPacing(int(kLineBytesPerSecond));
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        const QString remote = QString("/mnt/mmc/record/day1/r%1.spx").arg(i);
        phone.addRecording(remote, bytes);
        list += platform::toAnsi(remote) + "\r\n";
    }
    std::atomic<bool> usb{true};
    LineUse use;
    for (auto _ : state) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("Temp"));
        QFile lst(dir.filePath("Temp/record.lst"));
        if (!lst.open(QIODevice::WriteOnly) || lst.write(list) != list.size())
            state.SkipWithError("record list not written");
        lst.close();
        const double s =
            secondsOfWorker(new RecieveRecord(dir.filePath("record"), dir.filePath("Temp"),
                                              phone.portPath(), count, usb),
                            phone, use);
        if (s < 0) state.SkipWithError("recordings not fetched");
        state.SetIterationTime(s);
    }
    reportLineShare(state, double(bytes.size()) * count * state.iterations(), use);
}
BENCHMARK(BM_FetchRecordingsPacedBothWays)
    ->Args({60, 1000})
    ->Args({3, 20000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

QT_BENCHMARK_MAIN()
