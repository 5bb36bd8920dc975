#pragma once
// The storing step of an import: the kind-dependent parts (caption headers of
// the row and group records, the line a new group is made from, the lookups
// and row savers of the kind) and the step itself, which turns the grouping
// columns of the target table into groups and stores every row.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "database/RowSavers.h"

class RowInserts;
class TDBApp;
class TParamL;

namespace platform {
class StringGrid;
}

class TDataManage {
public:
    // The database is the current one unless a test gives another.
    explicit TDataManage(TParamL* param, TDBApp* db = nullptr);
    ~TDataManage();

    // Builds the headers, columns and new-group line of an import kind:
    // 2 cards, 4 staff, 6 local information.
    void SetKind(int kind);
    // The id of the group of that name (card groups and categories anywhere,
    // departments under that parent at that level), created when missing;
    // -1 when it can be neither found nor created. Answers are remembered for
    // the life of this object, so each name costs one lookup.
    int FindOrAddGroup(const QString& name, int parentId, int level);
    // The "未命名" group of rows that name no group, at that level under that
    // parent, created when missing; never one of that name standing elsewhere.
    int FindOrAddUnnamedGroup(int parentId, int level);
    // Stores the row under the group: the new row's id, or -1.
    int SaveRow(QStringList& fields, int groupId);
    // The same for many rows: a new row is gathered with the ones before it
    // and stored with them, a batch at a time; FlushRows stores the rest.
    // False when the row, or a batch stored meanwhile, failed.
    bool QueueRow(QStringList& fields, int groupId);
    bool FlushRows();
    TDBApp* Database() const { return db_; }

    int NameColumn = 0;
    int LevelColumn = 0;
    QString RowHeader;
    QString GroupHeader;
    QString NewGroupLine;
    int Kind = 0;
    TParamL* Param = nullptr;

private:
    int lookUp(const QString& name, int parentId, int level);
    int lookUpAtLevel(const QString& name, int level);
    int findOrAdd(const QString& key, const QString& name, int parentId, int level, bool atLevel);
    void giveNextOrder(QStringList& fields, int orderField, int groupId);
    // Hands the row, tidied into the record of the kind, to store(record,
    // id member, insert, update); -1 without a layout for the kind.
    template <class Store>
    int withRecord(QStringList& fields, int groupId, Store store);

    TDBApp* db_ = nullptr;
    QHash<QString, int> known_;
    QHash<int, int> nextOrder_;  // by group: the order the next stored row gets
    // The row header's positions, located once per kind and not per row.
    std::optional<RowLayout<BUSINESSCARD>> cardLayout_;
    std::optional<RowLayout<STAFF>> staffLayout_;
    std::optional<RowLayout<RESMEMBER>> localLayout_;
    std::unique_ptr<RowInserts> inserts_;  // the rows QueueRow gathered
};

// The target table as the storing step reads it: rows 1 onwards are the
// records (fields in the order of the row header), columns from
// `firstGroupCol` to the last the grouping levels.
struct ImportTarget {
    QString groupId;  // the target group's id, "65535" for a root
    int level = 0;    // depth of the target's tree node, 0 for a root
    int firstGroupCol = 0;
};

// Creates the groups named in the grouping columns (their cells then hold
// the groups' ids) and stores every row under its deepest group, all in one
// transaction: true when everything was stored, false when anything failed,
// in which case nothing of it stays. `step` is called once per grouping
// column and once per stored row. At a root, rows without a first-level
// group go into "未命名"; `unnamedRows`, when given, gets their number.
bool StoreImportRows(TDataManage& manage, platform::StringGrid& table, const ImportTarget& target,
                     const std::function<void()>& step = {}, int* unnamedRows = nullptr);
