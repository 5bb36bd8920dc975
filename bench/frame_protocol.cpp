// Encoding and decoding data frames, against the line rate of 115,200 baud,
// and the share of the bytes on the line that is payload.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QRandomGenerator>

#include "support/MemorySerialPort.h"
#include "support/SimulatedTelephone.h"
#include "transfer/FrameWriter.h"
#include "transfer/Package.h"

namespace {

constexpr double kLineBytesPerSecond = 11520.0;
constexpr int kTenMegabytes = 10 * 1000 * 1000;
constexpr int kReplyBytes = 3;  // the acknowledgement or ready reply each frame costs

QByteArray randomData(int size) {
    QByteArray data(size, 0);
    // The fixed seed makes every run frame the same bytes, so results compare across runs.
    QRandomGenerator rng(42);
    for (auto& c : data) c = char(rng.bounded(256));
    return data;
}

QByteArray flagData(int size) {
    QByteArray data(size, 0);
    // Even positions take '\x7D' and odd ones '\x7E', so the data holds only these two byte
    // values.
    for (int i = 0; i < size; ++i) data[i] = i % 2 ? '\x7E' : '\x7D';
    return data;
}

// Frames data from a read buffer into an in-memory one; the frame count comes back through frames.
QByteArray encode(const QByteArray& data, int* frames) {
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    *frames = frame::WriteFrames(in, frame::kCardPackageKind, out);
    return out.data();
}

void reportRate(benchmark::State& state, double bytes) {
    state.SetBytesProcessed(int64_t(bytes));
    // kIsRate divides by the run's time, so 23,040 bytes a second shows MB/s 0.023 and x_line_rate
    // 2.0.
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["x_line_rate"] =
        benchmark::Counter(bytes / kLineBytesPerSecond, benchmark::Counter::kIsRate);
}

void BM_EncodeFrames(benchmark::State& state) {
    const QByteArray data = randomData(kTenMegabytes);
    int frames = 0;
    for (auto _ : state) benchmark::DoNotOptimize(encode(data, &frames));
    // Bytes summed over all iterations, since the rate counters divide by the total time.
    reportRate(state, double(state.iterations()) * data.size());
}
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond);

// Each block is queued alone, as the telephone sends one and waits for the reply.
void BM_DecodeFrames(benchmark::State& state) {
    const QByteArray data = randomData(kTenMegabytes);
    QList<QByteArray> blocks;
    // Ten million bytes in 4000-byte blocks give 2500 blocks; only the first is marked with at ==
    // 0.
    for (int at = 0; at < data.size(); at += 4000)
        blocks.append(SimulatedTelephone::dataBlock(at == 0, data.mid(at, 4000), 0));
    auto port = std::make_shared<MemoryPortState>();
    Package link(std::make_unique<MemorySerialPort>(port));
    QByteArray out;
    out.reserve(data.size());
    for (auto _ : state) {
        out.clear();
        for (const QByteArray& b : blocks) {
            // Replacing the input each time leaves exactly one block for ReceiveFrame to read.
            port->input = b;
            link.ReceiveFrame();
            link.Unescape();
            if (!link.VerifyChecksum()) state.SkipWithError("checksum");
            out.append(reinterpret_cast<const char*>(link.BlockData()), link.BlockDataLength());
        }
    }
    // out is cleared per iteration, so this compares only the last decode.
    if (out != data) state.SkipWithError("decoded data differ");
    reportRate(state, double(state.iterations()) * data.size());
}
BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMillisecond);

void efficiency(benchmark::State& state, const QByteArray& data) {
    int frames = 0;
    QByteArray wire;
    for (auto _ : state) wire = encode(data, &frames);
    // Each frame also costs its reply on the line; with 1,000,000 bytes, 1,010,000 on the wire and
    // 250 frames, this is 1,010,750 and efficiency about 0.989.
    const double onLine = double(wire.size()) + double(frames) * kReplyBytes;
    state.counters["payload_efficiency"] = double(data.size()) / onLine;
    // Both counters come from the last iteration's encode.
    state.counters["frames"] = frames;
}

void BM_EfficiencyRandom(benchmark::State& state) {
    efficiency(state, randomData(1000000));
}
BENCHMARK(BM_EfficiencyRandom)->Unit(benchmark::kMillisecond);

void BM_EfficiencyAllFlagBytes(benchmark::State& state) {
    efficiency(state, flagData(1000000));
}
BENCHMARK(BM_EfficiencyAllFlagBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
