// The look a login takes at a folder's unfinished work, beside a file named
// as an entry that is none: zeros of 0, 1 and 2 GiB (sparse). The look reads
// only what shows the file is no entry, whatever its size.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "QtBenchmarkMain.h"
#include "platform/WorkJournal.h"

namespace {

void BM_UnfinishedWorkBesideADamagedEntry(benchmark::State& state) {
    QTemporaryDir dir;
    platform::WorkJournal left;
    if (!left.Begin(dir.path(), QStringLiteral("delete"), {QStringLiteral("record/a.spx")}) ||
        !left.Leave()) {
        state.SkipWithError("no entry written");
        return;
    }
    QFile zeros(dir.filePath(QStringLiteral(".telcompanion-work.0000abcd")));
    if (!zeros.open(QIODevice::WriteOnly) || !zeros.resize(state.range(0) << 30)) {
        state.SkipWithError("no damaged entry made");
        return;
    }
    zeros.close();
    for (auto _ : state) {
        const QList<platform::JournalEntry> entries = platform::UnfinishedWork(dir.path());
        if (entries.size() != 1) state.SkipWithError("the entry was not found");
        benchmark::DoNotOptimize(entries);
    }
    state.counters["damaged_GiB"] = double(state.range(0));
}
BENCHMARK(BM_UnfinishedWorkBesideADamagedEntry)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

QT_BENCHMARK_MAIN()
