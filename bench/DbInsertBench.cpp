// Cost of the durable synchronous mode: 10,000 single-row inserts, each its
// own transaction, into a copy of the template, as the row savers do them.
#include <benchmark/benchmark.h>

#include "database/Dbmanage.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kRows = 10000;

// range(0): the synchronous mode set after opening (0 OFF, 1 NORMAL, which
// the database object uses).
void SingleRowInserts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TempProgramFolder folder;
        TDBApp db(folder.copyTemplate("bench.db"));
        db.Exec(QStringLiteral("PRAGMA synchronous=%1;").arg(state.range(0)));
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) {
            const int id = db.InsertRow(
                "BusinessCard", {DbField("BC_Id", QString()), DbField("Grp_Id", "1"),
                                 DbField("BC_Name", QStringLiteral("name %1").arg(i)),
                                 DbField("BC_Mobile", "13800000000"), DbField("BC_Status", "0")});
            if (id < 0) state.SkipWithError("insert failed");
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(SingleRowInserts)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
