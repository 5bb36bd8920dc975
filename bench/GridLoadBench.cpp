// Loading a card list of 100,000 rows from its cache file into the string
// grid, against merely reading the file and splitting its lines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>

#include "database/CommaText.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"

namespace {

constexpr int kRows = 100000;
constexpr int kCardColumns = 23;

// A card cache file as the export writes it: header, then quoted text fields.
QString writeCardFile(const QString& folder) {
    QStringList lines;
    lines.reserve(kRows + 1);
    QStringList header;
    for (int c = 0; c < kCardColumns; ++c) header << QString("字段%1").arg(c);
    lines << header.join(',');
    for (int r = 0; r < kRows; ++r) {
        QString line = "3";
        const QString n = QString::number(r);
        for (const QString& v :
             {"张" + n, QString("经理"), "某某公司" + n, QString("销售部"), "1390000" + n,
              QString(), QString("010"), "6655" + n, QString("801"), QString(), QString(),
              QString(), QString(), "zhang" + n + "@example.com", QString("北京市海淀区某路1号"),
              QString("100000"), QString("Z"), QString(), QString("7")})
            AppendQuotedField(line += ',', v);
        line += "," + n + "," + n + ",0";
        lines << line;
    }
    const QString path = QDir(folder).filePath("Grp7.tmp");
    SaveListFile(path, lines);
    return path;
}

struct CardFile {
    QTemporaryDir dir;
    QString path = writeCardFile(dir.path());
};

const CardFile& cardFile() {
    static const CardFile file;
    return file;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void readAndSplit(const QString& path, std::vector<QStringList>& rows) {
    const QStringList lines = LoadListFile(path);
    rows.clear();
    rows.reserve(lines.size());
    for (qsizetype i = 1; i < lines.size(); ++i) rows.push_back(SplitCommaText(lines[i]));
}

// As the list loaders put rows in: an empty field becomes one blank.
void fillGrid(platform::StringGrid& grid, std::vector<QStringList>& rows) {
    platform::StringGrid::UpdateScope scope(grid);
    grid.setRowCount(int(rows.size()) + 1);
    int target = 1;
    for (QStringList& fields : rows) {
        for (QString& f : fields)
            if (f.isEmpty()) f = QStringLiteral(" ");
        grid.setRowTexts(target++, std::move(fields));
    }
}

void BM_ReadAndSplitCardFile(benchmark::State& state) {
    const QString path = cardFile().path;
    std::vector<QStringList> rows;
    for (auto _ : state) {
        readAndSplit(path, rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadAndSplitCardFile)->Unit(benchmark::kMillisecond);

void BM_LoadCardFileIntoGrid(benchmark::State& state) {
    const QString path = cardFile().path;
    std::vector<QStringList> rows;
    double splitMs = 0, gridMs = 0;
    for (auto _ : state) {
        platform::StringGrid grid(kCardColumns, 2);
        auto start = Clock::now();
        readAndSplit(path, rows);
        splitMs += msSince(start);
        start = Clock::now();
        fillGrid(grid, rows);
        gridMs += msSince(start);
        benchmark::DoNotOptimize(grid.cell(1, kRows));
        state.PauseTiming();  // freeing the grid is not part of loading
        grid.setRowCount(0);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["read_split_ms"] = splitMs / n;
    state.counters["grid_fill_ms"] = gridMs / n;
    state.counters["ratio_to_read_split"] = (splitMs + gridMs) / splitMs;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadCardFileIntoGrid)->Unit(benchmark::kMillisecond);

// The same with the list shown, as the main window's list is.
void BM_LoadCardFileIntoShownGrid(benchmark::State& state) {
    const QString path = cardFile().path;
    std::vector<QStringList> rows;
    platform::StringGrid grid(kCardColumns, 2);
    platform::StringGridView view(&grid);
    view.resize(800, 600);
    view.show();
    for (auto _ : state) {
        readAndSplit(path, rows);
        fillGrid(grid, rows);
        grid.setRow(1);
        QApplication::processEvents();
        state.PauseTiming();
        grid.setRowCount(2);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadCardFileIntoShownGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        std::vector<QStringList> warmUp;  // the file is written and read once before timing
        readAndSplit(cardFile().path, warmUp);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
