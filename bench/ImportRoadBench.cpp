// The import road end to end through the real import window (loading a GBK
// file, address-book conversions, matching, defaults, groups and storage in
// one transaction): 100,000 cards at the card root grouped by a column of
// 100 names, and 100,000 staff at the directory root grouped by two levels,
// each against a bare prepared INSERT of the same rows and fields in one
// transaction at the same synchronous mode, in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <memory>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "database/SharedServices.h"
#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "platform/AnsiText.h"
#include "platform/StringGrid.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

using namespace sidebyside;

constexpr int kRows = 100000;
constexpr int kFields = 23;
constexpr int kGroups = 100;

// One import kind as the benchmark drives it: the file's header (its
// grouping columns last), a row's fields, the table and columns the bare
// side fills with the same fields.
struct Road {
    int kind;
    QStringList header;
    QStringList groupingColumns;
    std::function<QStringList(int)> row;
    const char* table;
    QStringList columns;  // database columns of the first fields, in order
};

QStringList cardRow(int i) {
    const QString n = QString::number(i);
    QStringList row{"1",
                    "张" + n,
                    "经理",
                    "某某公司" + n,
                    "销售部",
                    "1390000" + n,
                    "",
                    "10",
                    "6655" + n,
                    "801",
                    "",
                    "",
                    "",
                    "",
                    "z" + n + "@example.com",
                    "北京市海淀区某路1号",
                    "100000",
                    "",
                    "备注, 有逗号"};
    row << QStringLiteral("分组%1").arg(i % kGroups) << ""
        << ""
        << "";
    return row;
}

QStringList staffRow(int i) {
    const QString n = QString::number(i);
    QStringList row{"李" + n, "科长", "1380000" + n,
                    "",       "10",   "6677" + n,
                    "802",    "",     "",
                    "",       "",     "l" + n + "@example.com",
                    "采购",   "",     "备注"};
    row << QStringLiteral("处%1").arg(i % 10) << QStringLiteral("科%1").arg(i % kGroups);
    while (row.size() < kFields) row << "";
    return row;
}

Road cardRoad(const TParamL& p) {
    QStringList header = ListCaptions(p.BusinessCardLabel).mid(0, 19);
    header << "分组"
           << "标识"
           << "序号"
           << "状态";
    return {2,
            header,
            {"分组"},
            cardRow,
            "BusinessCard",
            {"BC_IconId", "BC_Name", "BC_Title", "BC_Company", "BC_Dep", "BC_Mobile", "BC_Mobile2",
             "BC_PhoneAreaCode", "BC_Phone", "BC_Extension", "BC_Extension2", "BC_AnotherPhone",
             "BC_HomePhone", "BC_Fax", "BC_Email", "BC_Address", "BC_PostCode", "BC_Abbreviate",
             "BC_Note"}};
}

Road staffRoad(const TParamL& p) {
    QStringList header = ListCaptions(p.StaffCardLabel).mid(0, 15);
    header << "处"
           << "科";
    while (header.size() < kFields) header << QStringLiteral("备用%1").arg(header.size());
    return {4,
            header,
            {"处", "科"},
            staffRow,
            "Staff",
            {"SC_Name", "SC_Title", "SC_Mobile", "SC_Mobile2", "SC_PhoneAreaCode", "SC_Phone",
             "SC_Extension", "SC_Extension2", "SC_Phone2", "SC_HomePhone", "SC_Fax", "SC_Email",
             "SC_Business", "SC_Abbreviate", "SC_Note"}};
}

void writeFile(const Road& road, const QString& path) {
    QStringList lines{road.header.join(u',')};
    lines.reserve(kRows + 1);
    for (int i = 0; i < kRows; ++i) lines << JoinCommaText(road.row(i));
    SaveListFile(path, lines);  // GBK with CR LF
}

// The bare side: the same fields bound as GBK text, one row per step, with
// the group id and order the import gives.
double bareInserts(const Road& road, const QString& path) {
    BareDb db(path);
    QString sql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?")
                      .arg(QString::fromLatin1(road.table), road.columns.join(u','),
                           road.kind == 2 ? "Grp_Id, BC_Order" : "Dep_Id, SC_Order");
    for (int c = 1; c < road.columns.size() + 2; ++c) sql += ",?";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.get(), (sql + ")").toUtf8().constData(), -1, &stmt, nullptr);
    const int n = static_cast<int>(road.columns.size());
    const double seconds = secondsOf([&] {
        db.exec("BEGIN");
        for (int i = 0; i < kRows; ++i) {
            const QStringList row = road.row(i);
            for (int c = 0; c < n; ++c) {
                const QByteArray text = platform::toAnsi(row[c]);
                sqlite3_bind_text(stmt, c + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            }
            sqlite3_bind_int(stmt, n + 1, i % kGroups + 1);
            sqlite3_bind_int(stmt, n + 2, i);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        db.exec("COMMIT");
    });
    sqlite3_finalize(stmt);
    return seconds;
}

// Picks the road's grouping columns, level by level, and presses OK.
int chooseGroups(TfrmGroupDef& w, const QStringList& columns) {
    QComboBox* boxes[] = {w.cmbGroupDef1, w.cmbGroupDef2};
    for (int k = 0; k < columns.size(); ++k)
        boxes[k]->setCurrentIndex(boxes[k]->findText(columns[k]));
    w.setResult(QDialog::Rejected);
    w.btnOK->click();
    return w.result();
}

void importRoad(benchmark::State& state, Road (*make)(const TParamL&)) {
    TempProgramFolder folder;
    TParamL param;
    ParamL = &param;
    const Road road = make(param);
    const QString file = folder.file("import.csv");
    writeFile(road, file);
    ScopedScriptedMessages messages;
    ScopedScriptedFileDialogs dialogs;
    TfrmGroupDef groupDef;
    frmGroupDef = &groupDef;
    SetGroupDefRunner([&road](TfrmGroupDef& w) { return chooseGroups(w, road.groupingColumns); });
    platform::StringGrid list;
    Pair pair;
    for (auto _ : state) {
        auto db = std::make_unique<TDBApp>(folder.copyTemplate("program.db"));
        DBApp = db.get();
        TfrmImport window;
        dialogs.answer(file);
        bool stored = false;
        const double program =
            secondsOf([&] { stored = window.Import(&param, &list, road.kind, "65535", 0); });
        const QByteArray count = QByteArray("SELECT COUNT(*) FROM ") + road.table;
        if (!stored || !messages.boxes.isEmpty() ||
            BareDb(folder.file("program.db")).number(count.constData()) != kRows)
            state.SkipWithError("the import did not store every row");
        DBApp = nullptr;
        db.reset();
        pair.add(state, program, bareInserts(road, folder.copyTemplate("bare.db")));
    }
    pair.report(state);
    state.counters["rows/s"] =
        benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
    SetGroupDefRunner(nullptr);
    frmGroupDef = nullptr;
    ParamL = nullptr;
}

void BM_ImportCardsGroupedByOneColumn(benchmark::State& state) {
    importRoad(state, cardRoad);
}
BENCHMARK(BM_ImportCardsGroupedByOneColumn)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportStaffGroupedByTwoLevels(benchmark::State& state) {
    importRoad(state, staffRoad);
}
BENCHMARK(BM_ImportStaffGroupedByTwoLevels)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
