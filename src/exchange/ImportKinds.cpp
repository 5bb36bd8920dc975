#include "exchange/ImportKinds.h"

#include <vector>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/GridRows.h"
#include "platform/AnsiText.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kCards = 2;
constexpr int kStaff = 4;
constexpr int kLocalResources = 6;

// The captions looked up, in the order the positions are filled.
struct KeyCaptions {
    const QString* icon;
    const QString* name;
    const QString* group;
    const QString* id;
    const QString* areaCode;
    const QString* order;
    const QString* status;
};

bool locate(const QStringList& header, const QString* caption, int& column) {
    if (!caption) return true;
    column = IndexOfLabel(header, *caption);
    return column >= 0;
}

bool locateKeys(const KeyCaptions& k, ImportKindColumns& out) {
    return locate(out.header, k.icon, out.icon) && locate(out.header, k.name, out.name) &&
           locate(out.header, k.group, out.group) && locate(out.header, k.id, out.id) &&
           locate(out.header, k.areaCode, out.areaCode) && locate(out.header, k.order, out.order) &&
           locate(out.header, k.status, out.status);
}

void fillIfBlank(QStringView* cell, QStringView text) {
    if (cell && TrimmedView(*cell).isEmpty()) *cell = text;
}

// `prefixed` holds the new text when the code needs its leading 0.
void giveAreaCodePrefix(QStringView* cell, QString& prefixed) {
    if (!cell) return;
    const QStringView t = TrimmedView(*cell);
    if (t.isEmpty() || t == u"0") {
        *cell = QStringView();
    } else if (!t.startsWith(u'0')) {
        prefixed = u'0' + t.toString();
        *cell = prefixed;
    }
}

}  // namespace

bool ImportKindColumnsOf(int kind, const TParamL& param, ImportKindColumns& out) {
    out = ImportKindColumns();
    KeyCaptions keys{};
    // The header is the caption sequence split as comma text, so a caption
    // that splits differently is not found again, as in the list files.
    if (kind == kCards) {
        const BUSINESSCARD& c = param.BusinessCardLabel;
        out.columns = 24;
        out.header = SplitCommaText(CaptionHeader(c));
        keys = {&c.IconId, &c.Name, &c.CardGroupId, &c.Id, &c.PhoneAreaCode, &c.Order, &c.Stat};
    } else if (kind == kStaff) {
        const STAFF& c = param.StaffCardLabel;
        out.columns = 21;
        out.header = SplitCommaText(CaptionHeader(c));
        keys = {nullptr, &c.Name, &c.DepId, &c.Id, nullptr, &c.Order, &c.Stat};
    } else if (kind == kLocalResources) {
        const RESMEMBER& c = param.ResRecordLabel;
        out.columns = 13;
        out.header = SplitCommaText(CaptionHeader(c));
        keys = {nullptr, &c.Title, &c.ResourceId, &c.Id, nullptr, &c.Order, &c.Stat};
    } else {
        return false;
    }
    return locateKeys(keys, out);
}

void PrepareTargetTable(platform::StringGrid& target, const ImportKindColumns& kind) {
    target.setColCount(kind.columns);
    target.setRowCount(2);
    target.setRowTexts(0, kind.header);
    target.clearRow(1);
}

// Row by row: the grid keeps a row as one text, so changing it column by
// column would rebuild every row once per column. The cells are read in
// place and the row is made once from them.
void ApplyImportDefaults(platform::StringGrid& target, const ImportKindColumns& kind,
                         const QString& groupId) {
    const QString icon = QStringLiteral("0");
    const QString name = QStringLiteral("未命名");
    const QString status = QStringLiteral("E");
    std::vector<QStringView> cells(static_cast<size_t>(target.colCount()));
    QString prefixed;
    QString order;
    for (int r = 1; r < target.rowCount(); ++r) {
        for (int c = 0; c < target.colCount(); ++c)
            cells[static_cast<size_t>(c)] = target.cellView(c, r);
        const auto at = [&cells](int col) {
            return col >= 0 && col < qsizetype(cells.size()) ? &cells[static_cast<size_t>(col)]
                                                             : nullptr;
        };
        fillIfBlank(at(kind.icon), icon);
        fillIfBlank(at(kind.name), name);
        giveAreaCodePrefix(at(kind.areaCode), prefixed);
        if (QStringView* cell = at(kind.group)) *cell = groupId;
        if (QStringView* cell = at(kind.id)) *cell = QStringView();
        if (QStringView* cell = at(kind.order)) *cell = order = QString::number(r - 1);
        if (QStringView* cell = at(kind.status)) *cell = status;
        target.setRowViews(r, cells);
    }
}

namespace {

// The data row's cells, which the grid keeps one after another in one text:
// most rows are checked in one pass over that text.
QStringView rowCells(const platform::StringGrid& grid, int row) {
    const QStringView first = grid.cellView(0, row);
    const QStringView last = grid.cellView(grid.colCount() - 1, row);
    if (!first.data() || !last.data()) return {};
    return QStringView(first.data(), last.data() + last.size());
}

template <typename PerCell>
void forEachLackingCell(const platform::StringGrid& grid, PerCell&& perCell) {
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (platform::ansiHolds(rowCells(grid, r))) continue;
        for (int c = 0; c < grid.colCount(); ++c)
            if (!platform::ansiHolds(grid.cellView(c, r))) perCell(c, r);
    }
}

}  // namespace

LackingCells FindLackingCells(const platform::StringGrid& target, int shown) {
    LackingCells found;
    forEachLackingCell(target, [&](int col, int row) {
        ++found.count;
        if (qsizetype(found.first.size()) >= shown) return;
        const QStringView cell = target.cellView(col, row);
        found.first.push_back({row, cell.toString(), platform::charactersAnsiLacks(cell)});
    });
    return found;
}

void ReplaceLackingCharacters(platform::StringGrid& target) {
    forEachLackingCell(target, [&](int col, int row) {
        target.setCell(col, row, platform::fromAnsi(platform::toAnsi(target.cell(col, row))));
    });
}
