// The export window writing 100,000 cards (1,000 groups of 100 under the card
// root, their node files present) to CSV, against reading and splitting the
// same node files in the same run; and 65,535 cards, one sheet's limit, to a
// workbook.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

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

// What the export cannot do without: every node file read and split.
size_t readAndSplit(const QStringList& files) {
    size_t fields = 0;
    for (const QString& file : files) {
        const QStringList lines = LoadListFile(file);
        for (qsizetype i = 1; i < lines.size(); ++i) fields += SplitCommaText(lines[i]).size();
    }
    return fields;
}

void BM_ExportCardsToCsv(benchmark::State& state) {
    ScopedScriptedMessages messages;
    CardRoot root(1000);
    sidebyside::Pair pair;
    for (auto _ : state) {
        const double program =
            sidebyside::secondsOf([&] { root.dialog.ExportToFile(root.out("cards.csv")); });
        size_t fields = 0;
        const double baseline = sidebyside::secondsOf([&] { fields = readAndSplit(root.files); });
        benchmark::DoNotOptimize(fields);
        pair.add(state, program, baseline);
    }
    if (root.dialog.sgExport->rowCount() != 1000 * kCardsPerGroup + 1 || !messages.boxes.isEmpty())
        state.SkipWithError("the export did not collect every card");
    pair.report(state);
    state.SetItemsProcessed(state.iterations() * 1000 * kCardsPerGroup);
}
BENCHMARK(BM_ExportCardsToCsv)->UseManualTime()->Unit(benchmark::kMillisecond);

// 655 groups of 100 and one of 35: 65,535 cards.
void BM_ExportCardsToWorkbook(benchmark::State& state) {
    ScopedScriptedMessages messages;
    CardRoot root(656);
    const QStringList lines = LoadListFile(root.files.last());
    SaveListFile(root.files.last(), lines.mid(0, 36));
    for (auto _ : state) root.dialog.ExportToFile(root.out("cards.xls"));
    if (root.dialog.sgExport->rowCount() != 65535 + 1 ||
        messages.texts() != QStringList(state.iterations(), QStringLiteral("导出数据成功！")))
        state.SkipWithError("the workbook was not written");
    state.SetItemsProcessed(state.iterations() * 65535);
}
BENCHMARK(BM_ExportCardsToWorkbook)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
