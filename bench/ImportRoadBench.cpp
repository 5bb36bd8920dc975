// The import road end to end as the import command runs it in a logged-in
// main window: loading a GBK file through the real import window, matching,
// defaults, groups, storage in one transaction, then the cache files and the
// tree reload the command adds. Cards at the card root grouped by a column of
// 100 names, and staff at the directory root grouped by two levels, at
// 10,000 and 100,000 rows; and cards without grouping columns into the one
// group chosen in the tree, until the group lists them, also from a UTF-8
// file where every 100th name holds a character the cards cannot keep (the
// question about them answered with going on). The baseline, in the
// same run, is sqlite3's own ".import" of the same file into a table of its
// columns plus one UPDATE filling the derived columns (group, order, status;
// for the one group the icon and the area code's leading 0), run by the
// sqlite3 program on a copy of the same template database.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "BenchWorkspace.h"
#include "LoopGaps.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "support/ScriptedFileDialogs.h"

namespace {

using namespace sidebyside;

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
    const char* root;        // the tree root the import goes into
    const char* update;      // the baseline's UPDATE of its staging table
    int columns = kFields;   // the file's columns, all of them in the staging table
    bool intoGroup = false;  // into the one group below the root, not the root
    bool lacking = false;    // a UTF-8 file with characters GBK lacks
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
            "名片管理",
            "UPDATE ImportRows SET c21 = rowid % 100 + 1, c22 = rowid - 1, c23 = 0"};
}

// The card columns alone, imported into one group chosen in the tree: the
// baseline's UPDATE makes what the import makes of the raw fields (the icon
// number checked, the area code's leading 0).
Road oneGroupRoad(const TParamL& p) {
    constexpr int kCardColumns = 19;
    return {2,
            ListCaptions(p.BusinessCardLabel).mid(0, kCardColumns),
            {},
            [](int i) { return cardRow(i).mid(0, kCardColumns); },
            "BusinessCard",
            "名片管理",
            "UPDATE ImportRows SET c1 = CASE WHEN c1 IN ('0','1','2','3','4','5','6','7','8','9',"
            "'10','11','12','13','14','15') THEN c1 ELSE '0' END, c8 = CASE WHEN c8 <> '' AND "
            "substr(c8, 1, 1) <> '0' THEN '0' || c8 ELSE c8 END",
            kCardColumns,
            true};
}

// The same into one group, every 100th name holding a character GBK lacks.
Road lackingRoad(const TParamL& p) {
    Road road = oneGroupRoad(p);
    road.row = [cards = road.row](int i) {
        QStringList row = cards(i);
        if (i % 100 == 0) row[1] += QStringLiteral("😀");
        return row;
    };
    road.lacking = true;
    return road;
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
            "内部通讯",
            "UPDATE ImportRows SET c22 = rowid % 100 + 1, c23 = rowid - 1"};
}

