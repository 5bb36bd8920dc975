#include "shell/ListLines.h"

#include <QElapsedTimer>
#include <algorithm>
#include <climits>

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

namespace {

// Puts one line into the grid at `row`; false when the line is blank or has no key.
bool putLine(platform::StringGrid& grid, int row, QStringView line, const ListColumns& columns) {
    if (TrimmedField(line).isEmpty()) return false;
    QStringList fields = SplitCommaText(line);
    if (fields.size() > grid.colCount()) fields.resize(grid.colCount());
    for (QString& field : fields)
        if (field.isEmpty()) field = QStringLiteral(" ");
    if (columns.fileName >= 0 && columns.fileName < fields.size())
        fields[columns.fileName] = StripTelephoneFolder(fields[columns.fileName]);
    if (columns.key >= fields.size() || TrimmedField(fields[columns.key]).isEmpty()) return false;
    grid.setRowTexts(row, std::move(fields));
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
