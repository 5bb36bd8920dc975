/*
 * Stores an import's target table: the group names in its grouping columns become group ids, found
 * or created, and every row is stored under its deepest group. SetKind prepares a TDataManage for
 * one of three kinds. It clears the previous kind's caches and builds the caption headers, the
 * name and level positions, the new-group line and the row layout the other methods rely on; the
 * row savers answer -1 until SetKind has run for one of the three kinds. Group ids are cached by
 * key in known_, and each group's next order in nextOrder_. StoreImportRows runs groupColumn over
 * the grouping columns and then QueueRow over the rows, all inside one transaction.
 */
#include "exchange/DataManage.h"

#include <algorithm>
#include <vector>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/GridRows.h"
#include "database/RowSavers.h"
#include "database/SharedServices.h"
#include "platform/StringGrid.h"

namespace {

constexpr int kCards = 2;
constexpr int kStaff = 4;
constexpr int kLocalResources = 6;
// The group id a root target carries. Only there do rows without a first-level group go into
// kUnnamedGroup.
constexpr int kRootId = 65535;

// A grouping cell reading this, or an empty one, leaves the row in the group the earlier columns
// gave it.
const QString kNone = QStringLiteral("无");
// Rows imported at a root without a group of their own go here.
const QString kUnnamedGroup = QStringLiteral("未命名");

}  // namespace

TDataManage::TDataManage(TParamL* param, TDBApp* db) : Param(param), db_(db ? db : DBApp) {}

TDataManage::~TDataManage() = default;

void TDataManage::SetKind(int kind) {
    Kind = kind;
    // Cached ids, orders and layouts belong to the previous kind's tables. The batch object is
    // dropped with them, so a later QueueRow starts a new one.
    known_.clear();
    nextOrder_.clear();
    cardLayout_.reset();
    staffLayout_.reset();
    localLayout_.reset();
    inserts_.reset();
    // Without Param only the caches are cleared; the headers and columns keep their previous
    // values.
    if (!Param) return;
    QString name, level;
    switch (kind) {
        case kCards:
            GroupHeader = CaptionHeader(Param->CardGroupLabel);
            RowHeader = CaptionHeader(Param->BusinessCardLabel);
            name = Param->CardGroupLabel.CardGroupName;
            level = Param->CardGroupLabel.Level;
            // Comma text laid out like GroupHeader. findOrAdd splits it and writes the name and
            // level at NameColumn and LevelColumn.
            NewGroupLine = QStringLiteral("分组0,,0,0,C");
            break;
        case kStaff:
            GroupHeader = CaptionHeader(Param->DepartmentLabel);
            RowHeader = CaptionHeader(Param->StaffCardLabel);
            name = Param->DepartmentLabel.DepName;
            level = Param->DepartmentLabel.Level;
            NewGroupLine = QStringLiteral("部门0,,,,,,,,,0,,0,0,C");
            break;
        case kLocalResources:
            GroupHeader = CaptionHeader(Param->ResGroupLabel);
            RowHeader = CaptionHeader(Param->ResRecordLabel);
            name = Param->ResGroupLabel.ResourceName;
            level = Param->ResGroupLabel.Level;
            NewGroupLine = QStringLiteral("类别0,,0,0,C");
            break;
        // An unknown kind gets no layout, so the row savers answer -1 for it.
        default:
            return;
    }
    // findOrAdd does nothing and answers -1 while either position is negative.
    NameColumn = IndexOfLabel(GroupHeader, name);
    LevelColumn = IndexOfLabel(GroupHeader, level);
    if (kind == kCards) cardLayout_.emplace(RowHeader);
    if (kind == kStaff) staffLayout_.emplace(RowHeader);
    if (kind == kLocalResources) localLayout_.emplace(RowHeader);
}

