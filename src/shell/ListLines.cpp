#include "shell/ListLines.h"

#include <algorithm>

#include "database/CommaText.h"
#include "database/GridRows.h"
#include "platform/StringGrid.h"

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

int FillListGrid(platform::StringGrid& grid, QStringList&& lines, const ListColumns& columns) {
    const platform::StringGrid::UpdateScope scope(grid);
    grid.setRowCount(std::max<qsizetype>(lines.size(), 2));
    int target = 1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = std::move(lines[i]);
        if (TrimmedField(line).isEmpty()) continue;
        QStringList fields = SplitCommaText(line);
        if (fields.size() > grid.colCount()) fields.resize(grid.colCount());
        for (QString& field : fields)
            if (field.isEmpty()) field = QStringLiteral(" ");
        if (columns.fileName >= 0 && columns.fileName < fields.size())
            fields[columns.fileName] = StripTelephoneFolder(fields[columns.fileName]);
        if (columns.key >= fields.size() || TrimmedField(fields[columns.key]).isEmpty()) continue;
        grid.setRowTexts(target++, std::move(fields));
    }
    grid.setRowCount(std::max(target, 2));
    if (target == 1) grid.clearRow(1);
    return target - 1;
}

}  // namespace shell
