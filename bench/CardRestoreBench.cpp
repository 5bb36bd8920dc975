// The card restore from a card backup ("k5100.bin") as the restore command
// runs it, the card tree rebuild it ends with included, against attaching
// the same backup to a bare copy of the user's database and taking its four
// card tables with INSERT ... SELECT in one transaction. Two sizes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "BenchWorkspace.h"
#include "LoopGaps.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "platform/MessageService.h"
#include "support/ScriptedFileDialogs.h"

namespace {

constexpr int kGroups = 500;
constexpr int kDepartments = 200;

const char* const kSeed[] = {
    TC_BENCH_CARD_TREE_SEED,
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {C} / 10) "
    "INSERT INTO Staff SELECT i, i % {D} + 1, '0', '李' || i, '', '1380000' || i, '', '', '', "
    "'', '', '', '', '', '', '', '', 'l', '', i, 0 FROM n"};

const char* const kCardTables[] = {"GrpCard", "BusinessCard", "Department", "Staff"};

// A window logged in on a user with that many cards, and their backup.
struct RestoreWorkspace : BenchWorkspace {
    explicit RestoreWorkspace(int cards)
        : BenchWorkspace(
              SeedStatements(kSeed, {{"{G}", kGroups}, {"{D}", kDepartments}, {"{C}", cards}})),
          cards(cards) {
        backupFolder = folder.file(QStringLiteral("backup"));
        QDir().mkpath(backupFolder);
        if (window->WriteCardBackup(backupFolder, QStringLiteral("k5100.bin")) != 0)
            backupFolder.clear();
        window->LoadCardTree();
    }
    QString backup() const { return backupFolder + QStringLiteral("/k5100.bin"); }
    int cards;
    QString backupFolder;
    ScopedScriptedFileDialogs dialogs;
};

// The bare path: the backup attached to a copy of the user's database, its
// card tables emptied and refilled in one transaction.
double bareRestore(const RestoreWorkspace& w, int round) {
    const QString target = w.folder.file(QStringLiteral("bare%1.db").arg(round));
    QFile::copy(w.window->UserDbFile, target);
    sidebyside::BareDb db(target);
    const double seconds = sidebyside::secondsOf([&] {
        db.exec("ATTACH DATABASE '" + QString(w.backup()).replace('\'', "''") + "' AS backup");
        db.exec("BEGIN");
        for (const char* table : kCardTables) {
            db.exec(QStringLiteral("DELETE FROM %1").arg(table));
            db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM backup.%1").arg(table));
        }
        db.exec("COMMIT");
    });
    QFile::remove(target);
    return seconds;
}

void BM_CardRestore(benchmark::State& state) {
    auto w = std::make_unique<RestoreWorkspace>(int(state.range(0)));
    if (w->backupFolder.isEmpty()) state.SkipWithError("no backup written");
    sidebyside::Pair pair;
    double treeSeconds = 0, longestGap = 0;
    int round = 0;
    for (auto _ : state) {
        // The command asks before it empties the listed cards.
        w->messages.answer(platform::IDOK);
        w->dialogs.answer(w->backup());
        double program = 0;
        longestGap = std::max(
            longestGap, LoopGaps([&] {
                            program = sidebyside::secondsOf([&] { w->window->ImportBtnClick(); });
                        }).longestMs());
        if (!w->messages.boxes.isEmpty() &&
            w->messages.boxes.back().text.contains(QStringLiteral("错误")))
            state.SkipWithError("the restore failed");
        treeSeconds += sidebyside::secondsOf([&] { w->window->LoadCardTree(); });
        pair.add(state, program, bareRestore(*w, ++round));
    }
    pair.report(state);
    const double n = double(state.iterations());
    state.counters["tree_alone_ms"] = 1e3 * treeSeconds / n;
    state.counters["cards"] = double(DBApp ? DBApp->RecordsCount("BusinessCard") : 0);
    state.counters["longest_gap_ms"] = longestGap;
    state.SetLabel(
        "goal: program_ms - tree_alone_ms <= 3x baseline_ms; the tree at its own goal; "
        "gap <= 200 ms");
    w.reset();
    frmMain = nullptr;
}
BENCHMARK(BM_CardRestore)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
