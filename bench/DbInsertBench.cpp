// Storing 20,000 card rows, wall-clock time, each way against a bare prepared
// INSERT of the same number of rows and columns in one transaction, at the
// same synchronous mode, in the same run: the row savers (how an import, a
// list save or a restore stores rows) and single-row inserts inside one
// scoped transaction, and BatchInsert. "speed" is the baseline's time over
// the program's (1.0: as fast as bare SQLite). The cost of a durable commit
// per row, as the savers paid before callers held a transaction, is shown on
// 500 rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/Dbmanage.h"
#include "database/RowSavers.h"
#include "platform/AnsiText.h"
#include "support/TempProgramFolder.h"

namespace {

using namespace sidebyside;

constexpr int kRows = 20000;
constexpr int kCardColumns = 24;

QString cardName(int i) {
    return QStringLiteral("张三%1").arg(i);
}

// A card as a list line carries it: icon, name, area code, group, status.
QStringList cardFields(int i) {
    QStringList fields(23);
    fields[0] = "1";
    fields[1] = cardName(i);
    fields[4] = "1390000" + QString::number(i);
    fields[7] = "10";
    fields[22] = "E";
    return fields;
}

// The bare side: every card column bound as text, one row per step.
double bareInserts(const QString& path, int rows) {
    BareDb db(path);
    sqlite3_stmt* stmt = nullptr;
    QString sql = "INSERT INTO BusinessCard VALUES (NULL";
    for (int c = 1; c < kCardColumns; ++c) sql += ",?";
    sqlite3_prepare_v2(db.get(), (sql + ")").toUtf8().constData(), -1, &stmt, nullptr);
    const double seconds = secondsOf([&] {
        db.exec("BEGIN");
        for (int i = 0; i < rows; ++i) {
            const QByteArray name = platform::toAnsi(cardName(i));
            const QByteArray mobile = "1390000" + QByteArray::number(i);
            for (int c = 2; c <= kCardColumns; ++c) sqlite3_bind_text(stmt, c, "", 0, nullptr);
            sqlite3_bind_text(stmt, 4, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 7, mobile.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        db.exec("COMMIT");
    });
    sqlite3_finalize(stmt);
    return seconds;
}

// Runs store(db, row) for each row in one scoped transaction, or each row on
// its own, on a fresh copy of the template; answers its seconds.
template <class Store>
double programInserts(const TempProgramFolder& folder, int rows, bool oneTransaction, Store store) {
    TDBApp db(folder.copyTemplate("program.db"));
    return secondsOf([&] {
        std::unique_ptr<TDBManage::ScopedTransaction> transaction;
        if (oneTransaction) transaction = std::make_unique<TDBManage::ScopedTransaction>(db);
        for (int i = 0; i < rows; ++i) store(db, i);
        if (transaction) transaction->Commit();
    });
}

template <class Store>
void sideBySide(benchmark::State& state, int rows, bool oneTransaction, Store store) {
    TParamL param;
    ParamL = &param;
    Pair pair;
    for (auto _ : state) {
        TempProgramFolder folder;
        const double program = programInserts(folder, rows, oneTransaction, store);
        const double baseline = bareInserts(folder.copyTemplate("bare.db"), rows);
        pair.add(state, program, baseline);
    }
    pair.report(state);
    ParamL = nullptr;
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}

void saveCard(TDBApp& db, int i) {
    static const QString header = CaptionHeader(ParamL->BusinessCardLabel);
    QStringList fields = cardFields(i);
    if (SaveCardRow(&db, header, fields, "1") < 0) std::abort();
}

void insertCard(TDBApp& db, int i) {
    if (db.InsertRow(
            "BusinessCard",
            {DbField("BC_Id", QString()), DbField("Grp_Id", "1"), DbField("BC_Name", cardName(i)),
             DbField("BC_Mobile", "1390000" + QString::number(i)), DbField("BC_Status", "0")}) < 0)
        std::abort();
}

void BM_RowSaversInOneTransaction(benchmark::State& state) {
    sideBySide(state, kRows, true, saveCard);
}
BENCHMARK(BM_RowSaversInOneTransaction)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RowSaversEachRowDurable(benchmark::State& state) {
    sideBySide(state, 500, false, saveCard);
}
BENCHMARK(BM_RowSaversEachRowDurable)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_InsertRowInOneTransaction(benchmark::State& state) {
    sideBySide(state, kRows, true, insertCard);
}
BENCHMARK(BM_InsertRowInOneTransaction)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BatchInsert of rows held as texts, as a table copy hands them over.
void BM_BatchInsert(benchmark::State& state) {
    std::vector<QByteArray> texts;
    for (int i = 0; i < kRows; ++i) {
        texts.push_back(platform::toAnsi(cardName(i)));
        texts.push_back("1390000" + QByteArray::number(i));
        texts.push_back("0");
    }
    std::vector<const char*> values;
    for (const QByteArray& t : texts) values.push_back(t.constData());
    const char* columns[] = {"BC_Name", "BC_Mobile", "BC_Status"};
    auto batch = reinterpret_cast<platform::dbaccess::BatchInsertFn>(
        platform::sqliteDbAccess().entryPoint("BatchInsert"));
    Pair pair;
    for (auto _ : state) {
        TempProgramFolder folder;
        TDBApp db(folder.copyTemplate("program.db"));
        const double program = secondsOf([&] {
            if (batch(db.Handle(), "BusinessCard", columns, values.data(), kRows, 3, nullptr) !=
                kRows)
                state.SkipWithError("batch failed");
        });
        pair.add(state, program, bareInserts(folder.copyTemplate("bare.db"), kRows));
    }
    pair.report(state);
}
BENCHMARK(BM_BatchInsert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

QT_BENCHMARK_MAIN()
