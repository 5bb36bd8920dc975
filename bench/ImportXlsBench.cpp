// Loading a full sheet of our own export (65,535 records of 20 columns) into
// the import's buffer table, against loading the same cells from the CSV
// export through the import's CSV loader, side by side in each iteration.
// "ratio" is the workbook's time over the CSV's.
// Also: opening a hostile workbook of about 100 MB (thousands of directory
// entries sharing one chain of every sector) against reading its bytes, and
// reading the sheet of a workbook of about 100 MB whose LABEL cell, or
// shared strings, are followed by 25 million empty CONTINUE records,
// against reading its bytes ("records": the records the reader visited).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "BenchQuiet.h"
#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "database/CommaText.h"
#include "database/ListFile.h"
#include "exchange/ExcelAccess.h"
#include "exchange/ImportFile.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"
#include "platform/XlsReader.h"
#include "support/FileBytes.h"
#include "support/XlsFiles.h"

namespace {

constexpr int kDataRows = 65535;
constexpr int kColumns = 20;

// The same table written by the export as a workbook and as CSV.
struct Exported {
    QTemporaryDir dir;
    QString xls = dir.filePath("cards.xls");
    QString csv = dir.filePath("cards.csv");
    platform::StringGrid grid{kColumns, kDataRows + 1};
    Exported() {
        static SilentMessages silent;
        platform::setMessageService(&silent);
        FillSampleCards(grid, kDataRows, false);
        TExcel(xls, nullptr, false).WriteGrid(xls, &grid);
        QStringList lines;
        for (int r = 0; r <= kDataRows; ++r) lines.append(JoinCommaText(grid.rowTexts(r)));
        SaveListFile(csv, lines);
    }
};

const Exported& exported() {
    static const Exported files;
    return files;
}

void BM_LoadXlsAgainstCsv(benchmark::State& state) {
    const Exported& files = exported();
    const auto loadXls = [&](platform::StringGrid& grid) {
        LoadExcelFile(files.xls, grid, BenchParams(), nullptr);
    };
    const auto loadCsv = [&](platform::StringGrid& grid) {
        LoadCsvFile(files.csv, grid, BenchParams());
    };
    // Once each untimed: the first large load pays for memory the process
    // has not yet taken from the system, whichever loader runs it.
    {
        platform::StringGrid fromXls(1, 1), fromCsv(1, 1);
        loadXls(fromXls);
        loadCsv(fromCsv);
    }
    sidebyside::Pair pair;
    bool xlsFirst = true;
    for (auto _ : state) {
        platform::StringGrid fromXls(1, 1), fromCsv(1, 1);
        double xls = 0, csv = 0;
        // Taking turns to go first, so neither always finds the other's
        // freed memory.
        if (xlsFirst) {
            xls = sidebyside::secondsOf([&] { loadXls(fromXls); });
            csv = sidebyside::secondsOf([&] { loadCsv(fromCsv); });
        } else {
            csv = sidebyside::secondsOf([&] { loadCsv(fromCsv); });
            xls = sidebyside::secondsOf([&] { loadXls(fromXls); });
        }
        xlsFirst = !xlsFirst;
        pair.add(state, xls, csv);
        if (fromXls.rowCount() != kDataRows + 1 ||
            fromXls.rowTexts(kDataRows) != files.grid.rowTexts(kDataRows) ||
            fromCsv.rowCount() != kDataRows + 1)
            state.SkipWithError("rows lost");
    }
    pair.report(state);
}

BENCHMARK(BM_LoadXlsAgainstCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_OpenHostileWorkbookAgainstReadingIt(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile.xls");
    // 4,000 entries on one chain of 200,000 sectors: about 100 MB.
    if (!writeFileBytes(path, sharedChainCompoundFile(4000, 200000)))
        return state.SkipWithError("not written");
    const auto readBytes = [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() < 100000000)
            state.SkipWithError("not read");
    };
    readBytes();  // once untimed, so both find the file in the page cache
    sidebyside::Pair pair;
    bool openFirst = true;
    for (auto _ : state) {
        platform::XlsReader reader;
        platform::XlsReader::Status status = platform::XlsReader::Status::Ok;
        double open = 0, read = 0;
        // Taking turns to go first, as above.
        if (openFirst) {
            open = sidebyside::secondsOf([&] { status = reader.open(path); });
            read = sidebyside::secondsOf(readBytes);
        } else {
            read = sidebyside::secondsOf(readBytes);
            open = sidebyside::secondsOf([&] { status = reader.open(path); });
        }
        openFirst = !openFirst;
        pair.add(state, open, read);
        if (status != platform::XlsReader::Status::NotWorkbook)
            state.SkipWithError("the hostile file was not refused");
    }
    pair.report(state);
}

BENCHMARK(BM_OpenHostileWorkbookAgainstReadingIt)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);

void BM_ReadContinueChainAgainstReadingIt(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("chain.xls");
    const auto chain = state.range(0) == 0 ? XlsChain::AfterLabel : XlsChain::AfterSharedStrings;
    if (!writeFileBytes(path, xlsFileOfStream(continueChainStream(chain, 25000000))))
        return state.SkipWithError("not written");
    const auto readBytes = [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() < 100000000)
            state.SkipWithError("not read");
    };
    readBytes();
    sidebyside::Pair pair;
    bool openFirst = true;
    qint64 records = 0;
    for (auto _ : state) {
        platform::XlsReader::Status status = platform::XlsReader::Status::Ok;
        const auto openAndRead = [&] {
            platform::XlsReader reader;
            status = reader.open(path);
            if (status == platform::XlsReader::Status::Ok) status = reader.selectSheet(0);
            records = reader.work().records;
        };
        double open = 0, read = 0;
        if (openFirst) {
            open = sidebyside::secondsOf(openAndRead);
            read = sidebyside::secondsOf(readBytes);
        } else {
            read = sidebyside::secondsOf(readBytes);
            open = sidebyside::secondsOf(openAndRead);
        }
        openFirst = !openFirst;
        pair.add(state, open, read);
        if (status != platform::XlsReader::Status::Ok)
            state.SkipWithError("the chained workbook was not read");
    }
    pair.report(state);
    state.counters["records"] = double(records);
}

BENCHMARK(BM_ReadContinueChainAgainstReadingIt)
    ->ArgName("after_shared_strings")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

}  // namespace

QT_BENCHMARK_MAIN();
