#include "exchange/ColumnMatching.h"

#include <vector>

#include "database/GridRows.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kStaff = 4;
constexpr int kLevels = 6;
// A department tree holds ten levels below its root.
constexpr int kDepartmentDepth = 10;

const QString kNone = QStringLiteral("无");

// Rows are written whole: the grid keeps a row as one text, so filling it
// column by column would rebuild every row once per column.
void copyByPosition(const platform::StringGrid& buffer, platform::StringGrid& target) {
    target.setRowCount(buffer.rowCount());
    std::vector<QStringView> cells(static_cast<size_t>(buffer.colCount()));
    for (int r = 0; r < target.rowCount(); ++r) {
        for (int c = 0; c < buffer.colCount(); ++c)
            cells[static_cast<size_t>(c)] = buffer.cellView(c, r);
        target.setRowViews(r, cells);
    }
}

// The first buffer column whose trimmed header is the wanted one; -1 when none.
int matchingColumn(const platform::StringGrid& buffer, const QString& wanted,
                   const std::function<void()>& beforeCompare) {
    for (int c = 0; c < buffer.colCount(); ++c) {
        if (beforeCompare) beforeCompare();
        if (TrimmedField(buffer.cell(c, 0)) == wanted) return c;
    }
    return -1;
}

}  // namespace

int GroupingLevelMask(int kind, int level) {
    if (kind != kStaff) return level == 0 ? 1 : 0;
    if (level >= kDepartmentDepth) return 0;
    return (1 << (kDepartmentDepth - std::max(level, 0))) - 1;
}

QStringList GroupingHeaders(int kind, const QStringList& boxTexts) {
    QStringList headers{boxTexts.value(0)};
    if (kind != kStaff) return headers;
    for (int k = 1; k < kLevels && k < boxTexts.size(); ++k)
        if (!boxTexts[k].isEmpty() && boxTexts[k] != kNone) headers.append(boxTexts[k]);
    return headers;
}

bool HeaderNamesAField(const platform::StringGrid& buffer, const platform::StringGrid& target) {
    for (int c = 0; c < target.colCount(); ++c) {
        const QString wanted = TrimmedField(target.cell(c, 0));
        if (!wanted.isEmpty() && matchingColumn(buffer, wanted, {}) >= 0) return true;
    }
    return false;
}

void MatchColumns(const platform::StringGrid& buffer, platform::StringGrid& target,
                  const std::function<void()>& step, const std::function<void()>& beforeCompare) {
    if (buffer.rowCount() <= 1) return;
    if (buffer.rowTexts(0) == target.rowTexts(0)) {
        copyByPosition(buffer, target);
        return;
    }
    // Each target column's source: a buffer column, or none ("无" or empty).
    const int cols = target.colCount();
    QStringList header = target.rowTexts(0);
    std::vector<int> from(static_cast<size_t>(cols), -1);
    std::vector<bool> none(static_cast<size_t>(cols), false);
    for (int c = 0; c < cols; ++c) {
        const QString wanted = TrimmedField(header[c]);
        none[static_cast<size_t>(c)] = wanted == kNone;
        from[static_cast<size_t>(c)] = matchingColumn(buffer, wanted, beforeCompare);
        if (from[static_cast<size_t>(c)] >= 0) header[c] = buffer.cell(from[c], 0);
        if (step) step();
    }
    target.setRowCount(buffer.rowCount());
    target.setRowTexts(0, std::move(header));
    // Cells are read in place and copied once, into the target's row.
    std::vector<QStringView> cells(static_cast<size_t>(cols));
    for (int r = 1; r < target.rowCount(); ++r) {
        for (int c = 0; c < cols; ++c) {
            const int source = from[static_cast<size_t>(c)];
            cells[static_cast<size_t>(c)] = source >= 0 ? buffer.cellView(source, r)
                                            : none[static_cast<size_t>(c)] ? QStringView(kNone)
                                                                           : QStringView();
        }
        target.setRowViews(r, cells);
    }
}
