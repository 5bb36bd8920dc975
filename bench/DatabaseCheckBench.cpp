// The check a user database passes at login (open, quick check, close)
// against reading the file's bytes once, for three sizes of call history:
// the check's cost beside what any look at the whole file costs. And the
// whole check of the template beside the copy of it that it precedes.
#include <benchmark/benchmark.h>

#include <QFile>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "database/DatabaseCheck.h"
#include "database/TemplateCheck.h"
#include "platform/SafeSave.h"
#include "support/TempProgramFolder.h"

namespace {

// range(1) set: the file is noted as a finished session left it, and the
// quick check is left out.
void BM_CheckUserDatabase(benchmark::State& state) {
    const int calls = int(state.range(0));
    TempProgramFolder folder;
    const QString path = folder.copyTemplate(QStringLiteral("user.db"));
    {
        sidebyside::BareDb db(path);
        db.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO CallRecord SELECT i, i % 3, i % 2, '王' || i, '1380000' || i, "
                    "'2024-01-01 10:00:00', i % 600, 0, 0 FROM n; "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1 "
                    "/ 2) INSERT INTO VoiceRecord SELECT i, i * 2, '/mnt/mmc/record/' || i || "
                    "'.spx', '2024-01-01 10:00:00', i % 600, 1, '' FROM n;")
                    .arg(calls));
    }
    if (state.range(1) != 0 && !NoteDatabaseSound(path)) state.SkipWithError("no note written");
    sidebyside::Pair pair;
    for (auto _ : state) {
        DatabaseFileState verdict = DatabaseFileState::Missing;
        const double program = sidebyside::secondsOf([&] { verdict = CheckDatabaseFile(path); });
        if (verdict != DatabaseFileState::Sound) state.SkipWithError("the file did not pass");
        const double bytes = sidebyside::secondsOf([&] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                while (!file.read(1 << 20).isEmpty()) {
                }
        });
        pair.add(state, program, bytes);
    }
    pair.report(state);
    state.counters["db_MiB"] = double(QFile(path).size()) / (1 << 20);
}
BENCHMARK(BM_CheckUserDatabase)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The whole check of the template, run each time a database is made from
// it, against the copy it precedes (the template copied once).
void BM_CheckTemplate(benchmark::State& state) {
    TempProgramFolder folder;
    const QString templateDb = folder.file(QStringLiteral("DefaultDb"));
    const QString copy = folder.file(QStringLiteral("copy.db"));
    sidebyside::Pair pair;
    for (auto _ : state) {
        QString defect = QStringLiteral("unset");
        const double program = sidebyside::secondsOf([&] { defect = TemplateDefect(templateDb); });
        if (!defect.isEmpty()) state.SkipWithError("the template did not pass");
        QFile::remove(copy);
        const double bytes =
            sidebyside::secondsOf([&] { platform::CopyWholeFile(templateDb, copy); });
        pair.add(state, program, bytes);
    }
    pair.report(state);
}
BENCHMARK(BM_CheckTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

QT_BENCHMARK_MAIN()
