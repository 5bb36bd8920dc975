#include "editing/MemberListSave.h"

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

QChar firstChar(QStringView text) {
    return text.isEmpty() ? QChar() : text.front();
}

// An avatar number from 1 to 16 stays; anything else becomes "0".
void normaliseAvatar(platform::StringGrid& grid, int row, int col) {
    bool isNumber = false;
    const int number = TrimmedView(grid.cellView(col, row)).toInt(&isNumber, 10);
    if (!isNumber || number < 1 || number > 16) grid.setCell(col, row, QStringLiteral("0"));
}

// A row stored in the open transaction, to be put back if the commit fails.
struct StoredRow {
    int row;
    QString oldStatus;
    bool inserted;
};

// The cache file of the list: every row as the grid holds it after the save.
// The lines are made straight from the grid and written a batch at a time:
// neither a string per line nor the whole file is held.
void writeCacheFile(MemberListSaveResult& result, const platform::StringGrid& grid,
                    const QString& cacheFile, const std::function<void()>& step) {
    try {
        ListFileWriter file(cacheFile);
        for (int r = 0; r < grid.rowCount(); ++r) {
            AppendGridRow(file.line(), grid, r);
            file.endLine();
            if (r > 0 && step) step();
        }
        file.commit();
        result.fileWritten = true;
    } catch (const ListFileError& e) {
        result.fileError = e.message;
    }
}

// A null ownerId saves search hits: see SaveFoundMembers.
template <class R>
MemberListSaveResult saveRows(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                              const MemberKindTable<R>& kind, const QString* ownerId,
                              const QString& cacheFile, const std::function<void()>& step) {
    MemberListSaveResult result;
    editing::ColumnMap<R> columns;
    if (!columns.locate(kind.captions(params))) return result;
    result.located = true;
    const int ownerCol = columns[kind.owner];
    const int idCol = columns[kind.id];
    const int statCol = columns[kind.stat];
    // Null fields of the kind have no column: -1, and never used.
    const int orderCol = columns[kind.order];
    const int iconCol = columns[kind.icon];
    const int nameCol = columns[kind.name];
    const int pinyinCol = columns[kind.pinyin];

    // One transaction for the whole list, so a long save pays one synced
    // commit. Each row is one statement, and a statement that fails takes
    // back its own writes and nothing else, so a failed row needs no
    // savepoint of its own.
    TDBManage::ScopedTransaction transaction(db);
    std::vector<StoredRow> stored;
    stored.reserve(std::size_t(grid.rowCount()));
    // The cells are read in place: every edit goes to the grid first, and
    // the record is made from the edited row, as the cache file is later.
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (ownerId && TrimmedView(grid.cellView(ownerCol, r)) != *ownerId)
            grid.setCell(ownerCol, r, *ownerId);
        const QString oldStatus = grid.cell(statCol, r);
        const QChar digit = firstChar(oldStatus);
        if ((kind.onlyChanged || !ownerId) && !StatusIsChanged(digit)) continue;
        if (kind.order && ownerId) grid.setCell(orderCol, r, QString::number(r));
        if (kind.icon) normaliseAvatar(grid, r, iconCol);
        if (kind.name)
            grid.setCell(pinyinCol, r,
                         PinyinInitialsOfName(TrimmedView(grid.cellView(nameCol, r))));
        const QString sent = StatusChangedToSent(digit);
        R record = columns.record(grid, r);
        record.*kind.stat = sent;
        kind.fillFixed(record);
        const bool insert = (record.*kind.id).isEmpty();
        const int answer = insert ? (db.*kind.insert)(record) : (db.*kind.update)(record);
        if (answer == -1) {
            ++result.failedRows;
            // Carrying on would store each row on its own, outside any transaction.
            if (transaction.Lost()) break;
        } else {
            if (insert) grid.setCell(idCol, r, QString::number(answer));
            grid.setCell(statCol, r, sent);
            stored.push_back({r, oldStatus, insert});
        }
    }
    if (transaction.IsOpen() && !transaction.Commit()) {
        for (const StoredRow& s : stored) {
            grid.setCell(statCol, s.row, s.oldStatus);
            if (s.inserted) grid.setCell(idCol, s.row, QString());
        }
        result.failedRows += static_cast<int>(stored.size());
    }
    if (ownerId)
        writeCacheFile(result, grid, cacheFile, step);
    else
        result.fileWritten = true;
    return result;
}

MemberListSaveResult saveOfKind(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                                MemberListKind kind, const QString* ownerId,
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

}  // namespace

MemberListSaveResult SaveMemberList(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                                    MemberListKind kind, const QString& ownerId,
                                    const QString& cacheFile, const std::function<void()>& step) {
    return saveOfKind(db, params, grid, kind, &ownerId, cacheFile, step);
}

MemberListSaveResult SaveFoundMembers(TDBApp& db, const TParamL& params, platform::StringGrid& grid,
                                      MemberListKind kind) {
    return saveOfKind(db, params, grid, kind, nullptr, QString(), {});
}