// Departments are told apart by parent and level as well; card groups and categories by name
// alone. Any other kind answers -1.
int TDataManage::lookUp(const QString& name, int parentId, int level) {
    switch (Kind) {
        case kCards:
            return db_->GetGroupIdByName(name);
        case kStaff:
            return db_->GetDepartmentId(name, QString::number(parentId), QString::number(level));
        case kLocalResources:
            return db_->GetResourceGroupIdByName(name);
    }
    return -1;
}

// Card groups and categories have no parent: their level places them.
int TDataManage::lookUpAtLevel(const QString& name, int level) {
    // Staff and other kinds answer -1 here. The name goes through SqlText, and a result without a
    // row, or with an id that does not parse, gives -1.
    const bool cards = Kind == kCards;
    if (!cards && Kind != kLocalResources) return -1;
    const QString sql = QStringLiteral("SELECT %1_Id FROM %2 WHERE %1_Name=%3 AND %1_Level=%4")
                            .arg(cards ? u"Grp" : u"RGrp", cards ? u"GrpCard" : u"GrpResource",
                                 TDBManage::SqlText(name), QString::number(level));
    const DbResult result = db_->Query(sql);
    int id = -1;
    if (!result.hasRows() || !TDBManage::ParseId(result.text(1, 0), id)) return -1;
    return id;
}

int TDataManage::findOrAdd(const QString& key, const QString& name, int parentId, int level,
                           bool atLevel) {
    if (!db_ || NameColumn < 0 || LevelColumn < 0) return -1;
    if (const auto it = known_.constFind(key); it != known_.constEnd()) return *it;
    // atLevel is set only for the unnamed group, and departments always go by parent.
    int id = atLevel && Kind != kStaff ? lookUpAtLevel(name, level) : lookUp(name, parentId, level);
    // When nothing is found, a group row is made from NewGroupLine and saved by the kind's saver,
    // which answers the new id or -1.
    if (id == -1) {
        QStringList fields = SplitCommaText(NewGroupLine);
        fields[NameColumn] = name;
        fields[LevelColumn] = QString::number(level);
        if (Kind == kCards) id = SaveGroupRow(db_, GroupHeader, fields);
        if (Kind == kStaff)
            id = SaveDepartmentRow(db_, GroupHeader, fields, QString::number(parentId));
        if (Kind == kLocalResources) id = SaveResourceGroupRow(db_, GroupHeader, fields);
    }
    // Failures are not remembered, so the next call with that key tries again.
    if (id != -1) known_.insert(key, id);
    return id;
}

// The staff key joins name, parent and level with a unit separator. A department of one name under
// parent 7 at level 2 and one under parent 8 therefore get separate entries.
int TDataManage::FindOrAddGroup(const QString& name, int parentId, int level) {
    // Card groups and categories are found by name wherever they stand.
    const QString key =
        Kind == kStaff ? QStringLiteral("%1\x1f%2\x1f%3").arg(name).arg(parentId).arg(level) : name;
    return findOrAdd(key, name, parentId, level, false);
}

int TDataManage::FindOrAddUnnamedGroup(int parentId, int level) {
    // The leading \x1e keeps these keys apart from name keys, so a group really named 未命名 and the
    // unnamed group of a level never share a cache entry. atLevel makes card groups and categories
    // be looked up by name and level, not by name alone.
    const QString key = QStringLiteral("\x1e%1\x1f%2").arg(parentId).arg(level);
    return findOrAdd(key, kUnnamedGroup, parentId, level, true);
}

