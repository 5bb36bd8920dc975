// Merging a received database of 50,000 calls and 50,000 recordings into a
// user database that already holds as many, half of them the same calls,
// against the sqlite3 shell appending the same rows with INSERT ... SELECT
// in one transaction (no duplicate check at all).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kCalls = 50000;

// Calls first..first+count-1 with one recording each; the same number gives
// the same call and the same recording file in every database.
QString callsSql(int first, int count) {
    return QStringLiteral(
               "BEGIN;"
               "WITH RECURSIVE c(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM c WHERE n < %2) "
               "INSERT INTO CallRecord SELECT n - %1 + 1, n %% 3, '1', '客户' || n, '138' || n, "
               "'2026-12-01 ' || n, n %% 600, 30, 0 FROM c;"
               "WITH RECURSIVE c(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM c WHERE n < %2) "
               "INSERT INTO VoiceRecord SELECT n - %1 + 1, n - %1 + 1, 'r' || n || '.spx', "
               "'2026-12-01 ' || n, 30, 0, 'note ' || n FROM c;"
               "COMMIT;")
        .arg(first)
        .arg(first + count - 1)
        .replace("%%", "%");
}

struct Files {
    Files() {
        received = folder.copyTemplate("received.db");
        user = folder.copyTemplate("user-template.db");
        sqliteExec(received, callsSql(1, kCalls));
        // Half of the user's calls are the received ones 25,001 to 50,000.
        sqliteExec(user, callsSql(kCalls / 2 + 1, kCalls));
    }
    QString freshUser() const {
        const QString path = folder.file("user.db");
        QFile::remove(path);
        QFile::copy(user, path);
        return path;
    }
    TempProgramFolder folder;
    QString received;
    QString user;
};

Files& files() {
    static Files instance;
    return instance;
}

void MergeReceivedRecords(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TDBApp>(f.freshUser());
        state.ResumeTiming();
        if (db->ImportRecords(f.received) != -1) state.SkipWithError("merge failed");
        db.reset();
    }
    state.counters["calls/s"] =
        benchmark::Counter(double(kCalls) * state.iterations(), benchmark::Counter::kIsRate);
}

void ShellInsertSelect(benchmark::State& state) {
    Files& f = files();
    const QString sql =
        "ATTACH '" + f.received +
        "' AS r; BEGIN;"
        "INSERT INTO CallRecord (CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate, "
        "CRec_CallSeconds, CRec_RecSeconds, CRec_Status) SELECT CRec_Dir, CRec_RecFile, CRec_Name, "
        "CRec_Phone, CRec_CallDate, CRec_CallSeconds, 0, CRec_Status FROM r.CallRecord;"
        "INSERT INTO VoiceRecord (CRec_Id, VRec_RecFile, VRec_RecDate, VRec_RecSeconds, "
        "VRec_Status, VRec_Note) SELECT CRec_Id, VRec_RecFile, VRec_RecDate, VRec_RecSeconds, "
        "VRec_Status, VRec_Note FROM r.VoiceRecord; COMMIT;";
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.freshUser();
        state.ResumeTiming();
        QProcess shell;
        shell.start("sqlite3", {target, sql});
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
}

BENCHMARK(MergeReceivedRecords)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ShellInsertSelect)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
