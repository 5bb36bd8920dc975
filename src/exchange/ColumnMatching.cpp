#include "exchange/ColumnMatching.h"

#include "database/GridRows.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kStaff = 4;
constexpr int kLevels = 6;
// A department tree holds ten levels below its root.
constexpr int kDepartmentDepth = 10;

const QString kNone = QStringLiteral("无");

void copyByPosition(const platform::StringGrid& buffer, platform::StringGrid& target) {
    target.setRowCount(buffer.rowCount());
    for (int c = 0; c < target.colCount(); ++c) target.setColTexts(c, buffer.colTexts(c));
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

void MatchColumns(const platform::StringGrid& buffer, platform::StringGrid& target,
                  const std::function<void()>& step, const std::function<void()>& beforeCompare) {
    if (buffer.rowCount() <= 1) return;
    if (buffer.rowTexts(0) == target.rowTexts(0)) {
        copyByPosition(buffer, target);
        return;
    }
    target.setRowCount(buffer.rowCount());
    for (int r = 1; r < target.rowCount(); ++r) target.clearRow(r);
    const QStringList noneColumn(buffer.rowCount(), kNone);
    for (int c = 0; c < target.colCount(); ++c) {
        const QString header = TrimmedField(target.cell(c, 0));
        if (header == kNone) {
            QStringList cells = noneColumn;
            cells[0] = target.cell(c, 0);
            target.setColTexts(c, cells);
        }
        if (const int from = matchingColumn(buffer, header, beforeCompare); from >= 0)
            target.setColTexts(c, buffer.colTexts(from));
        if (step) step();
    }
}
