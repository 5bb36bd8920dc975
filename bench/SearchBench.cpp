// The record search over a large user database, from the search button's
// handler to the shown list, against the same statement run bare through
// SQLite in the same run: once with SQLite's own LIKE, once with the
// program's LIKE over GBK characters installed on the bare connection.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QTime>
#include <QTimeEdit>
#include <QTreeWidget>
#include <memory>

#include "BenchWorkspace.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/AnsiText.h"
#include "platform/GbkLike.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/SearchQueries.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kCalls = 100000;
constexpr int kRecordings = 50000;

// Names 王1 to 王100000 over twelve months, every second call recorded.
const char* const kSeed[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {K}) "
    "INSERT INTO CallRecord SELECT i, i % 3, i % 2, '王' || i, '1380000' || i, "
    "printf('2024-%02d-%02d 10:00:00', i % 12 + 1, i % 28 + 1), i % 600, 0, 0 FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {R}) "
    "INSERT INTO VoiceRecord SELECT i, i * 2, '/mnt/mmc/record/' || i || '.spx', "
    "printf('2024-%02d-%02d 10:00:00', (i * 2) % 12 + 1, (i * 2) % 28 + 1), i % 600, 1, '' "
    "FROM n"};

// Name keyword "王1" and the window March to September in the search bar.
struct LargeWorkspace : BenchWorkspace {
    LargeWorkspace() : BenchWorkspace(seedStatements()) {
        window->ShowRecordView();
        window->NameEdt->setText(QStringLiteral("王1"));
        window->RecStartDate->setDate(QDate(2024, 3, 1));
        window->RecStartTime->setTime(QTime(0, 0));
        window->RecStopDate->setDate(QDate(2024, 9, 1));
        window->RecStopTime->setTime(QTime(0, 0));
        window->TimeLastEdt->setText(QStringLiteral("0"));
    }
    static QStringList seedStatements() {
        return SeedStatements(kSeed, {{"{K}", kCalls}, {"{R}", kRecordings}});
    }
};

LargeWorkspace& workspace() {
    static LargeWorkspace w;
    return w;
}

sqlite3* openBare(const QString& path, bool gbkLike) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (gbkLike) platform::InstallGbkLike(db);
    return db;
}

// Argument: the absolute index of the selected root, 0 the call records,
// 4 the call recordings.
void BM_RecordSearch(benchmark::State& state) {
    LargeWorkspace& w = workspace();
    TfrmMain& window = *w.window;
    window.tvTree->setCurrentItem(shell::NodeAt(window.tvTree, int(state.range(0))));
    const QString root = shell::RootOf(window.tvShape->currentItem())->text(0);
    shell::RecordSearchInput input;
    input.name = window.NameEdt->text();
    input.duration = "0";
    input.comparison = ">";
    input.start = "2024-03-01 00:00";
    input.stop = "2024-09-01 00:00";
    const QByteArray sql = platform::toAnsi(shell::RecordSearchStatement(root, QString(), input));
    sqlite3* bare = openBare(window.UserDbFile, false);
    sqlite3* bareGbk = openBare(window.UserDbFile, true);
    sidebyside::Pair pair;
    double gbkSeconds = 0;
    int bareRows = 0;
    for (auto _ : state) {
        window.SetCallRecordColumns();
        QApplication::processEvents();
        const double program = sidebyside::secondsOf([&] {
            window.RecordSearchBtnClick();
            QApplication::processEvents();  // the view lays the rows out
        });
        const double baseline = sidebyside::secondsOf([&] { bareRows = RunBareQuery(bare, sql); });
        gbkSeconds += sidebyside::secondsOf([&] { RunBareQuery(bareGbk, sql); });
        pair.add(state, program, baseline);
    }
    sqlite3_close(bare);
    sqlite3_close(bareGbk);
    pair.report(state);
    state.counters["rows"] = window.sgList->grid()->rowCount() - 1;
    state.counters["bare_rows"] = bareRows;
    state.counters["bare_gbk_like_ms"] = 1e3 * gbkSeconds / double(state.iterations());
}
BENCHMARK(BM_RecordSearch)
    ->Arg(0)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { workspace(); }, [] { workspace().window.reset(); });
}
