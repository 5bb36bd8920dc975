// Storing 20,000 card rows, wall-clock time, each way against a bare prepared
// INSERT of the same rows in one transaction, at the same synchronous mode,
// in the same run: the row savers (how an import, a list save or a restore
// stores rows) and single-row inserts inside one scoped transaction, and
// BatchInsert. Every side stores the same values in every column; the two
// files are compared afterwards. "speed" is the baseline's time over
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

// The card columns in stored order; BC_Id, first, is left to the database.
const char* const kCardColumns[] = {
    "BC_Id",        "Grp_Id",           "BC_IconId",    "BC_Name",       "BC_Title",
    "BC_Company",   "BC_Mobile",        "BC_Mobile2",   "BC_Phone",      "BC_AnotherPhone",
    "BC_Extension", "BC_Extension2",    "BC_HomePhone", "BC_Fax",        "BC_Email",
    "BC_PostCode",  "BC_PhoneAreaCode", "BC_Address",   "BC_Abbreviate", "BC_Note",
    "BC_Ring",      "BC_Dep",           "BC_Order",     "BC_Status"};
constexpr int kColumnCount = int(std::size(kCardColumns));

QString cardName(int i) {
    return QStringLiteral("张三%1").arg(i);
}

QString mobile(int i) {
    return "1390000" + QString::number(i);
}

// A card as a list line carries it: icon, name, mobile, area code without
// its 0, status "changed"; the saver adds the group, the 0 and the initials.
QStringList cardFields(int i) {
    QStringList fields(23);
    fields[0] = "1";
    fields[1] = cardName(i);
    fields[5] = mobile(i);
    fields[7] = "10";
    fields[22] = "E";
    return fields;
}

// The values every side stores for card i, after BC_Id, in column order:
// what the savers make of cardFields(i) in group 1.
std::vector<QByteArray> storedCard(int i) {
    std::vector<QByteArray> values(kColumnCount - 1);
    values[0] = "1";
    values[1] = "1";
    values[2] = platform::toAnsi(cardName(i));
    values[5] = platform::toAnsi(mobile(i));
    values[15] = "010";
    // An ASCII word gives only its first character to the initials.
    values[17] = "ZS" + QByteArray::number(i).left(1);
    values[21] = "0";
    values[22] = "0";
    return values;
}

// The values of cards 0..rows-1, one after another.
std::vector<QByteArray> storedCards(int rows) {
    std::vector<QByteArray> texts;
    for (int i = 0; i < rows; ++i)
        for (QByteArray& value : storedCard(i)) texts.push_back(std::move(value));
    return texts;
}

// The bare side: every card column bound as text, one row per step. The
// values are made row by row, as the program's side makes its fields, or
// taken from `made` when the program's side is handed them made as well.
double bareInserts(const QString& path, int rows, const std::vector<QByteArray>* made = nullptr) {
    BareDb db(path);
    sqlite3_stmt* stmt = nullptr;
    QString sql = "INSERT INTO BusinessCard VALUES (NULL";
    for (int c = 1; c < kColumnCount; ++c) sql += ",?";
    sqlite3_prepare_v2(db.get(), (sql + ")").toUtf8().constData(), -1, &stmt, nullptr);
    const double seconds = secondsOf([&] {
        db.exec("BEGIN");
        for (int i = 0; i < rows; ++i) {
            const std::vector<QByteArray> own = made ? std::vector<QByteArray>() : storedCard(i);
            const QByteArray* values = made ? made->data() + i * (kColumnCount - 1) : own.data();
            for (int c = 0; c + 1 < kColumnCount; ++c)
                sqlite3_bind_text(stmt, c + 1, values[c].constData(), int(values[c].size()),
                                  SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        db.exec("COMMIT");
    });
    sqlite3_finalize(stmt);
    return seconds;
}

// True when both files hold the same cards, ids included.
bool sameCards(const QString& program, const QString& bare) {
    return sameRows(program, bare, "BusinessCard");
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
        if (!sameCards(folder.file("program.db"), folder.file("bare.db")))
            state.SkipWithError("the two sides stored different cards");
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
    const std::vector<QByteArray> values = storedCard(i);
    QList<DbField> fields{DbField("BC_Id", QString())};
    for (int c = 1; c < kColumnCount; ++c)
        fields << DbField::raw(kCardColumns[c], values[std::size_t(c - 1)]);
    if (db.InsertRow("BusinessCard", fields) < 0) std::abort();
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
    const std::vector<QByteArray> texts = storedCards(kRows);
    std::vector<const char*> values;
    for (const QByteArray& t : texts) values.push_back(t.constData());
    auto batch = reinterpret_cast<platform::dbaccess::BatchInsertFn>(
        platform::sqliteDbAccess().entryPoint("BatchInsert"));
    Pair pair;
    for (auto _ : state) {
        TempProgramFolder folder;
        TDBApp db(folder.copyTemplate("program.db"));
        const double program = secondsOf([&] {
            if (batch(db.Handle(), "BusinessCard", kCardColumns + 1, values.data(), kRows,
                      kColumnCount - 1, nullptr) != kRows)
                state.SkipWithError("batch failed");
        });
        const double baseline = bareInserts(folder.copyTemplate("bare.db"), kRows, &texts);
        if (!sameCards(folder.file("program.db"), folder.file("bare.db")))
            state.SkipWithError("the two sides stored different cards");
        pair.add(state, program, baseline);
    }
    pair.report(state);
}
BENCHMARK(BM_BatchInsert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

QT_BENCHMARK_MAIN()
