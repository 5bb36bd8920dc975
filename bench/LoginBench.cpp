// From the login's "enter" to a main window showing the call list, as the
// login runs it (workspace opened, caches dropped, window shown, record view
// built and painted), against the queries that view needs run bare through
// SQLite in the same run. Three sizes of call history; with the peak memory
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

// The queries of the record view: each call category, each recording
// category, all calls and the local recordings, every row read.
void recordViewQueriesBare(sqlite3* db) {
    const QString voices =
        "SELECT VoiceRecord.VRec_Id, CallRecord.CRec_Dir, CallRecord.CRec_Name, "
        "CallRecord.CRec_Phone, CallRecord.CRec_CallDate, VoiceRecord.VRec_RecDate, "
        "VoiceRecord.VRec_RecSeconds, VoiceRecord.VRec_RecFile, VoiceRecord.VRec_Note FROM "
        "CallRecord, VoiceRecord WHERE CallRecord.CRec_Id = VoiceRecord.CRec_Id%1 ORDER BY "
        "VoiceRecord.VRec_id DESC";
    const QString calls =
        "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate, CRec_CallSeconds, "
        "CRec_recFile FROM CallRecord %1 ORDER BY CRec_Id DESC";
    for (int k = 0; k < 3; ++k) {
        RunBareQuery(db,
                     voices.arg(QStringLiteral(" AND CallRecord.CRec_Dir = %1").arg(k)).toUtf8());
        RunBareQuery(db, calls.arg(QStringLiteral("WHERE CRec_Dir = %1").arg(k)).toUtf8());
    }
    RunBareQuery(db, voices.arg(QString()).toUtf8());
    RunBareQuery(db, calls.arg(QString()).toUtf8());
    RunBareQuery(db,
                 "SELECT LW_Id, LW_Title, LW_Date, LW_Seconds, LW_RecFile, LW_State FROM "
                 "LeaveWord ORDER BY LW_Id DESC");
}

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
        pair.add(state, program, sidebyside::secondsOf([&] { recordViewQueriesBare(bare.get()); }));
    }
    pair.report(state);
    state.counters["db_MiB"] = double(QFile(window.UserDbFile).size()) / (1 << 20);
    state.counters["peak_extra_MiB"] = double(peakExtra) / 1024;
    state.counters["held_after_MiB"] = double(heldAfter) / 1024;
    state.counters["longest_gap_ms"] = longestGap;
    state.SetLabel(calls <= 10000 ? "goal: under 300 ms" : "goal: ratio <= 3");
    w.reset();
    frmMain = nullptr;
}
BENCHMARK(BM_LoginToFilledWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
