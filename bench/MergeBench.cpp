// Merging a received database of N calls with one recording each into a user
// database that already holds as many, half of them the same calls, against
// bare SQLite in the same process inserting the same new rows (the N/2 calls
// and recordings the merge adds) with ATTACH and INSERT ... SELECT in one
// transaction, at the same synchronous mode. Run at 10k, 100k and 1M calls;
// "ratio" is the merge's time over the baseline's.
#include <benchmark/benchmark.h>

#include <QFile>
#include <map>
#include <memory>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "database/Dbmanage.h"
#include "support/DbFixture.h"
#include "support/TempProgramFolder.h"

namespace {

using namespace sidebyside;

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
    explicit Files(int calls) : calls(calls) {
        received = folder.copyTemplate("received.db");
        user = folder.copyTemplate("user-template.db");
        sqliteExec(received, callsSql(1, calls));
        // Half of the user's calls are the received ones N/2+1 to N.
        sqliteExec(user, callsSql(calls / 2 + 1, calls));
    }
    QString freshUser() const {
        const QString path = folder.file("user.db");
        QFile::remove(path);
        QFile::copy(user, path);
        return path;
    }
    int calls;
    TempProgramFolder folder;
    QString received;
    QString user;
};

Files& files(int calls) {
    static std::map<int, std::unique_ptr<Files>> made;
    auto& f = made[calls];
    if (!f) {
        made.clear();  // one size on disk at a time
        made[calls] = std::make_unique<Files>(calls);
    }
    return *made[calls];
}

// The rows the merge adds: the received calls 1..N/2 (the others are the
// user's already) and their recordings, under new ids.
QString baselineSql(const QString& received, int calls) {
    return QStringLiteral(
               "ATTACH '%1' AS r; BEGIN;"
               "INSERT INTO CallRecord (CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, "
               "CRec_CallDate, CRec_CallSeconds, CRec_RecSeconds, CRec_Status) SELECT CRec_Dir, "
               "CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate, CRec_CallSeconds, ' 0 ', "
               "CRec_Status FROM r.CallRecord WHERE CRec_Id <= %2 ORDER BY CRec_Id;"
               "INSERT INTO VoiceRecord (CRec_Id, VRec_RecFile, VRec_RecDate, VRec_RecSeconds, "
               "VRec_Status, VRec_Note) SELECT CRec_Id + %3, VRec_RecFile, VRec_RecDate, "
               "VRec_RecSeconds, VRec_Status, VRec_Note FROM r.VoiceRecord WHERE CRec_Id <= %2 "
               "ORDER BY CRec_Id, VRec_Id;"
               "COMMIT; DETACH r;")
        .arg(received)
        .arg(calls / 2)
        .arg(calls);
}

// Both sides end with the same number of calls and recordings.
bool mergedWhole(const QString& path, int calls) {
    BareDb db(path);
    const long long expected = calls + calls / 2;
    return db.number("SELECT count(*) FROM CallRecord") == expected &&
           db.number("SELECT count(*) FROM VoiceRecord") == expected;
}

void BM_MergeReceivedRecords(benchmark::State& state) {
    const int calls = int(state.range(0));
    Files& f = files(calls);
    Pair pair;
    for (auto _ : state) {
        auto db = std::make_unique<TDBApp>(f.freshUser());
        const double merge = secondsOf([&] {
            if (db->ImportRecords(f.received) != -1) state.SkipWithError("merge failed");
        });
        db.reset();
        if (!mergedWhole(f.folder.file("user.db"), calls)) state.SkipWithError("merge lost rows");
        const QString target = f.freshUser();
        double baseline = 0;
        {
            BareDb bare(target);
            baseline = secondsOf([&] {
                if (!bare.exec(baselineSql(f.received, calls))) state.SkipWithError("baseline");
            });
        }
        if (!mergedWhole(target, calls)) state.SkipWithError("baseline lost rows");
        pair.add(state, merge, baseline);
    }
    pair.report(state);
    state.counters["calls/s"] =
        benchmark::Counter(double(calls) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MergeReceivedRecords)
    ->Arg(10000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeReceivedRecords)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeReceivedRecords)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

QT_BENCHMARK_MAIN()
