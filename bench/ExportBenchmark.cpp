// Export of one large card group into its cache file and reading it back,
// against a plain query of the same rows through the access library. A main
// window is shown, so the export reports its rows to the window's progress
// bar as it does in the program.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "QtBenchmarkMain.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kCards = 100000;
const QString kGroupQuery = "SELECT * FROM BusinessCard WHERE Grp_Id=1 ORDER BY BC_Order";

struct LargeGroup {
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TDBApp> db;
    std::unique_ptr<TfrmMain> window;
    QString cacheFile;

    LargeGroup() : db(std::make_unique<TDBApp>(folder.copyTemplate("bench.db"))) {
        cacheFile = folder.file("Grp1.tmp");
        window = std::make_unique<TfrmMain>();  // registers its progress bar
        window->resize(1308, 723);
        window->show();
        // Cards with realistic Chinese and ASCII texts, one in ten with a comma.
        db->Exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO BusinessCard SELECT i, 1, '0', '张三' || i, '经理', "
                "'北京某某科技有限公司', "
                "'1390000' || i, '', '6543' || i, '', '801', '', '', '010-6543210', 'zs' || i || "
                "'@example.com', '100000', '010', '北京市朝阳区' || CASE WHEN i % 10 = 0 THEN "
                "'一号, 二层' ELSE '一号' END, 'zs', '', '', '销售部', i, 0 FROM n")
                .arg(kCards));
    }
};

std::unique_ptr<LargeGroup>& heldGroup() {
    static std::unique_ptr<LargeGroup> group;
    return group;
}

LargeGroup& largeGroup() {
    if (!heldGroup()) heldGroup() = std::make_unique<LargeGroup>();
    return *heldGroup();
}

void setRowRate(benchmark::State& state) {
    state.counters["rows/s"] = benchmark::Counter(double(kCards) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_PlainSelect(benchmark::State& state) {
    LargeGroup& group = largeGroup();
    for (auto _ : state) {
        DbResult result = group.db->Query(kGroupQuery);
        if (result.rows() != kCards) state.SkipWithError("query did not return every card");
        benchmark::DoNotOptimize(result.cell(kCards, 0));
    }
    setRowRate(state);
}

void BM_ExportToCacheFile(benchmark::State& state) {
    LargeGroup& group = largeGroup();
    for (auto _ : state) {
        QStringList lines;
        if (group.db->ExportCards(lines, kGroupQuery) != kCards)
            state.SkipWithError("export did not give every card");
        SaveListFile(group.cacheFile, lines);
    }
    setRowRate(state);
}

void BM_ReadCacheFileIntoRows(benchmark::State& state) {
    LargeGroup& group = largeGroup();
    QStringList lines;
    group.db->ExportCards(lines, kGroupQuery);
    SaveListFile(group.cacheFile, lines);
    for (auto _ : state) {
        const QStringList read = LoadListFile(group.cacheFile);
        std::vector<QStringList> rows;
        rows.reserve(read.size());
        for (qsizetype n = 1; n < read.size(); ++n) rows.push_back(SplitCommaText(read[n]));
        if (rows.size() != size_t(kCards) || rows.back().size() != 23)
            state.SkipWithError("file did not read back into every row");
        benchmark::DoNotOptimize(rows.data());
    }
    setRowRate(state);
}

BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportToCacheFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadCacheFileIntoRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The window goes while the application object still lives.
    return RunWidgetBenchmarks(
        argc, argv, [] {}, [] { heldGroup().reset(); });
}