template <class Store>
int TDataManage::withRecord(QStringList& fields, int groupId, Store store) {
    const QString group = QString::number(groupId);
    switch (Kind) {
        case kCards:
            if (!cardLayout_) return -1;
            // The order is written into fields before the record is built from them, so the record
            // carries it.
            giveNextOrder(fields, cardLayout_->of(&BUSINESSCARD::Order), groupId);
            return store(PrepareCardRow(*cardLayout_, fields, group), &BUSINESSCARD::Id,
                         &TDBApp::InsertCard, &TDBApp::UpdateCard);
        case kStaff:
            if (!staffLayout_) return -1;
            giveNextOrder(fields, staffLayout_->of(&STAFF::Order), groupId);
            return store(PrepareStaffRow(*staffLayout_, fields, group), &STAFF::Id,
                         &TDBApp::InsertStaff, &TDBApp::UpdateStaff);
        case kLocalResources:
            if (!localLayout_) return -1;
            giveNextOrder(fields, localLayout_->of(&RESMEMBER::Order), groupId);
            return store(PrepareLocalResourceRow(*localLayout_, fields, group), &RESMEMBER::Id,
                         &TDBApp::InsertLocalResource, &TDBApp::UpdateLocalResource);
    }
    return -1;
}

int TDataManage::SaveRow(QStringList& fields, int groupId) {
    return withRecord(fields, groupId,
                      [this](const auto& record, auto id, auto insert, auto update) {
                          return StoreRow(db_, record, id, insert, update);
                      });
}

bool TDataManage::QueueRow(QStringList& fields, int groupId) {
    if (!db_) return false;
    // The batcher is made on the first queued row and is kept until SetKind or destruction.
    if (!inserts_) inserts_ = std::make_unique<RowInserts>(*db_);
    return withRecord(fields, groupId, [this](const auto& record, auto id, auto, auto update) {
               // No record means the row could not be prepared, so the row fails.
               if (!record) return -1;
               // A record with no id is new: it joins the batch, and 0 stands for success.
               if (((*record).*id).isEmpty()) return inserts_->Add(*record) ? 0 : -1;
               // A stored row is updated after the new rows before it are in.
               return inserts_->Flush() ? (db_->*update)(*record) : -1;
           }) != -1;
}

bool TDataManage::FlushRows() {
    // True when nothing was ever queued.
    return !inserts_ || inserts_->Flush();
}

// Imported rows follow the group's last row, in the order of the file.
void TDataManage::giveNextOrder(QStringList& fields, int orderField, int groupId) {
    // Skipped when the layout has no order column (negative) or the row is too short to hold it.
    if (orderField < 0 || orderField >= fields.size() || !db_) return;
    auto next = nextOrder_.find(groupId);
    // Only a group's first row queries the database. With a MAX of 7, the rows get 8, 9, 10 in
    // file order; a group without rows (MAX null) starts at 0.
    if (next == nextOrder_.end()) {
        static const char* const kOrderQueries[] = {
            "SELECT MAX(BC_Order) FROM BusinessCard WHERE Grp_Id = %1",
            "SELECT MAX(SC_Order) FROM Staff WHERE Dep_Id = %1",
            "SELECT MAX(LR_Order) FROM LocalResource WHERE RGrp_Id = %1"};
        // Only cards and staff are told apart here; any other kind reads the local-information
        // table.
        const int query = Kind == kCards ? 0 : Kind == kStaff ? 1 : 2;
        const DbResult last = db_->Query(QString::fromLatin1(kOrderQueries[query]).arg(groupId));
        int order = -1;
        if (last.hasRows() && !last.isNullValue(1, 0)) order = last.text(1, 0).toInt();
        next = nextOrder_.insert(groupId, order + 1);
    }
    fields[orderField] = QString::number((*next)++);
}

