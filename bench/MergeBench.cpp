// Merging a received database of N calls with one recording each into a user
// database that already holds as many, half of them the same calls, against
// bare SQLite in the same process inserting the same new rows (the N/2 calls
// and recordings the merge adds) with ATTACH and INSERT ... SELECT in one
// transaction, at the same synchronous mode. Run at 10k, 100k and 1M calls;
// "ratio" is the merge's time over the baseline's.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QScopeGuard>
#include <functional>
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

// Steps through every row of sql, reading each column as the merge must
// (a number or a text), and hands each row to row. False when it fails.
bool scanRows(sqlite3* db, const char* sql, long long& bytes,
              const std::function<bool(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            bytes += sqlite3_column_type(stmt, c) == SQLITE_INTEGER
                         ? sqlite3_column_int64(stmt, c) & 1
                         : sqlite3_column_bytes(stmt, c);
        if (row && !row(stmt)) break;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Copies the current row's first count columns after the first into the
// insert statement as they are and steps it; the first column of the copy
// is newId.
bool insertCopy(sqlite3_stmt* insert, sqlite3_stmt* row, int count, long long newId) {
    sqlite3_bind_null(insert, 1);
    for (int c = 1; c < count; ++c) sqlite3_bind_value(insert, c + 1, sqlite3_column_value(row, c));
    if (newId) sqlite3_bind_int64(insert, 2, newId);
    const bool done = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    return done;
}

// The least any merge must do, without matching anything: read the four
// tables the merge reads (the received calls and recordings, the user's
// calls and recording files) with one prepared statement each, and insert
// the rows the merge adds, bound straight from the statement reading them,
// in one transaction. It is told which rows are new, where the merge has to
// find out.
bool mergeFloor(const QString& user, const QString& received, int calls) {
    BareDb own(user);
    BareDb from(received);
    long long bytes = 0;
    sqlite3_stmt* insertCall = nullptr;
    sqlite3_stmt* insertVoice = nullptr;
    const auto done = qScopeGuard([&] {
        sqlite3_finalize(insertCall);
        sqlite3_finalize(insertVoice);
    });
    const bool prepared =
        own.exec("BEGIN") &&
        sqlite3_prepare_v2(own.get(),
                           "INSERT INTO CallRecord (CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, "
                           "CRec_Phone, CRec_CallDate, CRec_CallSeconds, CRec_RecSeconds, "
                           "CRec_Status) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
                           -1, &insertCall, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(own.get(),
                           "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile, VRec_RecDate, "
                           "VRec_RecSeconds, VRec_Status, VRec_Note) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                           -1, &insertVoice, nullptr) == SQLITE_OK;
    const auto isNew = [&](sqlite3_stmt* row, int col) {
        return sqlite3_column_int64(row, col) <= calls / 2;
    };
    return prepared &&
           scanRows(own.get(),
                    "SELECT CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, "
                    "CRec_CallDate, CRec_CallSeconds, CRec_Status FROM CallRecord",
                    bytes) &&
           scanRows(own.get(), "SELECT VRec_RecFile, VRec_Note FROM VoiceRecord", bytes) &&
           scanRows(from.get(),
                    "SELECT CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, "
                    "CRec_CallDate, CRec_CallSeconds, CRec_RecSeconds, CRec_Status FROM "
                    "CallRecord ORDER BY CRec_Id",
                    bytes,
                    [&](sqlite3_stmt* row) {
                        return !isNew(row, 0) || insertCopy(insertCall, row, 9, 0);
                    }) &&
           scanRows(from.get(),
                    "SELECT VRec_Id, CRec_Id, VRec_RecFile, VRec_RecDate, VRec_RecSeconds, "
                    "VRec_Status, VRec_Note FROM VoiceRecord ORDER BY CRec_Id, VRec_Id",
                    bytes,
                    [&](sqlite3_stmt* row) {
                        return !isNew(row, 1) || insertCopy(insertVoice, row, 7,
                                                            sqlite3_column_int64(row, 1) + calls);
                    }) &&
           own.exec("COMMIT") && bytes > 0;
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
    double floor = 0;
    double baselines = 0;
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
        const QString least = f.freshUser();
        floor += secondsOf([&] {
            if (!mergeFloor(least, f.received, calls)) state.SkipWithError("floor failed");
        });
        if (!mergedWhole(least, calls)) state.SkipWithError("floor lost rows");
        pair.add(state, merge, baseline);
        baselines += baseline;
    }
    pair.report(state);
    // What share of the baseline the least possible merge already takes.
    state.counters["floor_ratio"] = baselines > 0 ? floor / baselines : 0;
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
