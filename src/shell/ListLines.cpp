#include "shell/ListLines.h"

#include <QElapsedTimer>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "database/CommaText.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/WorkAside.h"

namespace shell {

namespace {

// The telephone's two recording folders, the same the recording fetch maps.
const QString kTelephoneFolders[] = {QStringLiteral("/mnt/mmc/record/"),
                                     QStringLiteral("/data/local/record/")};

}  // namespace

QString StripTelephoneFolder(const QString& fileName) {
    for (const QString& folder : kTelephoneFolders)
        if (fileName.startsWith(folder)) return fileName.mid(folder.size());
    return fileName;
}

QStringView StripTelephoneFolder(QStringView fileName) {
    for (const QString& folder : kTelephoneFolders)
        if (fileName.startsWith(folder)) return fileName.sliced(folder.size());
    return fileName;
}

namespace {

// Puts one line into the grid at `row`; false when the line is blank or has no key.
// The fields are split into one reused text and copied once into the row's own.
bool putLine(platform::StringGrid& grid, int row, QStringView line, const ListColumns& columns) {
    if (TrimmedView(line).isEmpty()) return false;
    thread_local QString split;
    thread_local std::vector<std::uint32_t> splitEnds;
    split.resize(0);
    splitEnds.clear();
    SplitCommaText(line, split, splitEnds, grid.colCount());
    const int count = int(splitEnds.size());
    if (columns.key >= count) return false;
    // The row's text is taken at its exact length, as the grid itself would.
    const auto eachField = [&](auto&& use) {
        std::uint32_t start = 0;
        for (int c = 0; c < count; ++c) {
            QStringView field = QStringView(split).sliced(start, splitEnds[std::size_t(c)] - start);
            start = splitEnds[std::size_t(c)];
            if (field.isEmpty())
                field = u" ";
            else if (c == columns.fileName)
                field = StripTelephoneFolder(field);
            use(c, field);
        }
    };
    qsizetype length = 0;
    eachField([&](int, QStringView field) { length += field.size(); });
    QString text(length, Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    std::uint32_t ends[64];
    std::vector<std::uint32_t> moreEnds;
    std::uint32_t* end = ends;
    if (count > 64) {
        moreEnds.resize(std::size_t(count));
        end = moreEnds.data();
    }
    QStringView key;
    eachField([&](int c, QStringView field) {
        QChar* const at = out;
        out = std::copy_n(field.data(), field.size(), out);
        end[c] = std::uint32_t(out - begin);
        if (c == columns.key) key = QStringView(at, out);
    });
    if (TrimmedView(key).isEmpty()) return false;
    grid.setRowText(row, std::move(text), std::span<const std::uint32_t>(end, std::size_t(count)));
    return true;
}

// Drops the rows beyond the last one put in; the grid keeps one data row.
int finishFill(platform::StringGrid& grid, int target) {
    grid.setRowCount(std::max(target, 2));
    if (target == 1) grid.clearRow(1);
    return target - 1;
}

}  // namespace

int FillListGrid(platform::StringGrid& grid, QStringList&& lines, const ListColumns& columns) {
    const platform::StringGrid::UpdateScope scope(grid);
    grid.setRowCount(std::max<qsizetype>(lines.size(), 2));
    int target = 1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = std::move(lines[i]);
        if (putLine(grid, target, line, columns)) ++target;
    }
    return finishFill(grid, target);
}

int FillListGridFromFile(platform::StringGrid& grid, const QString& path,
                         const ListColumns& columns, const FillSteps& betweenSteps, qint64 stepMs) {
    const qsizetype lines = CountListFileLines(path);
    ListFileReader reader(path);
    QString line;
    if (lines < 2 || !reader.next(line)) return 0;  // the header line is not a row
    {
        // The previous rows go before the new ones are read; the header stays.
        const platform::StringGrid::UpdateScope scope(grid);
        grid.setRowCount(1);
    }
    const int rows = int(std::min<qsizetype>(lines, INT_MAX));
    const int rowLines = rows - 1;
    const auto makeRoom = [rows, cols = grid.colCount(), height = grid.defaultRowHeight()] {
        return platform::StringGrid::MakeRowRoom(rows, cols, height);
    };
    // Clearing the memory of a long list's rows takes a good part of a
    // second: it is done off the window thread, which turns meanwhile.
    platform::StringGrid::RowRoom room =
        betweenSteps && rows >= kRowsMadeAside
            ? platform::RunAside(makeRoom, stepMs, [&] { betweenSteps(0, rowLines); })
            : makeRoom();
    {
        const platform::StringGrid::UpdateScope scope(grid);
        grid.setRowCount(rows, std::move(room));
    }
    QElapsedTimer sinceStep;
    sinceStep.start();
    int target = 1;
    int read = 0;
    for (bool more = true; more;) {
        {
            const platform::StringGrid::CellUpdateScope cells(grid);
            while ((more = target < grid.rowCount() && reader.next(line))) {
                if (putLine(grid, target, line, columns)) ++target;
                // The clock is read once in a while: a line takes about a microsecond.
                if (betweenSteps && ++read % 256 == 0 && sinceStep.elapsed() >= stepMs) break;
            }
        }
        if (more) {
            betweenSteps(read, rowLines);
            sinceStep.restart();
        }
    }
    return finishFill(grid, target);
}

}  // namespace shell
