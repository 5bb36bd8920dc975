// The export window writing the cards of a card root (groups of 100 under
// it, their node files present) to CSV and to a workbook, as the user's
// command does, its progress bar included, against the bare work in the same
// run: reading and splitting the same node files and writing their fields as
// CSV text into a synced file. Two sizes each; the goal is printed beside
// the ratio, with the longest time the window went without taking messages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "LoopGaps.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "database/CommaText.h"
#include "database/ListFile.h"
#include "exchange/UnitExport.h"
#include "platform/StringGrid.h"
#include "support/ScriptedMessages.h"

namespace {

constexpr int kCardsPerGroup = 100;

// A card node file: header, then 23 fields a line as the card writer gives them.
void writeGroupFile(const QString& path, int group) {
    QStringList lines{QStringLiteral("头像,姓名,职务,单位,部门,手机")};
    for (int i = 0; i < kCardsPerGroup; ++i) {
        const QString n = QString::number(group * kCardsPerGroup + i);
        QStringList f{QStringLiteral("3"),
                      "张" + n,
                      QStringLiteral("经理"),
                      "某某公司" + n,
                      QStringLiteral("销售部"),
                      "1390000" + n,
                      QString(),
                      QStringLiteral("010"),
                      "6655" + n,
                      QStringLiteral("801"),
                      QString(),
                      QString(),
                      QString(),
                      QString(),
                      "zhang" + n + "@example.com",
                      QStringLiteral("北京市海淀区某路1号, 二层"),
                      QStringLiteral("100000"),
                      QStringLiteral("Z"),
                      QString(),
                      QString::number(group),
                      n,
                      n,
                      QStringLiteral("0")};
        lines << JoinCommaText(f);
    }
    SaveListFile(path, lines);
}

// The card root with `groups` groups below it in both trees, and their files.
struct CardRoot {
    explicit CardRoot(int groups) {
        ids.setColumnCount(1);
        names.setColumnCount(1);
        auto* idRoot = new QTreeWidgetItem(&ids, {QStringLiteral("名片管理")});
        auto* nameRoot = new QTreeWidgetItem(&names, {QStringLiteral("名片管理")});
        for (int g = 1; g <= groups; ++g) {
            new QTreeWidgetItem(idRoot, {QString::number(g)});
            new QTreeWidgetItem(nameRoot, {QStringLiteral("组%1").arg(g)});
            const QString path = QDir(dir.path()).filePath(QStringLiteral("Grp%1.tmp").arg(g));
            files << path;
            writeGroupFile(path, g);
        }
        dialog.CacheDir = dir.path();
        dialog.SelectedNodes = [idRoot, nameRoot] { return std::make_pair(idRoot, nameRoot); };
        dialog.SetKind(4);
    }
    QString out(const char* name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QTreeWidget ids, names;
    QStringList files;
    TfrmExport dialog;
};

// What the export cannot do without: every node file read and split, and
// the fields written out as CSV lines into a real file that reaches the disk.
size_t readSplitAndWrite(const QStringList& files, const QString& target) {
    QByteArray text;
    size_t fields = 0;
    for (const QString& file : files) {
        const QStringList lines = LoadListFile(file);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList row = SplitCommaText(lines[i]);
            fields += size_t(row.size());
            text += JoinCommaText(row).toUtf8();
            text += "\r\n";
        }
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() ||
        !out.flush() || ::fsync(out.handle()) != 0)
        return 0;
    return fields;
}

// Exports `cards` cards of the card root to `name`, side by side with the
// bare work; `wanted` the boxes the export must have shown.
void exportSideBySide(benchmark::State& state, int cards, const char* name,
                      const QStringList& wanted, double goal) {
    ScopedScriptedMessages messages;
    const int groups = (cards + kCardsPerGroup - 1) / kCardsPerGroup;
    CardRoot root(groups);
    if (cards % kCardsPerGroup != 0) {
        const QStringList lines = LoadListFile(root.files.last());
        SaveListFile(root.files.last(), lines.mid(0, 1 + cards % kCardsPerGroup));
    }
    sidebyside::Pair pair;
    double freeze = 0;
    for (auto _ : state) {
        messages.boxes.clear();
        double program = 0;
        freeze = std::max(freeze, LoopGaps([&] {
                                      program = sidebyside::secondsOf(
                                          [&] { root.dialog.ExportToFile(root.out(name)); });
                                  }).longestMs());
        size_t fields = 0;
        const double baseline = sidebyside::secondsOf(
            [&] { fields = readSplitAndWrite(root.files, root.out("bare")); });
        if (fields < size_t(cards)) state.SkipWithError("the baseline wrote nothing");
        pair.add(state, program, baseline);
    }
    if (root.dialog.sgExport->rowCount() != cards + 1 || messages.texts() != wanted)
        state.SkipWithError("the export did not write every card");
    pair.report(state);
    state.counters["goal_ratio"] = goal;
    state.counters["longest_freeze_ms"] = freeze;
    state.SetLabel("goal: ratio <= 3, freeze <= 200 ms");
    state.SetItemsProcessed(state.iterations() * cards);
}

void BM_ExportCardsToCsv(benchmark::State& state) {
    exportSideBySide(state, int(state.range(0)), "cards.csv", {}, 3.0);
}
BENCHMARK(BM_ExportCardsToCsv)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Up to 65,535 cards, one sheet's limit.
void BM_ExportCardsToWorkbook(benchmark::State& state) {
    exportSideBySide(state, int(state.range(0)), "cards.xls", {QStringLiteral("导出数据成功！")},
                     3.0);
}
BENCHMARK(BM_ExportCardsToWorkbook)
    ->Arg(30000)
    ->Arg(60000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