namespace {

// Where each row stands while the grouping columns are walked: the id of its
// group so far and the level its next new group gets.
struct RowPath {
    // The row's group so far: the target's at first, then the last group a grouping column gave
    // it.
    int group;
    // The level the next group made for this row gets: the target's own level for the first group,
    // one more for each group below it.
    int nextLevel;
};

// Fills one grouping column with ids; false when a group can be neither
// found nor created.
bool groupColumn(TDataManage& manage, platform::StringGrid& table, int col, bool first, bool atRoot,
                 std::vector<RowPath>& paths, int& unnamedRows) {
    // Row 0 is the header. Each cell of the column is replaced by a group id, so later columns and
    // the row store read ids.
    for (int r = 1; r < table.rowCount(); ++r) {
        RowPath& path = paths[static_cast<size_t>(r)];
        const QString name = TrimmedField(table.cell(col, r));
        const bool keepsGroup = name.isEmpty() || name == kNone;
        // A blank cell sends the row to the unnamed group only in the first grouping column at a
        // root. Elsewhere the row keeps the group it has so far, and its nextLevel does not
        // advance.
        const bool unnamed = keepsGroup && first && atRoot;
        if (keepsGroup && !unnamed) {
            table.setCell(col, r, QString::number(path.group));
            continue;
        }
        // The row is counted before the lookup; if the lookup fails, the whole import fails and
        // the count is not reported.
        if (unnamed) ++unnamedRows;
        const int id = unnamed ? manage.FindOrAddUnnamedGroup(path.group, path.nextLevel)
                               : manage.FindOrAddGroup(name, path.group, path.nextLevel);
        if (id == -1) return false;
        // The next column's group is made under this one, one level deeper.
        path = {id, path.nextLevel + 1};
        table.setCell(col, r, QString::number(id));
    }
    return true;
}

// The row's cells into `fields`, each written over the text the previous row
// left there: once the saved record has let go of them, they take the next
// row's cells without a new allocation per cell.
void readRowInto(const platform::StringGrid& table, int row, QStringList& fields) {
    fields.resize(table.colCount());
    for (int c = 0; c < table.colCount(); ++c) {
        const QStringView cell = table.cellView(c, row);
        QString& field = fields[c];
        field.resize(cell.size());
        if (!cell.isEmpty()) std::copy_n(cell.data(), cell.size(), field.data());
    }
}

bool storeRows(TDataManage& manage, platform::StringGrid& table, const ImportTarget& target,
               const std::function<void()>& step, int& unnamedRows) {
    int targetId = 0;
    // A target id that does not parse fails before any group or row is touched.
    if (!TDBManage::ParseId(target.groupId, targetId)) return false;
    // One path per row, with row 0's left unused; every row starts at the target group.
    std::vector<RowPath> paths(static_cast<size_t>(table.rowCount()), {targetId, target.level});
    for (int c = target.firstGroupCol; c < table.colCount(); ++c) {
        const bool first = c == target.firstGroupCol;
        // A failing column ends the import, and the caller's transaction drops whatever was made.
        if (!groupColumn(manage, table, c, first, targetId == kRootId, paths, unnamedRows))
            return false;
        if (step) step();
    }
    QStringList fields;
    for (int r = 1; r < table.rowCount(); ++r) {
        readRowInto(table, r, fields);
        // Each row goes under the deepest group its grouping columns reached.
        if (!manage.QueueRow(fields, paths[static_cast<size_t>(r)].group)) return false;
        if (step) step();
    }
    // Rows still in the batch are stored here, and a failure here fails the import.
    return manage.FlushRows();
}

}  // namespace

bool StoreImportRows(TDataManage& manage, platform::StringGrid& table, const ImportTarget& target,
                     const std::function<void()>& step, int* unnamedRows) {
    int unnamed = 0;
    // Zeroed first, so that a failed import reports no unnamed rows.
    if (unnamedRows) *unnamedRows = 0;
    TDBApp* db = manage.Database();
    if (!db) return false;
    // Anything short of a commit (a failed row, an exception) takes it all back.
    TDBManage::ScopedTransaction transaction(*db);
    if (!transaction.IsOpen()) return false;
    bool stored = false;
    try {
        stored = storeRows(manage, table, target, step, unnamed);
    } catch (...) {
        stored = false;
    }
    if (!stored || !transaction.Commit()) return false;
    // The count is given only after the commit has succeeded.
    if (unnamedRows) *unnamedRows = unnamed;
    return true;
}