void writeFile(const Road& road, const QString& path, int rows) {
    QStringList lines{road.header.join(u',')};
    lines.reserve(rows + 1);
    for (int i = 0; i < rows; ++i) lines << JoinCommaText(road.row(i));
    if (!road.lacking) {
        SaveListFile(path, lines);  // GBK with CR LF
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write((lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
}

// The baseline: the sqlite3 program imports the file into a staging table of
// its columns and fills the derived ones with one UPDATE, in one transaction.
double sqliteImport(const Road& road, const QString& database, const QString& file) {
    QStringList columns;
    for (int c = 1; c <= road.columns; ++c) columns << QStringLiteral("c%1 TEXT").arg(c);
    const QString script = QStringLiteral(
                               "PRAGMA synchronous=1;\nCREATE TABLE ImportRows (%1);\n"
                               ".mode csv\nBEGIN;\n.import --skip 1 '%2' ImportRows\n%3;\n"
                               "COMMIT;\n")
                               .arg(columns.join(u','), file, QString::fromUtf8(road.update));
    QProcess sqlite;
    bool ok = false;
    const double seconds = secondsOf([&] {
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database});
        ok = sqlite.waitForStarted();
        sqlite.write(script.toUtf8());
        sqlite.closeWriteChannel();
        ok = ok && sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
    });
    return ok ? seconds : -1;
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

// Whether the program's side is the whole import command or the import
// window's work alone (without the cache files and the tree reload after it).
enum class Span { Command, ImportOnly };

void importRoad(benchmark::State& state, Road (*make)(const TParamL&), Span span) {
    const int rows = static_cast<int>(state.range(0));
    BenchWorkspace workspace{{}};
    TfrmMain& main = *workspace.window;
    const Road road = make(*ParamL);
    const QString file = workspace.folder.file("import.csv");
    writeFile(road, file, rows);
    ScopedScriptedFileDialogs dialogs;
    TfrmGroupDef groupDef;
    frmGroupDef = &groupDef;
    TfrmImport window;
    frmImport = &window;
    SetGroupDefRunner([&road](TfrmGroupDef& w) { return chooseGroups(w, road.groupingColumns); });
    const QByteArray count = QByteArray("SELECT COUNT(*) FROM ") + road.table;
    Pair pair;
    double longestGap = 0;
    for (auto _ : state) {
        for (const char* table : {"BusinessCard", "GrpCard", "Staff", "Department"})
            DBApp->Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        if (road.intoGroup)
            DBApp->Exec(QStringLiteral("INSERT INTO GrpCard VALUES (1, 0, '分组1', 1, 0)"));
        main.DeleteCacheFiles();
        main.LoadCardTree();
        for (int i = 0; i < main.tvTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = main.tvTree->topLevelItem(i);
            if (root->text(0) != QString::fromUtf8(road.root)) continue;
            main.tvTree->setCurrentItem(road.intoGroup && root->childCount() > 0 ? root->child(0)
                                                                                 : root);
        }
        QApplication::processEvents();
        dialogs.answer(file);
        workspace.messages.boxes.clear();
        if (road.lacking) workspace.messages.answer(platform::IDOK);
        double program = 0;
        const LoopGaps gaps([&] {
            program = secondsOf([&] {
                if (span == Span::Command)
                    main.pmiImportCSV->trigger();
                else
                    window.Import(ParamL, main.sgList->grid(), road.kind, QStringLiteral("65535"),
                                  0);
            });
        });
        longestGap = std::max(longestGap, gaps.longestMs());
        window.hide();
        if (workspace.messages.boxes.size() != (road.lacking ? 1 : 0) ||
            BareDb(main.UserDbFile).number(count.constData()) != rows)
            state.SkipWithError("the import did not store every row");
        if (road.intoGroup && main.sgList->grid()->rowCount() != rows + 1)
            state.SkipWithError("the group does not list every row");
        const double baseline = sqliteImport(road, workspace.folder.copyTemplate("bare.db"), file);
        if (baseline < 0) state.SkipWithError("the sqlite3 program did not import the file");
        pair.add(state, program, baseline);
    }
    pair.report(state);
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    SetGroupDefRunner(nullptr);
    frmImport = nullptr;
    frmGroupDef = nullptr;
}

void BM_ImportCardsGroupedByOneColumn(benchmark::State& state) {
    importRoad(state, cardRoad, Span::Command);
}
void BM_ImportCardsWindowAlone(benchmark::State& state) {
    importRoad(state, cardRoad, Span::ImportOnly);
}
void BM_ImportCardsIntoOneGroup(benchmark::State& state) {
    importRoad(state, oneGroupRoad, Span::Command);
}
void BM_ImportCardsWithLackingCharactersIntoOneGroup(benchmark::State& state) {
    importRoad(state, lackingRoad, Span::Command);
}
void BM_ImportStaffGroupedByTwoLevels(benchmark::State& state) {
    importRoad(state, staffRoad, Span::Command);
}
void BM_ImportStaffWindowAlone(benchmark::State& state) {
    importRoad(state, staffRoad, Span::ImportOnly);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ImportCardsGroupedByOneColumn)->Apply(sizes);
BENCHMARK(BM_ImportCardsWindowAlone)->Apply(sizes);
BENCHMARK(BM_ImportCardsIntoOneGroup)->Apply(sizes);
BENCHMARK(BM_ImportCardsWithLackingCharactersIntoOneGroup)->Apply(sizes);
BENCHMARK(BM_ImportStaffGroupedByTwoLevels)->Apply(sizes);
BENCHMARK(BM_ImportStaffWindowAlone)->Apply(sizes);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
