// Sorting a record list of 100,000 rows by a header click, by a text column
// (names, in the Chinese collation) and by a numeric one (durations), against
// std::stable_sort of the bare key texts of the same column.
#include <benchmark/benchmark.h>

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

#include "QtBenchmarkMain.h"
#include "platform/StringGrid.h"
#include "shell/GridSort.h"

namespace {

// The grid gets this many record rows plus one header row, so row r of the records lands in grid
// row r + 1.
constexpr int kRows = 100000;
constexpr int kNameColumn = 2;
constexpr int kDurationColumn = 6;
const QStringList kSurnames = {"张", "李", "王", "赵", "刘", "陈", "杨", "黄", "周", "吴"};

// Call-recording rows in a fixed random order; many names and durations repeat.
const std::vector<QStringList>& recordingRows() {
    // Built once on first use and shared by fill() and keys(), so the grid sort and the bare sort
    // always work on identical texts; the fixed seed gives the same order on every run.
    static const std::vector<QStringList> rows = [] {
        QRandomGenerator random(20240305);
        std::vector<QStringList> made;
        made.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            // One of 10 surnames plus a number below 5000 allows at most 50,000 distinct names
            // among 100,000 rows, so equal keys are certain.
            const QString name = kSurnames[random.bounded(int(kSurnames.size()))] +
                                 QString::number(random.bounded(5000));
            // Nine fields, matching the grid's 9 columns: the name is field 2, and field 6 is a
            // duration from 0 to 3599.
            made.push_back({QString::number(r + 1), "1", name, "13900001234", "2024-03-05 09:00",
                            "2024-03-05 09:00", QString::number(random.bounded(3600)),
                            "/mnt/mmc/record/r.spx", " "});
        }
        return made;
    }();
    return rows;
}

void fill(platform::StringGrid& grid) {
    const platform::StringGrid::UpdateScope scope(grid);
    grid.setRowCount(kRows + 1);
    const std::vector<QStringList>& rows = recordingRows();
    for (int r = 0; r < kRows; ++r) grid.setRowTexts(r + 1, rows[std::size_t(r)]);
}

QStringList keys(int column) {
    QStringList texts;
    texts.reserve(kRows);
    for (const QStringList& row : recordingRows()) texts << row[column];
    return texts;
}

void sortGrid(benchmark::State& state, int column, bool asText) {
    // Set before the grid is built, so the text sort runs under the Chinese default locale. The
    // bare name sort uses QString's operator<, which ignores the locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    platform::StringGrid grid(9, 2);
    for (auto _ : state) {
        // Each sort reorders the grid, so it is refilled untimed; otherwise later iterations would
        // sort rows that are already in order.
        state.PauseTiming();
        fill(grid);
        state.ResumeTiming();
        shell::SortGridRows(grid, column, asText, true);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

template <class Less>
void sortBareKeys(benchmark::State& state, int column, Less less) {
    const QStringList texts = keys(column);
    for (auto _ : state) {
        state.PauseTiming();
        // The copy shares data with texts until detach() makes it deep, so the 100,000-string copy
        // stays outside the timed sort.
        QStringList copy = texts;
        copy.detach();
        state.ResumeTiming();
        // A stable sort, because many keys repeat and equal rows keep their order.
        std::stable_sort(copy.begin(), copy.end(), less);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SortGridByName(benchmark::State& state) {
    sortGrid(state, kNameColumn, true);
}

void BM_SortGridByDuration(benchmark::State& state) {
    sortGrid(state, kDurationColumn, false);
}

void BM_StableSortBareNames(benchmark::State& state) {
    sortBareKeys(state, kNameColumn, [](const QString& a, const QString& b) { return a < b; });
}

void BM_StableSortBareDurations(benchmark::State& state) {
    // toInt() parses both texts on every comparison, so the parsing cost is part of the timed
    // sort.
    sortBareKeys(state, kDurationColumn,
                 [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
}

}  // namespace

BENCHMARK(BM_SortGridByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortBareNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortGridByDuration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortBareDurations)->Unit(benchmark::kMillisecond);

QT_BENCHMARK_MAIN()
