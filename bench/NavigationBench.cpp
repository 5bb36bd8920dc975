// The view rebuilds and the list load of the main window over a large user
// database, each against the same work done bare: the card rebuild against
// the same queries on an indexed file and against one query per table, the
// record rebuild against its queries straight through SQLite, the list load
// against merely reading and splitting its cache file. The rebuilds also
// report the longest time the window went without an event-loop turn.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <memory>

#include "BenchWorkspace.h"
#include "LoopGaps.h"
#include "QtBenchmarkMain.h"
#include "core/ParamL.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kGroups = 500;
constexpr int kDepartments = 200;
// The card rebuild runs at three sizes; the other benchmarks at the middle one.
constexpr int kFewCards = 10000;
constexpr int kCards = 100000;
constexpr int kManyCards = 1000000;
constexpr int kCalls = 100000;
constexpr int kRecordings = 50000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* const kSeed[] = {
    TC_BENCH_CARD_TREE_SEED,
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {K}) "
    "INSERT INTO CallRecord SELECT i, i % 3, i % 2, '王' || i, '1380000' || i, "
    "'2024-01-01 10:00:00', i % 600, 0, 0 FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {R}) "
    "INSERT INTO VoiceRecord SELECT i, i * 2, '/mnt/mmc/record/' || i || '.spx', "
    "'2024-01-01 10:00:00', i % 600, 1, '' FROM n"};

// A main window logged in on a large user database of that many cards.
struct LargeWorkspace : BenchWorkspace {
    explicit LargeWorkspace(int cards) : BenchWorkspace(seedStatements(cards)), cards(cards) {}
    static QStringList seedStatements(int cards) {
        return SeedStatements(kSeed, {{"{G}", kGroups},
                                      {"{D}", kDepartments},
                                      {"{C}", cards},
                                      {"{K}", kCalls},
                                      {"{R}", kRecordings}});
    }
    int cards;
};

std::unique_ptr<LargeWorkspace>& currentWorkspace() {
    static std::unique_ptr<LargeWorkspace> w;
    return w;
}

// One workspace at a time (one main window); built again for another size.
LargeWorkspace& workspace(int cards = kCards) {
    std::unique_ptr<LargeWorkspace>& w = currentWorkspace();
    if (!w || w->cards != cards) {
        w.reset();
        frmMain = nullptr;
        w = std::make_unique<LargeWorkspace>(cards);
    }
    return *w;
}

// Steps through every row of a query, reading each column's text.
void runBare(sqlite3* db, const QString& sql) {
    RunBareQuery(db, sql.toUtf8());
}

// The queries of a card-view rebuild: groups, their cards, departments with
// their sub-departments, their staff.
void cardQueriesBare(sqlite3* db) {
    runBare(db, "SELECT Grp_Id, Grp_Level, Grp_Name, Grp_Order, Grp_Status FROM GRPCARD");
    for (int g = 1; g <= kGroups; ++g)
        runBare(db,
                QString("SELECT * FROM BusinessCard WHERE Grp_Id = %1 ORDER BY BC_Order").arg(g));
    runBare(db, "SELECT * FROM Department WHERE Dep_Level = 0 ORDER BY Dep_Order");
    for (int d = 1; d <= kDepartments; ++d) {
        runBare(db, QString("SELECT * FROM Department WHERE PDep_Id=%1 AND Dep_Level!=0 ORDER BY "
                            "Dep_Order")
                        .arg(d));
        runBare(db, QString("SELECT * FROM Staff WHERE Dep_Id = %1 ORDER BY SC_Order").arg(d));
    }
}

// The same rows read with one query per table, each in its list's order.
void cardTablesBare(sqlite3* db) {
    runBare(db, "SELECT Grp_Id, Grp_Level, Grp_Name, Grp_Order, Grp_Status FROM GRPCARD");
    runBare(db, "SELECT * FROM BusinessCard ORDER BY Grp_Id, BC_Order");
    runBare(db, "SELECT * FROM Department ORDER BY PDep_Id, Dep_Order");
    runBare(db, "SELECT * FROM Staff ORDER BY Dep_Id, SC_Order");
    runBare(db, "SELECT * FROM GrpResource ORDER BY RGrp_Order");
    runBare(db, "SELECT * FROM LocalResource ORDER BY RGrp_Id, LR_Order");
}

void recordQueriesBare(sqlite3* db) {
    for (int k = 0; k < 3; ++k) {
        runBare(db,
                QString("SELECT VoiceRecord.VRec_Id, CallRecord.CRec_Dir, CallRecord.CRec_Name, "
                        "CallRecord.CRec_Phone, CallRecord.CRec_CallDate, "
                        "VoiceRecord.VRec_RecDate, VoiceRecord.VRec_RecSeconds, "
                        "VoiceRecord.VRec_RecFile, VoiceRecord.VRec_Note FROM CallRecord, "
                        "VoiceRecord WHERE CallRecord.CRec_Id = VoiceRecord.CRec_Id AND "
                        "CallRecord.CRec_Dir = %1 ORDER BY VoiceRecord.VRec_id DESC")
                    .arg(k));
        runBare(db, QString("SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate, "
                            "CRec_CallSeconds, CRec_recFile FROM CallRecord WHERE CRec_Dir = %1 "
                            "ORDER BY CRec_Id DESC")
                        .arg(k));
    }
}

