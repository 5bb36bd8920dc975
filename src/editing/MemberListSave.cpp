#include "editing/MemberListSave.h"

#include <algorithm>
#include <vector>

#include "core/ParamL.h"
#include "core/RecordTypes.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "database/Pinyin.h"
#include "database/StatusDigit.h"
#include "editing/GridColumns.h"
#include "platform/StringGrid.h"

namespace {

// What sets one member kind apart. A null field means the kind has no such
// column: no avatar rule, no abbreviation, or (order) no renumbering.
template <class R>
struct MemberKindTable {
    const R& (*captions)(const TParamL&);
    QString R::*owner;
    QString R::*id;
    QString R::*order;
    QString R::*stat;
    QString R::*name;
    QString R::*pinyin;
    QString R::*icon;
    bool onlyChanged;
    int (TDBApp::*insert)(const R&);
    int (TDBApp::*update)(const R&);
    // Fields without a column, set on every record.
    void (*fillFixed)(R&);
};

const MemberKindTable<BUSINESSCARD> kCards{
    [](const TParamL& p) -> const BUSINESSCARD& { return p.BusinessCardLabel; },
    &BUSINESSCARD::CardGroupId,
    &BUSINESSCARD::Id,
    &BUSINESSCARD::Order,
    &BUSINESSCARD::Stat,
    &BUSINESSCARD::Name,
    &BUSINESSCARD::PinYin,
    &BUSINESSCARD::IconId,
    false,
    &TDBApp::InsertCard,
    &TDBApp::UpdateCard,
    [](BUSINESSCARD& card) { card.Ring.clear(); }};

const MemberKindTable<STAFF> kStaff{
    [](const TParamL& p) -> const STAFF& { return p.StaffCardLabel; },
    &STAFF::DepId,
    &STAFF::Id,
    &STAFF::Order,
    &STAFF::Stat,
    &STAFF::Name,
    &STAFF::PinYin,
    nullptr,
    false,
    &TDBApp::InsertStaff,
    &TDBApp::UpdateStaff,
    [](STAFF& staff) {
        staff.IconId = QStringLiteral("0");
        staff.Ring.clear();
    }};

const MemberKindTable<RESMEMBER> kLocalResources{
    [](const TParamL& p) -> const RESMEMBER& { return p.ResRecordLabel; },
    &RESMEMBER::ResourceId,
    &RESMEMBER::Id,
    nullptr,
    &RESMEMBER::Stat,
    nullptr,
    nullptr,
    nullptr,
    true,
    &TDBApp::InsertLocalResource,
    &TDBApp::UpdateLocalResource,
    [](RESMEMBER&) {}};

QChar firstChar(const QString& text) {
    return text.isEmpty() ? QChar() : text.front();
}

// One row of the grid read once: its cells are kept beside the grid and
// every edit goes to both, so the record and the cache-file line are made
// from them without reading the grid's cells again.
struct RowEdit {
    RowEdit(platform::StringGrid& g, int r) : grid(g), row(r), cells(g.rowTexts(r)) {}
    // As the grid answers: empty outside its columns, where writes go nowhere.
    QString cell(int col) const { return cells.value(col); }
    void put(int col, const QString& text) {
        grid.setCell(col, row, text);
        if (col >= 0 && col < cells.size()) cells[col] = text;
    }
    platform::StringGrid& grid;
    const int row;
    QStringList cells;
};

// An avatar number from 1 to 16 stays; anything else becomes "0".
void normaliseAvatar(RowEdit& edit, int col) {
    bool isNumber = false;
    const int number = TrimmedView(edit.cell(col)).toInt(&isNumber, 10);
    if (!isNumber || number < 1 || number > 16) edit.put(col, QStringLiteral("0"));
}

// A row stored in the open transaction, to be put back if the commit fails.
struct StoredRow {
    int row;
    QString oldStatus;
    bool inserted;
};

// The cache file of the list: every row as the grid holds it after the save.
// Rows read for the save bring their line along; the others are read now.
void writeCacheFile(MemberListSaveResult& result, const platform::StringGrid& grid,
                    std::vector<QString>& rowLines, const QString& cacheFile,
                    const std::function<void()>& step) {
    QStringList lines;
    lines.reserve(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r) {
        QString& line = rowLines[std::size_t(r)];
        lines.append(line.isNull() ? JoinCommaText(grid.rowTexts(r)) : std::move(line));
        if (r > 0 && step) step();
    }
    try {
        SaveListFile(cacheFile, lines);
        result.fileWritten = true;
    } catch (const ListFileError& e) {
        result.fileError = e.message;
    }
}

template <class R>
MemberListSaveResult saveRows(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                              const MemberKindTable<R>& kind, const QString& ownerId,
                              const QString& cacheFile, const std::function<void()>& step) {
    MemberListSaveResult result;
    editing::ColumnMap<R> columns;
    if (!columns.locate(kind.captions(params))) return result;
    result.located = true;
    const int ownerCol = columns[kind.owner];
    const int idCol = columns[kind.id];
    const int statCol = columns[kind.stat];

    // One transaction for the whole list, so a long save pays one synced
    // commit. Each row is one statement, and a statement that fails takes
    // back its own writes and nothing else, so a failed row needs no
    // savepoint of its own.
    TDBManage::ScopedTransaction transaction(db);
    std::vector<StoredRow> stored;
    stored.reserve(std::size_t(grid.rowCount()));
    std::vector<QString> rowLines(std::size_t(std::max(grid.rowCount(), 0)));
    for (int r = 1; r < grid.rowCount(); ++r) {
        RowEdit edit(grid, r);
        if (TrimmedView(edit.cell(ownerCol)) != ownerId) edit.put(ownerCol, ownerId);
        const QString oldStatus = edit.cell(statCol);
        const QChar digit = firstChar(oldStatus);
        if (kind.onlyChanged && !StatusIsChanged(digit)) {
            rowLines[std::size_t(r)] = JoinCommaText(edit.cells);
            continue;
        }
        if (kind.order) edit.put(columns[kind.order], QString::number(r));
        if (kind.icon) normaliseAvatar(edit, columns[kind.icon]);
        if (kind.name)
            edit.put(columns[kind.pinyin],
                     PinyinInitialsOfName(TrimmedField(edit.cell(columns[kind.name]))));
        const QString sent = StatusChangedToSent(digit);
        R record = columns.record(edit.cells);
        record.*kind.stat = sent;
        kind.fillFixed(record);
        const bool insert = (record.*kind.id).isEmpty();
        const int answer = insert ? (db.*kind.insert)(record) : (db.*kind.update)(record);
        if (answer == -1) {
            ++result.failedRows;
        } else {
            if (insert) edit.put(idCol, QString::number(answer));
            edit.put(statCol, sent);
            stored.push_back({r, oldStatus, insert});
        }
        rowLines[std::size_t(r)] = JoinCommaText(edit.cells);
    }
    if (transaction.IsOpen() && !transaction.Commit()) {
        for (const StoredRow& s : stored) {
            grid.setCell(statCol, s.row, s.oldStatus);
            if (s.inserted) grid.setCell(idCol, s.row, QString());
            rowLines[std::size_t(s.row)] = QString();
        }
        result.failedRows += static_cast<int>(stored.size());
    }
    writeCacheFile(result, grid, rowLines, cacheFile, step);
    return result;
}

}  // namespace

MemberListSaveResult SaveMemberList(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                                    MemberListKind kind, const QString& ownerId,
                                    const QString& cacheFile, const std::function<void()>& step) {
    switch (kind) {
        case MemberListKind::Cards:
            return saveRows(db, params, grid, kCards, ownerId, cacheFile, step);
        case MemberListKind::Staff:
            return saveRows(db, params, grid, kStaff, ownerId, cacheFile, step);
        case MemberListKind::LocalResources:
            return saveRows(db, params, grid, kLocalResources, ownerId, cacheFile, step);
    }
    return {};
}
