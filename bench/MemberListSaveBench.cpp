// Saving a card group of 10,000 cards back from the list grid, wall-clock
// time, against a bare SQLite prepared statement storing the same rows (every
// column, compared afterwards) in one transaction at the same synchronous
// mode, in the same run: every row updated (the save stores them all), and
// 10,000 new rows inserted. The program's side includes what the save does
// beside storing: the avatar and abbreviation rules, the renumbering and the
// rewritten cache file.
// "ratio" is the program's time over the baseline's.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/Dbmanage.h"
#include "editing/MemberListSave.h"
#include "platform/AnsiText.h"
#include "platform/StringGrid.h"
#include "support/TempProgramFolder.h"

namespace {

using namespace sidebyside;

constexpr int kCards = 10000;
// The columns a card update writes, BC_Id last as the key.
const char* const kColumns[] = {
    "Grp_Id",          "BC_IconId",     "BC_Name",       "BC_Title",
    "BC_Company",      "BC_Mobile",     "BC_Mobile2",    "BC_Phone",
    "BC_AnotherPhone", "BC_Extension",  "BC_Extension2", "BC_HomePhone",
    "BC_Fax",          "BC_Email",      "BC_PostCode",   "BC_PhoneAreaCode",
    "BC_Address",      "BC_Abbreviate", "BC_Note",       "BC_Ring",
    "BC_Dep",          "BC_Order",      "BC_Status",     "BC_Id"};
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

QString cardName(int i) {
    return QStringLiteral("张三%1").arg(i);
}

// The list grid of group 1: ids 1..n when stored, empty for new rows.
void fillGrid(platform::StringGrid& grid, bool stored) {
    grid.setColCount(23);
    grid.setRowCount(kCards + 1);
    grid.setRowTexts(0, ListCaptions(ParamL->BusinessCardLabel));
    for (int i = 1; i <= kCards; ++i) {
        QStringList cells(23);
        cells[0] = "3";
        cells[1] = cardName(i);
        cells[5] = "1390000" + QString::number(i);
        cells[19] = "1";
        cells[20] = stored ? QString::number(i) : QString();
        cells[22] = stored ? "2" : "E";
        grid.setRowTexts(i, cells);
    }
}

// The cards 1..n of group 1, as the grid's rows hold them before the edit.
void seedCards(const QString& path) {
    BareDb db(path);
    db.exec("BEGIN");
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, "
                           "BC_Order, BC_Status) SELECT i, 1, 'old', i, 0 FROM n")
                .arg(kCards));
    db.exec("COMMIT");
}

// The bare side: every column of the card bound as text, one row per step.
double bareRows(const QString& path, bool update) {
    BareDb db(path);
    QString sql;
    if (update) {
        sql = "UPDATE BusinessCard SET ";
        for (int c = 0; c + 1 < kColumnCount; ++c)
            sql += QString(c ? "," : "") + kColumns[c] + "=?";
        sql += " WHERE BC_Id=?";
    } else {
        sql = "INSERT INTO BusinessCard (";
        for (int c = 0; c + 1 < kColumnCount; ++c) sql += QString(c ? "," : "") + kColumns[c];
        sql += ") VALUES (?";
        for (int c = 1; c + 1 < kColumnCount; ++c) sql += ",?";
        sql += ")";
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    const double seconds = secondsOf([&] {
        db.exec("BEGIN");
        for (int i = 1; i <= kCards; ++i) {
            const QByteArray name = platform::toAnsi(cardName(i));
            const QByteArray mobile = "1390000" + QByteArray::number(i);
            const QByteArray id = QByteArray::number(i);
            // An ASCII word gives only its first character to the initials.
            const QByteArray initials = "ZS" + id.left(1);
            for (int c = 1; c <= kColumnCount; ++c) sqlite3_bind_text(stmt, c, "", 0, nullptr);
            sqlite3_bind_text(stmt, 1, "1", 1, nullptr);
            sqlite3_bind_text(stmt, 2, "3", 1, nullptr);
            sqlite3_bind_text(stmt, 3, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 6, mobile.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 18, initials.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 22, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 23, "0", 1, nullptr);
            if (update) sqlite3_bind_text(stmt, kColumnCount, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        db.exec("COMMIT");
    });
    sqlite3_finalize(stmt);
    return seconds;
}

void sideBySide(benchmark::State& state, bool update) {
    TParamL param;
    ParamL = &param;
    Pair pair;
    for (auto _ : state) {
        TempProgramFolder folder;
        const QString programDb = folder.copyTemplate("program.db");
        const QString bareDb = folder.copyTemplate("bare.db");
        if (update) {
            seedCards(programDb);
            seedCards(bareDb);
        }
        platform::StringGrid grid;
        fillGrid(grid, update);
        double program = 0;
        {
            TDBApp db(programDb);
            program = secondsOf([&] {
                const MemberListSaveResult result = SaveMemberList(
                    db, param, grid, MemberListKind::Cards, "1", folder.file("Grp1.tmp"));
                if (!result.ok()) state.SkipWithError("the save failed");
            });
        }
        pair.add(state, program, bareRows(bareDb, update));
        if (!sameRows(programDb, bareDb, "BusinessCard"))
            state.SkipWithError("the two sides stored different cards");
    }
    pair.report(state);
    ParamL = nullptr;
}

void BM_SaveCardGroupUpdatingEveryRow(benchmark::State& state) {
    sideBySide(state, true);
}
BENCHMARK(BM_SaveCardGroupUpdatingEveryRow)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SaveCardGroupInsertingNewRows(benchmark::State& state) {
    sideBySide(state, false);
}
BENCHMARK(BM_SaveCardGroupInsertingNewRows)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

QT_BENCHMARK_MAIN()