sqlite3* openBare(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// Times the rebuild and, in the same run, its queries done bare.
template <class Rebuild, class Bare>
void rebuildAgainstBare(benchmark::State& state, Rebuild rebuild, Bare bare) {
    LargeWorkspace& w = workspace();
    sqlite3* db = openBare(w.window->UserDbFile);
    double rebuildMs = 0, bareMs = 0, longestGap = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        longestGap = std::max(longestGap, LoopGaps([&] { rebuild(*w.window); }).longestMs());
        rebuildMs += msSince(start);
        state.PauseTiming();
        start = Clock::now();
        bare(db);
        bareMs += msSince(start);
        state.ResumeTiming();
    }
    sqlite3_close(db);
    const double n = double(state.iterations());
    state.counters["rebuild_ms"] = rebuildMs / n;
    state.counters["bare_sqlite_ms"] = bareMs / n;
    state.counters["ratio_to_bare"] = rebuildMs / bareMs;
    state.counters["longest_gap_ms"] = longestGap;
}

// The card rebuild, as opening the card view runs it, against its own
// queries on a file with the group index (made here when the file lacks it)
// and against one query per table.
void BM_LoadCardTree(benchmark::State& state) {
    const int cards = int(state.range(0));
    LargeWorkspace& w = workspace(cards);
    sqlite3* db = openBare(w.window->UserDbFile);
    sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS BusinessCard_Group ON BusinessCard (Grp_Id)",
                 nullptr, nullptr, nullptr);
    double rebuildMs = 0, sameMs = 0, tablesMs = 0, longestGap = 0, gapEnded = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const LoopGaps gaps([&] { w.window->LoadCardTree(); });
        rebuildMs += msSince(start);
        if (gaps.longestMs() > longestGap) {
            longestGap = gaps.longestMs();
            gapEnded = gaps.longestEndedMs();
        }
        state.PauseTiming();
        start = Clock::now();
        cardQueriesBare(db);
        sameMs += msSince(start);
        start = Clock::now();
        cardTablesBare(db);
        tablesMs += msSince(start);
        state.ResumeTiming();
    }
    sqlite3_close(db);
    const double n = double(state.iterations());
    state.counters["nodes"] = shell::NodeCount(w.window->tvTree);
    state.counters["rebuild_ms"] = rebuildMs / n;
    state.counters["same_queries_indexed_ms"] = sameMs / n;
    state.counters["one_query_per_table_ms"] = tablesMs / n;
    state.counters["ratio_to_same"] = rebuildMs / sameMs;
    state.counters["ratio_to_tables"] = rebuildMs / tablesMs;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["longest_gap_ended_at_ms"] = gapEnded;
    state.SetLabel(cards <= kFewCards ? "goal: <=3x same queries and under 500 ms, gap <= 200 ms"
                   : cards <= kCards
                       ? "goal: under 1000 ms (<=3x one query per table), gap <= 200 ms"
                       : "goal: <=3x one query per table, gap <= 200 ms");
}
BENCHMARK(BM_LoadCardTree)
    ->Arg(kFewCards)
    ->Arg(kCards)
    ->Arg(kManyCards)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LoadRecordTree(benchmark::State& state) {
    rebuildAgainstBare(
        state, [](TfrmMain& w) { w.LoadRecordTree(); }, recordQueriesBare);
    state.SetLabel("goal: gap <= 200 ms");
}
BENCHMARK(BM_LoadRecordTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// All call records, from their cache file into the shown list, against
// reading and splitting the same file.
void BM_ShowCallRecordList(benchmark::State& state) {
    TfrmMain& w = *workspace().window;
    w.LoadRecordTree();
    w.ShowCallRecordList("3");  // writes THJL3.tmp once
    const QString path = w.CacheDir + "THJL3.tmp";
    double showMs = 0, splitMs = 0;
    long peak = 0;
    for (auto _ : state) {
        w.SetCallRecordColumns();  // an empty list, as before a selection
        QApplication::processEvents();
        const long before = StatusKiB("VmRSS:");
        ResetPeakMemory();
        auto start = Clock::now();
        w.ShowCallRecordList("3");
        QApplication::processEvents();  // the view lays the rows out
        showMs += msSince(start);
        peak = std::max(peak, StatusKiB("VmHWM:") - before);
        state.PauseTiming();
        start = Clock::now();
        const QStringList lines = LoadListFile(path);
        for (const QString& line : lines) benchmark::DoNotOptimize(SplitCommaText(line));
        splitMs += msSince(start);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = w.sgList->grid()->rowCount() - 1;
    state.counters["show_ms"] = showMs / n;
    state.counters["read_split_ms"] = splitMs / n;
    state.counters["ratio_to_read_split"] = showMs / splitMs;
    state.counters["file_MiB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["peak_extra_MiB"] = double(peak) / 1024;
}
BENCHMARK(BM_ShowCallRecordList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] {},
        [] {
            currentWorkspace().reset();
            frmMain = nullptr;
        });
}
