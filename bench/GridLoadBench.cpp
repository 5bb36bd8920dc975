// The card list of the main window, through the real list loader: a group's
// cache file of N cards shown until the list has painted, the previous list
// freed first, against reading and splitting the same file's lines; the peak
// memory of that load against the file's size, measured in a child process of
// its own per size; and hiding every other row of the shown list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "BenchWorkspace.h"
#include "SideBySide.h"
#include "database/CommaText.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"

namespace {

const QString kGroup = QStringLiteral("7");
const QString kCacheName = QStringLiteral("Grp7.tmp");

// A card cache file as the cache writer makes it: header, then quoted text
// fields, group id, id, order and the status last.
void writeCardFile(const QString& path, int rows) {
    QStringList lines;
    lines.reserve(rows + 1);
    QStringList header;
    for (int c = 0; c < 23; ++c) header << QString("字段%1").arg(c);
    lines << header.join(',');
    for (int r = 0; r < rows; ++r) {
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
    SaveListFile(path, lines);
}

// One file per size, written once by the parent process.
QString cardFile(int rows) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto& path = files[rows];
    if (path.isEmpty()) {
        path = dir.filePath(QString("cards%1.tmp").arg(rows));
        writeCardFile(path, rows);
    }
    return path;
}

// The main window with the card file as its group's cache.
struct CardWindow {
    BenchWorkspace workspace{{}};
    explicit CardWindow(const QString& file) {
        const QString cache = workspace.window->CacheDir + kCacheName;
        QFile::remove(cache);
        QFile::copy(file, cache);
    }
    TfrmMain& window() { return *workspace.window; }
    platform::StringGrid& list() { return *window().sgList->grid(); }
    // The loader the tree's selection calls, until the list has painted.
    void showCards() {
        window().ShowCardList(kGroup);
        window().sgList->viewport()->repaint();
    }
};

void BM_ShowCardList(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString file = cardFile(rows);
    CardWindow cards(file);
    cards.showCards();  // each load replaces a shown list as large
    sidebyside::Pair pair;
    for (auto _ : state) {
        const double program = sidebyside::secondsOf([&] { cards.showCards(); });
        const double baseline = sidebyside::secondsOf([&] {
            const QStringList lines = LoadListFile(file);
            for (const QString& line : lines) benchmark::DoNotOptimize(SplitCommaText(line));
        });
        pair.add(state, program, baseline);
    }
    if (cards.list().rowCount() != rows + 1) state.SkipWithError("not every card was shown");
    pair.report(state);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ShowCardList)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- peak memory, in a child process per size

// In the child: the window with an empty list, then two loads of the file;
// prints the file's size, the size held before, and each load's peak and
// what stays held after it, all in kB.
int peakChild(const QString& file) {
    CardWindow cards(file);
    cards.window().sgList->viewport()->repaint();
    const long before = StatusKiB("VmRSS:");
    QStringList out{QString::number(QFileInfo(file).size() / 1024), QString::number(before)};
    for (int load = 0; load < 2; ++load) {
        ResetPeakMemory();
        cards.showCards();
        out << QString::number(StatusKiB("VmHWM:")) << QString::number(StatusKiB("VmRSS:"));
    }
    printf("%s\n", qPrintable(out.join(' ')));
    return cards.list().rowCount() > 1 ? 0 : 1;
}

void BM_PeakMemoryOfShowCardList(benchmark::State& state) {
    const QString file = cardFile(int(state.range(0)));
    QList<long long> kb;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--peak-child", file});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        kb.clear();
        for (const QByteArray& v : child.readAllStandardOutput().trimmed().split(' '))
            kb << v.toLongLong();
    }
    if (kb.size() != 6) return state.SkipWithError("the measuring process printed no figures");
    const double fileMb = double(kb[0]) / 1024, beforeMb = double(kb[1]) / 1024;
    const double firstPeak = double(kb[2]) / 1024 - beforeMb;
    const double reloadPeak = double(kb[4]) / 1024 - beforeMb;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = firstPeak;
    state.counters["reload_peak_MB"] = reloadPeak;
    state.counters["held_MB"] = double(kb[5]) / 1024 - beforeMb;
    state.counters["peak_to_file"] = std::max(firstPeak, reloadPeak) / fileMb;
}
BENCHMARK(BM_PeakMemoryOfShowCardList)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- hiding rows of the shown list

// Hides every other card of the shown list and paints; the same rows are shown
// again between iterations. Arg 1: all in one update, as a caller changing many
// rows does; arg 0: one row at a time, each a change the view follows.
void BM_HideEveryOtherRow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const bool oneUpdate = state.range(1) != 0;
    CardWindow cards(cardFile(rows));
    cards.showCards();
    platform::StringGrid& list = cards.list();
    const auto setEveryOther = [&](int height) {
        for (int r = 1; r < list.rowCount(); r += 2) list.setRowHeight(r, height);
    };
    for (auto _ : state) {
        if (oneUpdate) {
            const platform::StringGrid::UpdateScope scope(list);
            setEveryOther(0);
        } else {
            setEveryOther(0);
        }
        cards.window().sgList->viewport()->repaint();
        state.PauseTiming();
        if (!cards.window().sgList->isRowHidden(0)) state.SkipWithError("the rows did not hide");
        setEveryOther(list.defaultRowHeight());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (rows / 2));
}
BENCHMARK(BM_HideEveryOtherRow)
    ->ArgsProduct({{25000, 50000, 100000}, {0, 1}})
    ->ArgNames({"rows", "one_update"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--peak-child") == 0)
        return peakChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
