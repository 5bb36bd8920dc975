// Loading a 100,000-line GBK card file of 23 fields into the import's buffer
// table, against reading the same file and splitting its lines with the
// comma-text splitter, in the same run.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "BenchQuiet.h"
#include "QtBenchmarkMain.h"
#include "core/ParamL.h"
#include "database/CommaText.h"
#include "database/ListFile.h"
#include "exchange/ImportFile.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kLines = 100000;
constexpr int kFields = 23;

struct CardFile {
    QTemporaryDir dir;
    // Initialised after dir, its declaration order, so the temporary folder exists before its file
    // path is taken.
    QString path = dir.filePath("cards.csv");
    CardFile() {
        QStringList lines;
        lines.reserve(kLines);
        QStringList header;
        for (int c = 0; c < kFields; ++c) header << QStringLiteral("字段%1").arg(c);
        lines << header.join(u',');
        // Starting at 1 gives the header plus 99,999 rows, which is kLines lines in all.
        for (int r = 1; r < kLines; ++r) {
            const QString n = QString::number(r);
            // 18 texts padded with n up to 23 fields; the last text holds a comma, so the join
            // must quote it and the split must undo that.
            QStringList row = {"张" + n,
                               "经理",
                               "某某公司" + n,
                               "销售部",
                               "1390000" + n,
                               "",
                               "010",
                               "6655" + n,
                               "801",
                               "",
                               "",
                               "",
                               "",
                               "zhang" + n + "@example.com",
                               "北京市海淀区 某路1号",
                               "100000",
                               "Z",
                               "备注, 有逗号"};
            while (row.size() < kFields) row << n;
            lines << JoinCommaText(row);
        }
        SaveListFile(path, lines);  // GBK with CR LF, as the export writes
    }
};

const CardFile& cardFile() {
    static const CardFile file;
    return file;
}

void BM_LoadCsv(benchmark::State& state) {
    const QString path = cardFile().path;
    for (auto _ : state) {
        // A fresh buffer on each iteration, so every load starts empty.
        platform::StringGrid buffer(1, 1);
        LoadCsvFile(path, buffer, BenchParams());
        // Expects kLines rows: the header line counts as a row along with the 99,999 cards.
        if (buffer.rowCount() != kLines) state.SkipWithError("lines lost");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ReadAndSplitLines(benchmark::State& state) {
    const QString path = cardFile().path;
    for (auto _ : state) {
        const QStringList lines = LoadListFile(path);
        std::vector<QStringList> rows;
        rows.reserve(size_t(lines.size()));
        // The header line is split too, so this side handles the same 100,000 lines as the load.
        for (const QString& line : lines) rows.push_back(SplitCommaText(line));
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// A fixed 5 iterations for each side, because a single pass over 100,000 lines is long.
BENCHMARK(BM_LoadCsv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

QT_BENCHMARK_MAIN();
