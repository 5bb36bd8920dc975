#include "exchange/ImportKinds.h"

#include <functional>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/GridRows.h"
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

void mapColumn(platform::StringGrid& grid, int col,
               const std::function<void(QString& cell, int row)>& change) {
    if (col < 0) return;
    QStringList cells = grid.colTexts(col);
    for (int r = 1; r < cells.size(); ++r) change(cells[r], r);
    grid.setColTexts(col, cells);
}

void fillIfBlank(platform::StringGrid& grid, int col, const QString& text) {
    mapColumn(grid, col, [&text](QString& cell, int) {
        if (TrimmedField(cell).isEmpty()) cell = text;
    });
}

void giveAreaCodePrefix(QString& cell, int) {
    const QString t = TrimmedField(cell);
    if (t.isEmpty() || t == u"0")
        cell.clear();
    else if (!t.startsWith(u'0'))
        cell = u'0' + t;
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

void ApplyImportDefaults(platform::StringGrid& target, const ImportKindColumns& kind,
                         const QString& groupId) {
    fillIfBlank(target, kind.icon, QStringLiteral("0"));
    fillIfBlank(target, kind.name, QStringLiteral("未命名"));
    mapColumn(target, kind.areaCode, giveAreaCodePrefix);
    mapColumn(target, kind.group, [&groupId](QString& cell, int) { cell = groupId; });
    mapColumn(target, kind.id, [](QString& cell, int) { cell.clear(); });
    mapColumn(target, kind.order, [](QString& cell, int r) { cell = QString::number(r - 1); });
    mapColumn(target, kind.status, [](QString& cell, int) { cell = QStringLiteral("E"); });
}
