// From the login's "enter" to a main window showing the call list, as the
// login runs it (workspace opened, caches dropped, window shown, record view
// built and painted), against the queries that view needs (its six category
// queries and the shown list's) run bare through SQLite in the same run.
// Three sizes of call history, up to 1,000,000 calls; with the peak memory
// the login takes beyond what it held before, and what of it stays held
// (the list's rows) when it is done.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchWorkspace.h"
#include "LoopGaps.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"

namespace {

const char* const kSeed[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {K}) "
    "INSERT INTO CallRecord SELECT i, i % 3, i % 2, '王' || i, '1380000' || i, "
    "'2024-01-01 10:00:00', i % 600, 0, 0 FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {K} / 2) "
    "INSERT INTO VoiceRecord SELECT i, i * 2, '/mnt/mmc/record/' || i || '.spx', "
    "'2024-01-01 10:00:00', i % 600, 1, '' FROM n"};

void BM_LoginToFilledWindow(benchmark::State& state) {
    const int calls = int(state.range(0));
    auto w = std::make_unique<BenchWorkspace>(SeedStatements(kSeed, {{"{K}", calls}}));
    TfrmMain& window = *w->window;
    sidebyside::BareDb bare(window.UserDbFile);
    sidebyside::Pair pair;
    long peakExtra = 0, heldAfter = 0;
    double longestGap = 0;
    for (auto _ : state) {
        window.hide();
        window.SetCallRecordColumns();  // the last login's rows let go
        QApplication::processEvents();
#if defined(__GLIBC__)
        malloc_trim(0);  // so that what was let go leaves the resident size
#endif
        const long before = StatusKiB("VmRSS:");
        ResetPeakMemory();
        double program = 0;
        const LoopGaps gaps([&] {
            program = sidebyside::secondsOf([&] {
                window.LoggedIn = true;
                window.OpenUserWorkspace();
                window.DeleteCacheFiles();
                window.show();
                window.ShowRecordView();
                QApplication::processEvents();  // the list is laid out and painted
            });
        });
        longestGap = std::max(longestGap, gaps.longestMs());
        peakExtra = std::max(peakExtra, StatusKiB("VmHWM:") - before);
        heldAfter = std::max(heldAfter, StatusKiB("VmRSS:") - before);
        if (window.sgList->grid()->rowCount() != calls + 1)
            state.SkipWithError("the call list does not show every call");
        pair.add(state, program, sidebyside::secondsOf([&] { RecordViewQueriesBare(bare.get()); }));
    }
    pair.report(state);
    state.counters["db_MiB"] = double(QFile(window.UserDbFile).size()) / (1 << 20);
    state.counters["peak_extra_MiB"] = double(peakExtra) / 1024;
    state.counters["held_after_MiB"] = double(heldAfter) / 1024;
    state.counters["longest_gap_ms"] = longestGap;
    state.SetLabel(calls <= 10000 ? "goal: under 300 ms" : "goal: ratio <= 2.5");
    w.reset();
    frmMain = nullptr;
}
BENCHMARK(BM_LoginToFilledWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
