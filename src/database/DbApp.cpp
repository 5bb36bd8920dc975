/*
 * Maps the contact record structs onto their tables and runs the program's row edits there. Each
 * table's columns are listed once in a TableColumns value, and columnFields pairs them with the
 * record's fields through RecordLayout. insertRecord, RowInserts and updateRecord then turn a
 * record into cells for InsertCells, InsertManyCells or UpdateRow. Ids arriving as text go through
 * ParseId and reach a statement only as the parsed number. Deletes remove a row's dependants
 * before the row, and clears or resets of several statements run in one transaction through
 * execAll.
 */
#include <QStringList>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "database/Dbmanage.h"
#include "database/StatusDigit.h"
#include "platform/AnsiText.h"
#include "platform/Blanks.h"

namespace {

// A table's columns in stored order; the first is the id column.
struct TableColumns {
    const char* table;
    // Column names in the order cells are handed to the insert and update calls; recordFields,
    // encodeRecord and Flush all index cells by this same position.
    std::vector<const char*> columns;
    // Matched by name against columns; that column's cell is always StoredStatusText, whatever the
    // record holds.
    const char* statusColumn;
};

const TableColumns kGroups{
    "GrpCard", {"Grp_Id", "Grp_Level", "Grp_Name", "Grp_Order", "Grp_Status"}, "Grp_Status"};

const TableColumns kCards{
    "BusinessCard",
    {"BC_Id",        "Grp_Id",           "BC_IconId",    "BC_Name",       "BC_Title",
     "BC_Company",   "BC_Mobile",        "BC_Mobile2",   "BC_Phone",      "BC_AnotherPhone",
     "BC_Extension", "BC_Extension2",    "BC_HomePhone", "BC_Fax",        "BC_Email",
     "BC_PostCode",  "BC_PhoneAreaCode", "BC_Address",   "BC_Abbreviate", "BC_Note",
     "BC_Ring",      "BC_Dep",           "BC_Order",     "BC_Status"},
    "BC_Status"};

const TableColumns kDepartments{
    "Department",
    {"Dep_Id", "PDep_Id", "Dep_Level", "Dep_Name", "Dep_Leader", "Dep_PhoneAreaCode", "Dep_Phone",
     "Dep_Anotherphone", "Dep_Fax", "Dep_Business", "Dep_PostCode", "Dep_Address", "Dep_Order",
     "Dep_Status"},
    "Dep_Status"};

// Staff's status column is SC_Stat, so statusColumn names it here rather than a _Status column as
// in the other tables.
const TableColumns kStaff{
    "Staff",
    {"SC_Id",         "Dep_Id",     "SC_IconId",        "SC_Name",  "SC_Title",
     "SC_Mobile",     "SC_Mobile2", "SC_PhoneAreaCode", "SC_Phone", "SC_Extension",
     "SC_Extension2", "SC_Phone2",  "SC_HomePhone",     "SC_Fax",   "SC_Email",
     "SC_Business",   "SC_Ring",    "SC_Abbreviate",    "SC_Note",  "SC_Order",
     "SC_Stat"},
    "SC_Stat"};

// An update keeps the icon and ring a staff member has in the database.
const TableColumns kStaffUpdate{
    "Staff",
    {"SC_Id", "Dep_Id", "SC_Name", "SC_Title", "SC_Mobile", "SC_Mobile2", "SC_PhoneAreaCode",
     "SC_Phone", "SC_Extension", "SC_Extension2", "SC_Phone2", "SC_HomePhone", "SC_Fax", "SC_Email",
     "SC_Business", "SC_Abbreviate", "SC_Note", "SC_Order", "SC_Stat"},
    "SC_Stat"};

const TableColumns kResourceGroups{
    "GrpResource",
    {"RGrp_Id", "RGrp_Name", "RGrp_Level", "RGrp_Order", "RGrp_Status"},
    "RGrp_Status"};

const TableColumns kLocalResources{
    "LocalResource",
    {"LR_Id", "RGrp_Id", "LR_Name", "LR_Contact", "LR_Mobile", "LR_Phone", "LR_AnotherPhone",
     "LR_Fax", "LR_URL", "LR_PostCode", "LR_Address", "LR_Order", "LR_Status"},
    "LR_Status"};

// The tables of a user database that may be emptied by name.
const char* const kUserTables[] = {"GrpCard",    "BusinessCard", "Department",
                                   "Staff",      "GrpResource",  "LocalResource",
                                   "CallRecord", "VoiceRecord",  "LeaveWord"};

// The record's field of each column of the table, null for the status
// column (stored as the program sets it); empty when the record has no field
// for a column. Found once per table and thread, not once a row.
template <class R>
const std::vector<QString R::*>& columnFields(const TableColumns& table) {
    // Keyed by the address of the TableColumns object, so an entry is reused only for that same
    // object; a failed lookup is cached too, as an empty list.
    thread_local std::unordered_map<const TableColumns*, std::vector<QString R::*>> known;
    if (const auto it = known.find(&table); it != known.end()) return it->second;
    std::vector<QString R::*> members;
    for (const char* column : table.columns) {
        if (qstrcmp(column, table.statusColumn) == 0) {
            members.push_back(nullptr);
            continue;
        }
        // A linear search of the record's layout for the column name; layout entries with no
        // column name are passed over.
        const auto* found = std::find_if(
            std::begin(RecordLayout<R>::fields), std::end(RecordLayout<R>::fields),
            [column](const auto& f) { return f.column && qstrcmp(f.column, column) == 0; });
        // A single column the record cannot supply empties the whole list, which every caller
        // reads as failure, so a table is never written with a column left out.
        if (found == std::end(RecordLayout<R>::fields)) {
            members.clear();
            break;
        }
        members.push_back(found->field);
    }
    // The returned reference stays valid after later insertions, since an unordered_map does not
    // move its elements when it rehashes.
    return known.emplace(&table, std::move(members)).first->second;
}

// The record's value for each column, the id first; empty when the record
// has no field for a column or its id is neither empty (new row) nor a
// decimal integer.
template <class R>
QList<DbField> recordFields(const R& record, const TableColumns& table, bool idRequired) {
    const std::vector<QString R::*>& members = columnFields<R>(table);
    if (members.empty()) return {};
    QList<DbField> fields;
    fields.reserve(qsizetype(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The status column, whose member is null, always takes StoredStatusText.
        const QString& value = members[i] ? record.*members[i] : StoredStatusText();
        fields << DbField(table.columns[i], value);
    }
    const QString& id = record.*members.front();
    // An empty id passes only when no id is required, and it then goes out as empty text.
    if (id.isEmpty() && !idRequired) return fields;
    int number = 0;
    if (!TDBManage::ParseId(id, number)) return {};
    // The id cell is replaced by the plain decimal form of the number ParseId read, so the
    // statement gets that number rather than the record's own text.
    fields.first() = DbField(fields.first().column, QString::number(number));
    return fields;
}

// Takes an int, so the text spliced into a statement is only digits with perhaps a leading minus.
QString idSql(int id) {
    return QString::number(id);
}

}  // namespace

// Encodes the record's value of each column from `first` on, each followed
// by a zero, onto the end of bytes, and notes where each starts.
template <class R>
static void encodeRecord(const R& record, const std::vector<QString R::*>& members,
                         std::size_t first, QByteArray& bytes, std::vector<qsizetype>& starts) {
    const QString status = StoredStatusText();
    const auto text = [&](std::size_t i) -> const QString& {
        return members[i] ? record.*members[i] : status;
    };
    // Sized once for the row: at most two bytes a unit, and each field's
    // terminating zero.
    qsizetype room = qsizetype(members.size() - first);
    // For example, starting from column 1 with two fields left of 2 and 0 UTF-16 units, room is 2
    // zeros plus 4 bytes, 6 in all; the final resize trims whatever the encoding did not use.
    for (std::size_t i = first; i < members.size(); ++i) room += 2 * text(i).size();
    const qsizetype used = bytes.size();
    bytes.resize(used + room);
    char* const base = bytes.data();
    char* out = base + used;
    for (std::size_t i = first; i < members.size(); ++i) {
        // Offsets rather than pointers: a later row's resize may move the buffer, so callers turn
        // the offsets into pointers only after the last encode.
        starts.push_back(out - base);
        out = platform::writeAnsi(out, text(i));
        *out++ = '\0';
    }
    bytes.resize(out - base);
}

// Inserts the fields recordFields gives, encoded one after another into a
// buffer kept from row to row: an import of many rows takes no storage per
// field.
template <class R>
static int insertRecord(TDBApp& db, const R& record, const TableColumns& table) {
    const std::vector<QString R::*>& members = columnFields<R>(table);
    // Without a field for each column the record is not inserted, and -1 is answered.
    if (members.empty()) return -1;
    const QString& id = record.*members.front();
    int number = 0;
    // A given id must parse; an empty one means a new row.
    if (!id.isEmpty() && !TDBManage::ParseId(id, number)) return -1;
    // Kept per thread between calls so that an import reuses their storage; each call empties them
    // but does not free them.
    thread_local QByteArray bytes;
    thread_local std::vector<qsizetype> starts;
    thread_local std::vector<const char*> values;
    bytes.resize(0);
    starts.clear();
    // A given id goes first as its parsed number and the encode starts at column 1; with no id,
    // column 0 is encoded from the record as an empty cell.
    if (!id.isEmpty()) {
        starts.push_back(0);
        bytes.append(QByteArray::number(number)).append('\0');
    }
    encodeRecord(record, members, id.isEmpty() ? 0 : 1, bytes, starts);
    values.clear();
    // Pointers are taken only now, once the buffer has reached its final size for this row.
    for (const qsizetype start : starts) values.push_back(bytes.constData() + start);
    return db.InsertCells(table.table, table.columns.data(), values.data(), int(values.size()));
}

template <class R>
bool RowInserts::add(const R& record, const void* table) {
    // The table arrives untyped and must be one of the TableColumns objects above; only its
    // address is compared when batching.
    const auto& columns = *static_cast<const TableColumns*>(table);
    const std::vector<QString R::*>& members = columnFields<R>(columns);
    // Only new rows are batched: a record with an id, or one whose fields do not cover the table's
    // columns, is refused with false and nothing is queued.
    if (members.empty() || !(record.*members.front()).isEmpty()) return false;
    // A batch holds one table's rows, so a row for another table first stores the pending batch;
    // if that store fails, the new row is not queued.
    if (table_ != table && !Flush()) return false;
    table_ = table;
    // The id column is left out: each row gets a new id, as for an empty one.
    encodeRecord(record, members, 1, bytes_, starts_);
    // False only when the batch filled and storing it failed; rows still below kRowsPerBatch wait
    // for an explicit Flush.
    return ++rows_ < kRowsPerBatch || Flush();
}

bool RowInserts::Add(const BUSINESSCARD& card) {
    return add(card, &kCards);
}
bool RowInserts::Add(const STAFF& staff) {
    return add(staff, &kStaff);
}
bool RowInserts::Add(const RESMEMBER& entry) {
    return add(entry, &kLocalResources);
}

bool RowInserts::Flush() {
    // An empty batch, including a second Flush in a row, succeeds without calling the library.
    if (rows_ == 0) return true;
    const auto& columns = *static_cast<const TableColumns*>(table_);
    // The id column is left out of both the count and the names, matching the cells that add
    // encoded from column 1 onward.
    const int cols = int(columns.columns.size()) - 1;
    values_.clear();
    for (const qsizetype start : starts_) values_.push_back(bytes_.constData() + start);
    const int rows = rows_;
    // Succeeds only when every queued row was inserted; a partial count counts as failure.
    const bool stored = db_.InsertManyCells(columns.table, columns.columns.data() + 1,
                                            values_.data(), rows, cols) == rows;
    // The batch is emptied whether or not it was stored, so rows that failed are not tried again.
    bytes_.resize(0);  // keeps the room for the next batch
    starts_.clear();
    rows_ = 0;
    return stored;
}

template <class R>
static int updateRecord(TDBApp& db, const R& record, const TableColumns& table) {
    // The id is required here: a record with an empty id cannot say which row to change.
    const QList<DbField> fields = recordFields(record, table, true);
    if (fields.isEmpty()) return -1;
    // A statement that changed no row, such as one for an id not in the table, answers -1 just as
    // a failure does.
    return db.UpdateRow(table.table, fields) > 0 ? 0 : -1;
}

int TDBApp::InsertGroup(const CARDGROUP& group) {
    return insertRecord(*this, group, kGroups);
}
int TDBApp::InsertCard(const BUSINESSCARD& card) {
    return insertRecord(*this, card, kCards);
}
int TDBApp::InsertDepartment(const DEPARTMENT& department) {
    return insertRecord(*this, department, kDepartments);
}
int TDBApp::InsertStaff(const STAFF& staff) {
    return insertRecord(*this, staff, kStaff);
}
int TDBApp::InsertResourceGroup(const RESGROUP& group) {
    return insertRecord(*this, group, kResourceGroups);
}
int TDBApp::InsertLocalResource(const RESMEMBER& entry) {
    return insertRecord(*this, entry, kLocalResources);
}

int TDBApp::UpdateGroup(const CARDGROUP& group) {
    return updateRecord(*this, group, kGroups);
}
int TDBApp::UpdateCard(const BUSINESSCARD& card) {
    return updateRecord(*this, card, kCards);
}
int TDBApp::UpdateDepartment(const DEPARTMENT& department) {
    return updateRecord(*this, department, kDepartments);
}
int TDBApp::UpdateStaff(const STAFF& staff) {
    return updateRecord(*this, staff, kStaffUpdate);
}
int TDBApp::UpdateResourceGroup(const RESGROUP& group) {
    return updateRecord(*this, group, kResourceGroups);
}
int TDBApp::UpdateLocalResource(const RESMEMBER& entry) {
    return updateRecord(*this, entry, kLocalResources);
}

// Runs each statement followed by the id, stopping at the first failure.
static int deleteWithDependants(TDBApp& db, const QString& id, const QStringList& statements) {
    int number = 0;
    if (!TDBManage::ParseId(id, number)) return -1;
    // Each statement ends in its column test, so the id is appended as plain digits; no
    // transaction spans them, so statements already run stay done when a later one fails.
    for (const QString& statement : statements)
        if (db.Exec(statement + idSql(number)) < 0) return -1;
    return 0;
}

int TDBApp::DeleteGroup(const QString& id) {
    // The group's cards are deleted before the group itself; DeleteDepartment and
    // DeleteResourceGroup follow the same order.
    return deleteWithDependants(
        *this, id, {"DELETE FROM BusinessCard WHERE Grp_Id=", "DELETE FROM GrpCard WHERE Grp_Id="});
}

int TDBApp::DeleteCard(const QString& id) {
    return deleteWithDependants(*this, id, {"DELETE FROM BusinessCard WHERE BC_Id="});
}

int TDBApp::DeleteDepartment(const QString& id) {
    return deleteWithDependants(
        *this, id, {"DELETE FROM Staff WHERE Dep_Id=", "DELETE FROM Department WHERE Dep_Id="});
}

int TDBApp::DeleteStaff(const QString& id) {
    return deleteWithDependants(*this, id, {"DELETE FROM Staff WHERE SC_Id="});
}

int TDBApp::DeleteResourceGroup(const QString& id) {
    return deleteWithDependants(
        *this, id,
        {"DELETE FROM LocalResource WHERE RGrp_Id=", "DELETE FROM GrpResource WHERE RGrp_Id="});
}

int TDBApp::DeleteLocalResource(const QString& id) {
    return deleteWithDependants(*this, id, {"DELETE FROM LocalResource WHERE LR_Id="});
}

static int deleteByTextId(TDBApp& db, const char* table, const char* column, const QString& id) {
    int number = 0;
    // A text that is not an id answers -1 without touching the database; otherwise the answer is
    // DeleteById's own.
    return TDBManage::ParseId(id, number) ? db.DeleteById(table, column, number) : -1;
}

int TDBApp::DeleteLeaveWord(const QString& id) {
    return deleteByTextId(*this, "LeaveWord", "LW_Id", id);
}

int TDBApp::DeleteCallRecord(const QString& id) {
    return deleteByTextId(*this, "CallRecord", "CRec_Id", id);
}

int TDBApp::DeleteVoiceRecordsOfCall(const QString& callId) {
    return deleteByTextId(*this, "VoiceRecord", "CRec_Id", callId);
}

int TDBApp::DeleteVoiceRecord(const QString& id) {
    int number = 0;
    if (!ParseId(id, number)) return -1;
    // The owning call is read before the delete, while the row still exists.
    const DbResult call = Query("SELECT CRec_Id FROM VoiceRecord WHERE VRec_Id=" + idSql(number));
    const QString callId = call.hasRows() ? call.text(1, 0) : QString();
    const int result = DeleteById("VoiceRecord", "VRec_Id", number);
    // The flag is cleared only once the last recording is really gone.
    int callNumber = 0;
    // Only when a row was actually deleted and it named a call that parses.
    if (result > 0 && ParseId(callId, callNumber)) {
        const DbResult left =
            Query("SELECT VRec_Id FROM VoiceRecord WHERE CRec_Id=" + idSql(callNumber));
        // A failed query is null rather than empty, so it leaves the flag as it is instead of
        // clearing it.
        if (!left.isNull() && left.rows() == 0) ClearCallRecFile(idSql(callNumber));
    }
    return result;
}

// Sets one column of the row with that id; 1 when a row changed.
static int setValue(TDBApp& db, const QString& update, const QString& value, const QString& where,
                    const QString& id) {
    int number = 0;
    // An id that does not parse answers 0, the same as when no row changed.
    if (!TDBManage::ParseId(id, number)) return 0;
    // The value goes through SqlText, and Exec's count is folded to 1 or 0.
    return db.Exec(update + TDBManage::SqlText(value) + where + idSql(number)) > 0 ? 1 : 0;
}

int TDBApp::SetLeaveWordTitle(const QString& title, const QString& id) {
    return setValue(*this, "UPDATE LeaveWord SET LW_Title=", title, " WHERE LW_Id=", id);
}

int TDBApp::SetVoiceNote(const QString& note, const QString& id) {
    return setValue(*this, "UPDATE VoiceRecord SET VRec_Note=", note, " WHERE VRec_Id=", id);
}

int TDBApp::ClearCallRecFile(const QString& callId) {
    int number = 0;
    if (!ParseId(callId, number)) return -1;
    // A call id that matches no row answers -1, as a failed statement does.
    return Exec("Update CallRecord Set CRec_RecFile = 0 where CRec_Id = " + idSql(number)) > 0 ? 0
                                                                                               : -1;
}

// Statements in order, in one transaction: 0 when all ran and were kept,
// -1 at the first failure, with none of them kept.
static int execAll(TDBApp& db, const QStringList& statements) {
    TDBManage::ScopedTransaction transaction(db);
    // No statement runs unless the transaction opened.
    if (!transaction.IsOpen()) return -1;
    for (const QString& statement : statements)
        if (db.Exec(statement) < 0) return -1;
    return transaction.Commit() ? 0 : -1;
}

int TDBApp::ResetAllRecFileFlags() {
    return execAll(*this, {"Update CallRecord Set CREC_RECFILE=0"});
}

int TDBApp::ClearTable(const QString& table) {
    // Matched case-insensitively against kUserTables; a name outside that list answers -1 and
    // never reaches a statement.
    const auto* known =
        std::find_if(std::begin(kUserTables), std::end(kUserTables), [&table](const char* name) {
            return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
    if (known == std::end(kUserTables)) return -1;
    QStringList statements{QStringLiteral("DELETE FROM ") + table};
    // Emptying VoiceRecord also resets every call's recording flag, and emptying CallRecord also
    // removes all recordings, in the same transaction as the delete.
    if (table == QLatin1String("VoiceRecord"))
        statements << "UPDATE CallRecord Set crec_recfile='0'";
    else if (table == QLatin1String("CallRecord"))
        statements << "DELETE FROM VoiceRecord";
    return execAll(*this, statements);
}

static const QStringList kCardTableDeletes{"DELETE FROM GrpCard",     "DELETE FROM BusinessCard",
                                           "DELETE FROM Department",  "DELETE FROM Staff",
                                           "DELETE FROM GrpResource", "DELETE FROM LocalResource"};

int TDBApp::ClearAll() {
    return execAll(
        *this, kCardTableDeletes + QStringList{"DELETE FROM CallRecord", "DELETE FROM VoiceRecord",
                                               "DELETE FROM LeaveWord"});
}

bool TDBApp::HasCards() {
    for (const QString& table : kCardTableDeletes) {
        // The table name is the third space-separated word of its delete statement: "DELETE FROM
        // GrpCard" gives "GrpCard".
        const QString name = table.section(QLatin1Char(' '), 2);
        if (Query("SELECT 1 FROM " + name + " LIMIT 1").hasRows()) return true;
    }
    return false;
}

int TDBApp::ClearCards() {
    // Unlike the other clears, success here answers 1.
    return execAll(*this, kCardTableDeletes) == 0 ? 1 : -1;
}
int TDBApp::ClearCallRecords() {
    return execAll(*this, {"DELETE FROM CallRecord"});
}
int TDBApp::ClearVoiceRecords() {
    return execAll(*this, {"DELETE FROM VoiceRecord"});
}
int TDBApp::ClearLeaveWords() {
    return execAll(*this, {"DELETE FROM LeaveWord"});
}

// Inserts the default rows when the table is empty; a table whose rows
// cannot be counted is left alone.
static int ensureDefaults(TDBApp& db, const char* table, const QString& statements) {
    // A negative count means the query failed: nothing is inserted and -1 is answered.
    const int rows = db.RecordsCount(table);
    if (rows < 0) return -1;
    if (rows > 0) return 0;
    // The statements go to the database in a single Exec call, separated by semicolons.
    return db.Exec(statements) < 0 ? -1 : 0;
}

int TDBApp::EnsureDefaultGroups() {
    // Values follow kGroups' column order: ids 1 to 3, level 0, orders 0 to 2 and status 12.
    // Nothing is added while any group row exists.
    return ensureDefaults(*this, "GrpCard",
                          QString::fromUtf8("INSERT INTO GrpCard VALUES (1,0,'普通',0,12);\n"
                                            "INSERT INTO GrpCard VALUES (2,0,'同学',1,12);\n"
                                            "INSERT INTO GrpCard VALUES (3,0,'亲属',2,12);"));
}

int TDBApp::EnsureDefaultDepartment() {
    // Fourteen values in kDepartments' order: id, parent and level 0, a name, eight empty texts,
    // order 0 and status 12.
    return ensureDefaults(*this, "Department",
                          QString::fromUtf8("INSERT INTO Department VALUES "
                                            "(0,0,0,'其他部门','','','','','','','','',0,12);"));
}

// The first row's id of a query, or -1.
static int firstId(TDBApp& db, const QString& sql) {
    const DbResult result = db.Query(sql);
    int id = -1;
    // No row, or a first cell that is not an integer, both give -1; when several rows match, only
    // the first one returned counts.
    if (!result.hasRows() || !TDBManage::ParseId(result.text(1, 0), id)) return -1;
    return id;
}

int TDBApp::GetGroupIdByName(const QString& name) {
    // The name is trimmed with platform::trimBlanks before it is matched exactly against Grp_Name.
    return firstId(
        *this, "SELECT Grp_Id FROM GrpCard WHERE Grp_Name=" + SqlText(platform::trimBlanks(name)));
}

int TDBApp::GetDepartmentId(const QString& name, const QString& parentId, const QString& level) {
    int parent = 0, depth = 0;
    // Name, parent and level are matched together; a parent or level that does not parse answers
    // -1 without running a query.
    if (!ParseId(parentId, parent) || !ParseId(level, depth)) return -1;
    return firstId(*this, "SELECT Dep_Id FROM Department WHERE Dep_Name=" +
                              SqlText(platform::trimBlanks(name)) +
                              " AND PDep_Id=" + idSql(parent) + " AND Dep_Level=" + idSql(depth));
}

int TDBApp::GetResourceGroupIdByName(const QString& name) {
    return firstId(*this, "SELECT RGrp_Id FROM GrpResource WHERE RGrp_Name=" +
                              SqlText(platform::trimBlanks(name)));
}
