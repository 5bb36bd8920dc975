// Writing and reading a full sheet (65,535 rows of 29 text columns) through
// the workbook access, against writing and reading the same grid as CSV with
// the comma-text and list-file code, in the same run. Rates are in bytes of
// the file written or read.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchQuiet.h"
#include "QtBenchmarkMain.h"
#include "database/CommaText.h"
#include "database/ListFile.h"
#include "exchange/ExcelAccess.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kDataRows = 65535;
constexpr int kColumns = 29;

// An export table: captions, then cards with names, numbers, addresses and
// a few repeated values, as the export writes them.
const platform::StringGrid& exportGrid() {
    static platform::StringGrid* grid = [] {
        auto* g = new platform::StringGrid(kColumns, kDataRows + 1);
        FillSampleCards(*g, kDataRows, true);
        return g;
    }();
    return *grid;
}

struct Files {
    QTemporaryDir dir;
    QString xls = dir.filePath("export.xls");
    QString csv = dir.filePath("export.csv");
};

Files& files() {
    static Files f;
    return f;
}

SilentMessages& silent() {
    static SilentMessages m;
    platform::setMessageService(&m);
    return m;
}

void writeXls(const QString& path) {
    TExcel(path, nullptr, false).WriteGrid(path, const_cast<platform::StringGrid*>(&exportGrid()));
}

void writeCsv(const QString& path) {
    const platform::StringGrid& grid = exportGrid();
    QStringList lines;
    lines.reserve(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r) lines.append(JoinCommaText(grid.rowTexts(r)));
    SaveListFile(path, lines);
}

void BM_WriteXls(benchmark::State& state) {
    silent();
    for (auto _ : state) writeXls(files().xls);
    state.SetBytesProcessed(state.iterations() * QFileInfo(files().xls).size());
}

void BM_WriteCsv(benchmark::State& state) {
    for (auto _ : state) writeCsv(files().csv);
    state.SetBytesProcessed(state.iterations() * QFileInfo(files().csv).size());
}

void BM_ReadXls(benchmark::State& state) {
    silent();
    writeXls(files().xls);
    for (auto _ : state) {
        platform::StringGrid grid(1, 1);
        TExcel excel(files().xls, nullptr, true);
        QStringList names;
        excel.GetSheetNames(names);
        excel.ReadSheet(files().xls, names.value(0), &grid);
        // The last cells lie past the strings the shared table takes.
        if (grid.rowTexts(kDataRows) != exportGrid().rowTexts(kDataRows))
            state.SkipWithError("rows lost");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(files().xls).size());
}

void BM_ReadCsv(benchmark::State& state) {
    writeCsv(files().csv);
    for (auto _ : state) {
        platform::StringGrid grid(1, 1);
        const QStringList lines = LoadListFile(files().csv);
        grid.setColCount(kColumns);
        grid.setRowCount(int(lines.size()));
        for (int r = 0; r < lines.size(); ++r) grid.setRowTexts(r, SplitCommaText(lines[r]));
        if (grid.rowCount() != kDataRows + 1) state.SkipWithError("rows lost");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(files().csv).size());
}

BENCHMARK(BM_WriteXls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QT_BENCHMARK_MAIN();
