#pragma once
// Helpers for benchmarks that time the program's path and a bare baseline
// doing the same work in the same run, and print their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace sidebyside {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds taken by work.
inline double secondsOf(const std::function<void()>& work) {
    const auto began = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// The program's path against its baseline, each timed on its own per
// iteration; the iteration's time is the program's (use UseManualTime).
// "ratio" is the median over the rounds of the program's time over the
// baseline's (one slow round on a shared machine does not move it), "speed"
// its inverse; the times are the rounds' means.
class Pair {
public:
    void add(benchmark::State& state, double program, double baseline) {
        program_ += program;
        baseline_ += baseline;
        if (baseline > 0) ratios_.push_back(program / baseline);
        state.SetIterationTime(program);
    }
    void report(benchmark::State& state) const {
        state.counters["program_ms"] = 1e3 * program_ / double(state.iterations());
        state.counters["baseline_ms"] = 1e3 * baseline_ / double(state.iterations());
        const double ratio = medianRatio();
        state.counters["ratio"] = ratio;
        state.counters["speed"] = ratio > 0 ? 1 / ratio : 0;
    }

private:
    double medianRatio() const {
        if (ratios_.empty()) return 0;
        std::vector<double> sorted = ratios_;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    double program_ = 0;
    double baseline_ = 0;
    std::vector<double> ratios_;
};

// A bare SQLite connection with the durability the database object uses.
class BareDb {
public:
    explicit BareDb(const QString& path) {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        } else {
            exec("PRAGMA synchronous=1;");
        }
    }
    ~BareDb() { sqlite3_close(db_); }
    BareDb(const BareDb&) = delete;
    BareDb& operator=(const BareDb&) = delete;
    bool exec(const char* sql) {
        return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool exec(const QString& sql) { return exec(sql.toUtf8().constData()); }
    // The first column of the first row, or -1.
    long long number(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        long long value = -1;
        if (db_ && sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// True when the table holds the same rows in both files, ids included.
inline bool sameRows(const QString& program, const QString& bare, const QString& table) {
    BareDb db(program);
    const QString attach = "ATTACH DATABASE '" + QString(bare).replace('\'', "''") + "' AS bare";
    if (!db.exec(attach)) return false;
    const auto count = [&](const QString& sql) { return db.number(sql.toUtf8().constData()); };
    return count("SELECT count(*) FROM " + table) == count("SELECT count(*) FROM bare." + table) &&
           count("SELECT count(*) FROM (SELECT * FROM " + table + " EXCEPT SELECT * FROM bare." +
                 table + ")") == 0;
}

}  // namespace sidebyside
