// Giving 100,000 cards without initials their pinyin initials, as a card
// restore does, against one UPDATE pass over the same rows in one
// transaction by bare SQLite in the same run. "ratio" is the program's time
// over the baseline's.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "database/Dbmanage.h"
#include "support/DbFixture.h"
#include "support/TempProgramFolder.h"

namespace {

using namespace sidebyside;

constexpr int kCards = 100000;

QString cardsWithoutInitials(const TempProgramFolder& folder, const QString& name) {
    const QString path = folder.copyTemplate(name);
    sqliteExec(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                    "n WHERE i < %1) INSERT INTO BusinessCard (BC_Id, Grp_Id, "
                                    "BC_Name, BC_Abbreviate) SELECT i, 1, '张三' || i, '' FROM n;")
                         .arg(kCards));
    return path;
}

void BM_FillAbbreviations(benchmark::State& state) {
    Pair pair;
    for (auto _ : state) {
        TempProgramFolder folder;
        const QString program = cardsWithoutInitials(folder, "program.db");
        const QString bare = cardsWithoutInitials(folder, "bare.db");
        TDBManage db(program);
        const double filled = secondsOf([&] {
            if (db.FillAbbreviations("BusinessCard", "BC_Name", "BC_Abbreviate") != kCards)
                state.SkipWithError("not every card was found");
        });
        BareDb baseline(bare);
        const double updated = secondsOf([&] {
            baseline.exec(
                "BEGIN; UPDATE BusinessCard SET BC_Abbreviate = substr(BC_Name, 1, 2) "
                "WHERE BC_Abbreviate IS NULL OR BC_Abbreviate = ''; COMMIT;");
        });
        pair.add(state, filled, updated);
    }
    pair.report(state);
}
BENCHMARK(BM_FillAbbreviations)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

QT_BENCHMARK_MAIN()
