// Showing numbers through their number format, as the workbook reader does
// for every number cell, against QString::number of the same values (the
// least a cell's text can cost). Items are cells.
#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

#include "platform/NumberFormat.h"

namespace {

constexpr int kCells = 65535 * 4;

const char* const kPatterns[] = {"General",
                                 "0##########",
                                 "\"010-\"00000000",
                                 "#,##0.00",
                                 "0.0%",
                                 "0.00E+00",
                                 "[=1]\"男\";[=2]\"女\";General",
                                 "yyyy-mm-dd",
                                 "# ?/?"};

std::vector<double> values() {
    std::vector<double> v;
    v.reserve(kCells);
    for (int i = 0; i < kCells; ++i) v.push_back(i % 7 == 0 ? i : 10000000.0 + i * 1.37);
    return v;
}

void BM_ShownNumber(benchmark::State& state) {
    const char* pattern = kPatterns[state.range(0)];
    state.SetLabel(pattern);
    const platform::NumberFormat format = platform::NumberFormatOf(QString::fromUtf8(pattern));
    const std::vector<double> v = values();
    for (auto _ : state)
        for (double x : v) benchmark::DoNotOptimize(platform::ShownNumber(x, format, false));
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ShownNumber)->DenseRange(0, std::size(kPatterns) - 1)->Unit(benchmark::kMillisecond);

// The baseline.
void BM_QStringNumber(benchmark::State& state) {
    const std::vector<double> v = values();
    for (auto _ : state)
        for (double x : v) benchmark::DoNotOptimize(QString::number(x));
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_QStringNumber)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
