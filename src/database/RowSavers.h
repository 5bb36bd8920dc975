#pragma once
// Storing one row that arrives as comma text (a cache-file line, an imported
// row, a default row) into its table. The row comes split into fields with the
// caption header that names them; the saver tidies some fields in place (owner
// id, area code, icon, name initials, status digit), builds the record from
// the fields by caption and inserts it when its id is empty or updates the
// stored row otherwise.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/RecordTypes.h"

// The positions of a record's captioned fields in a caption header, located
// once with the settings' captions for the many rows of that header.
template <class R>
class RowLayout {
public:
    explicit RowLayout(const QString& header);
    // False when a caption of the record type is missing from the header.
    bool isValid() const { return valid_; }
    int of(QString R::*member) const;
    const std::vector<std::pair<QString R::*, int>>& all() const { return positions_; }
    // How many fields a row needs to reach every captioned one.
    qsizetype span() const { return span_; }

private:
    void locate(const QString& header, const R& captions);

    std::vector<std::pair<QString R::*, int>> positions_;
    qsizetype span_ = 0;
    bool valid_ = false;
};

// The record a saver would store, after the fields were tidied in place; no
// record, and the fields untouched, when a caption of the record type (from
// the settings) is missing from the header or the fields do not reach it.
std::optional<CARDGROUP> PrepareGroupRow(const QString& header, QStringList& fields);
std::optional<BUSINESSCARD> PrepareCardRow(const QString& header, QStringList& fields,
                                           const QString& groupId);
std::optional<DEPARTMENT> PrepareDepartmentRow(const QString& header, QStringList& fields,
                                               const QString& parentDepId);
std::optional<STAFF> PrepareStaffRow(const QString& header, QStringList& fields,
                                     const QString& depId);
std::optional<RESGROUP> PrepareResourceGroupRow(const QString& header, QStringList& fields);
std::optional<RESMEMBER> PrepareLocalResourceRow(const QString& header, QStringList& fields,
                                                 const QString& categoryId);
// The same over a layout located once, for many rows.
std::optional<BUSINESSCARD> PrepareCardRow(const RowLayout<BUSINESSCARD>& layout,
                                           QStringList& fields, const QString& groupId);
std::optional<STAFF> PrepareStaffRow(const RowLayout<STAFF>& layout, QStringList& fields,
                                     const QString& depId);
std::optional<RESMEMBER> PrepareLocalResourceRow(const RowLayout<RESMEMBER>& layout,
                                                 QStringList& fields, const QString& categoryId);

// Inserts the record when its id is empty, else updates the row of that id.
// -1 when there is no record or no database; otherwise the database's answer:
// the new id of an insert, -1 for an insert or update that failed (an update
// whose id names no row included).
template <class Db, class R, class Insert, class Update>
int StoreRow(Db* db, const std::optional<R>& record, QString R::*id, Insert insert, Update update) {
    if (!record || !db) return -1;
    return ((*record).*id).isEmpty() ? (db->*insert)(*record) : (db->*update)(*record);
}

// The six savers, on the given database object (the current one for callers).
template <class Db>
int SaveGroupRow(Db* db, const QString& header, QStringList& fields) {
    return StoreRow(db, PrepareGroupRow(header, fields), &CARDGROUP::CardGroupId, &Db::InsertGroup,
                    &Db::UpdateGroup);
}

// Header or layout: the member savers take either.
template <class Db, class Header>
int SaveCardRow(Db* db, const Header& header, QStringList& fields, const QString& groupId) {
    return StoreRow(db, PrepareCardRow(header, fields, groupId), &BUSINESSCARD::Id, &Db::InsertCard,
                    &Db::UpdateCard);
}

template <class Db>
int SaveDepartmentRow(Db* db, const QString& header, QStringList& fields,
                      const QString& parentDepId) {
    return StoreRow(db, PrepareDepartmentRow(header, fields, parentDepId), &DEPARTMENT::DepId,
                    &Db::InsertDepartment, &Db::UpdateDepartment);
}

template <class Db, class Header>
int SaveStaffRow(Db* db, const Header& header, QStringList& fields, const QString& depId) {
    return StoreRow(db, PrepareStaffRow(header, fields, depId), &STAFF::Id, &Db::InsertStaff,
                    &Db::UpdateStaff);
}

template <class Db>
int SaveResourceGroupRow(Db* db, const QString& header, QStringList& fields) {
    return StoreRow(db, PrepareResourceGroupRow(header, fields), &RESGROUP::ResourceId,
                    &Db::InsertResourceGroup, &Db::UpdateResourceGroup);
}

template <class Db, class Header>
int SaveLocalResourceRow(Db* db, const Header& header, QStringList& fields,
                         const QString& categoryId) {
    return StoreRow(db, PrepareLocalResourceRow(header, fields, categoryId), &RESMEMBER::Id,
                    &Db::InsertLocalResource, &Db::UpdateLocalResource);
}
