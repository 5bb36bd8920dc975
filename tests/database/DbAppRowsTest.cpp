/*
 * Tests the typed row members of TDBApp against a per-test copy of a SQLite database: inserts,
 * updates, batched inserts, deletes with their dependants, per-id edits, table clears, default
 * rows and id lookups by name. A typed suite runs every record type through one field-to-column
 * table from kindOf. It fills each field with text naming its column and compares the stored row,
 * cell by cell, with the row that table predicts. The fixture's seed() and rows() write and read
 * the file directly. Its access object counts calls by entry-point name, so a test can show that
 * refused input reached no entry point.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"

namespace {

using DbAppRows = DbFixture;

// What the typed round trip needs to know of each record type, with its
// field-to-column mapping written out from the record types' column lists on
// its own, never from the descriptors the code uses: two swapped columns in
// a descriptor (a card's two mobiles, a department's phone and fax) show.
template <class R>
struct RowKind {
    const char* table;
    // Insert member of TDBApp; the tests expect the new id (above 0) or -1 on refusal.
    int (TDBApp::*insert)(const R&);
    // Update member of TDBApp; the tests expect 0 when the row of the id was rewritten and -1 when
    // it is missing or the id is malformed.
    int (TDBApp::*update)(const R&);
    // Only STAFF lists any; expectedRow gives these columns the prefix of the earlier insert
    // instead of the update's.
    QStringList kept;  // columns an update leaves as stored
    // Order matters: filled overwrites the last member with "E", and expectedRow expects "0" in
    // the last column, so the status pair must stay at the back.
    std::vector<std::pair<QString R::*, const char*>> columns;  // the status field last
};

// Declared only; each record type used by the suites needs a specialization below, and any other
// type fails to link.
template <class R>
RowKind<R> kindOf();
// Card groups: five columns, none kept on update.
template <>
RowKind<CARDGROUP> kindOf() {
    using R = CARDGROUP;
    return {"GrpCard",
            &TDBApp::InsertGroup,
            &TDBApp::UpdateGroup,
            {},
            {{&R::CardGroupName, "Grp_Name"},
             {&R::CardGroupId, "Grp_Id"},
             {&R::Level, "Grp_Level"},
             {&R::Order, "Grp_Order"},
             {&R::Stat, "Grp_Status"}}};
}
// Cards map each of the paired fields (two mobiles, two extensions) to its own column, so a
// descriptor that swaps them stores one value under the other's name and the cell comparison
// fails.
template <>
RowKind<BUSINESSCARD> kindOf() {
    using R = BUSINESSCARD;
    return {"BusinessCard",
            &TDBApp::InsertCard,
            &TDBApp::UpdateCard,
            {},
            {{&R::IconId, "BC_IconId"},         {&R::Name, "BC_Name"},
             {&R::Title, "BC_Title"},           {&R::Company, "BC_Company"},
             {&R::Department, "BC_Dep"},        {&R::Mobile1, "BC_Mobile"},
             {&R::Mobile2, "BC_Mobile2"},       {&R::PhoneAreaCode, "BC_PhoneAreaCode"},
             {&R::Phone, "BC_Phone"},           {&R::Extension1, "BC_Extension"},
             {&R::Extension2, "BC_Extension2"}, {&R::AnotherPhone, "BC_AnotherPhone"},
             {&R::HomePhone, "BC_HomePhone"},   {&R::Fax, "BC_Fax"},
             {&R::Email, "BC_Email"},           {&R::PostCode, "BC_PostCode"},
             {&R::Address, "BC_Address"},       {&R::Ring, "BC_Ring"},
             {&R::PinYin, "BC_Abbreviate"},     {&R::ReMark, "BC_Note"},
             {&R::CardGroupId, "Grp_Id"},       {&R::Id, "BC_Id"},
             {&R::Order, "BC_Order"},           {&R::Stat, "BC_Status"}}};
}
// Departments: phone and fax have separate columns, so a swap between them shows in the
// comparison.
template <>
RowKind<DEPARTMENT> kindOf() {
    using R = DEPARTMENT;
    return {"Department",
            &TDBApp::InsertDepartment,
            &TDBApp::UpdateDepartment,
            {},
            {{&R::DepName, "Dep_Name"},
             {&R::Leader, "Dep_Leader"},
             {&R::PhoneAreaCode, "Dep_PhoneAreaCode"},
             {&R::Phone, "Dep_Phone"},
             {&R::Fax, "Dep_Fax"},
             {&R::Business, "Dep_Business"},
             {&R::Address, "Dep_Address"},
             {&R::Postcode, "Dep_PostCode"},
             {&R::Anotherphone, "Dep_Anotherphone"},
             {&R::ParentDepId, "PDep_Id"},
             {&R::DepId, "Dep_Id"},
             {&R::Level, "Dep_Level"},
             {&R::Order, "Dep_Order"},
             {&R::Stat, "Dep_Status"}}};
}
// Staff is the one kind whose update keeps two stored columns, and its status column is SC_Stat
// rather than the _Status form the other tables use.
template <>
RowKind<STAFF> kindOf() {
    using R = STAFF;
    return {"Staff",
            &TDBApp::InsertStaff,
            &TDBApp::UpdateStaff,
            {"SC_IconId", "SC_Ring"},
            {{&R::IconId, "SC_IconId"},
             {&R::Name, "SC_Name"},
             {&R::Title, "SC_Title"},
             {&R::Mobile1, "SC_Mobile"},
             {&R::Mobile2, "SC_Mobile2"},
             {&R::Areacode, "SC_PhoneAreaCode"},
             {&R::Phone1, "SC_Phone"},
             {&R::Extension1, "SC_Extension"},
             {&R::Extension2, "SC_Extension2"},
             {&R::Phone2, "SC_Phone2"},
             {&R::HomePhone, "SC_HomePhone"},
             {&R::Fax, "SC_Fax"},
             {&R::Email, "SC_Email"},
             {&R::Business, "SC_Business"},
             {&R::Ring, "SC_Ring"},
             {&R::PinYin, "SC_Abbreviate"},
             {&R::ReMark, "SC_Note"},
             {&R::DepId, "Dep_Id"},
             {&R::Id, "SC_Id"},
             {&R::Order, "SC_Order"},
             {&R::Stat, "SC_Stat"}}};
}
// Resource groups: the same five-column shape as the card groups.
template <>
RowKind<RESGROUP> kindOf() {
    using R = RESGROUP;
    return {"GrpResource",
            &TDBApp::InsertResourceGroup,
            &TDBApp::UpdateResourceGroup,
            {},
            {{&R::ResourceName, "RGrp_Name"},
             {&R::ResourceId, "RGrp_Id"},
             {&R::Level, "RGrp_Level"},
             {&R::Order, "RGrp_Order"},
             {&R::Stat, "RGrp_Status"}}};
}
// Resource members: the Title field is stored in LR_Name.
template <>
RowKind<RESMEMBER> kindOf() {
    using R = RESMEMBER;
    return {"LocalResource",
            &TDBApp::InsertLocalResource,
            &TDBApp::UpdateLocalResource,
            {},
            {{&R::Title, "LR_Name"},
             {&R::Contact, "LR_Contact"},
             {&R::Mobile, "LR_Mobile"},
             {&R::Phone, "LR_Phone"},
             {&R::AnotherPhone, "LR_AnotherPhone"},
             {&R::Fax, "LR_Fax"},
             {&R::URL, "LR_URL"},
             {&R::Address, "LR_Address"},
             {&R::PostCode, "LR_PostCode"},
             {&R::ResourceId, "RGrp_Id"},
             {&R::Id, "LR_Id"},
             {&R::Order, "LR_Order"},
             {&R::Stat, "LR_Status"}}};
}

// Typed fixture whose helpers build a record of kind R and the row text it should produce; every
// helper reads its table and columns from kindOf<R>().
template <class R>
class RecordRoundTrip : public DbAppRows {
protected:
    // Every stored field holds a text naming the column the independent
    // table gives it; the id and status fields are set apart.
    static R filled(const QString& prefix, const QString& id) {
        // Example: for a card with prefix "v_" the Name field becomes "v_BC_Name". The id field
        // takes the id argument as given, so "" leaves the choice of id to the insert.
        R record;
        // Computed once per record type from the template database, not from the test's copy, so
        // it does not depend on what a test has seeded.
        static const QString idName = idColumn();
        for (const auto& [member, column] : kindOf<R>().columns)
            record.*member = column == idName ? id : prefix + QString::fromLatin1(column);
        // The status field is given a value no member writes back, so a stored 0 shows that insert
        // and update set the status themselves rather than copy the field.
        record.*(kindOf<R>().columns.back().first) = "E";
        return record;
    }
    static QString idColumn() {
        return sqliteRows(templateDatabasePath(),
                          QStringLiteral("SELECT name FROM pragma_table_info('") +
                              kindOf<R>().table + "') WHERE pk=1")
            .value(0);
    }
    // The stored row as the table's columns in order, each "column=value".
    QStringList storedRow(int id) const {
        // Column names in table order; the values of SELECT * come back in the same order, so
        // index i pairs them.
        const QStringList columns =
            rows(QStringLiteral("SELECT name FROM pragma_table_info('") + kindOf<R>().table + "')");
        // rows() joins the cells of a row with '|', so splitting gives one value per column;
        // value() yields an empty text for any cell past the end.
        const QStringList values = rows(QStringLiteral("SELECT * FROM ") + kindOf<R>().table +
                                        " WHERE rowid=" + QString::number(id))
                                       .value(0)
                                       .split('|');
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) cells << columns[i] + "=" + values.value(i);
        return cells;
    }
    // Example for STAFF with prefix "w_" and keptPrefix "v_": SC_Name=w_SC_Name,
    // SC_IconId=v_SC_IconId, SC_Id=the id, SC_Stat=0. A table column the mapping leaves out is
    // still expected to hold prefix+column, so the mapping must cover the whole table.
    QStringList expectedRow(int id, const QString& prefix, const QString& keptPrefix) const {
        QStringList cells;
        for (const QString& column : rows(QStringLiteral("SELECT name FROM pragma_table_info('") +
                                          kindOf<R>().table + "')")) {
            QString value = (kindOf<R>().kept.contains(column) ? keptPrefix : prefix) + column;
            // The key column holds the number the insert answered, not text.
            if (column == idColumn()) value = QString::number(id);
            // The status column is the last pair's column; a stored row always carries status 0.
            if (column == QLatin1String(kindOf<R>().columns.back().second)) value = "0";
            cells << column + "=" + value;
        }
        return cells;
    }
};

using RecordTypes =
    ::testing::Types<CARDGROUP, BUSINESSCARD, DEPARTMENT, STAFF, RESGROUP, RESMEMBER>;
// Every test below runs once for each of the six record types.
TYPED_TEST_SUITE(RecordRoundTrip, RecordTypes);

// An empty id lets the insert choose one. Both prefixes are the same because no column is kept
// over from an earlier write.
TYPED_TEST(RecordRoundTrip, InsertStoresEveryFieldInItsColumnWithStatusZero) {
    TDBApp db(this->path);
    const int id = (db.*kindOf<TypeParam>().insert)(this->filled("v_", ""));
    ASSERT_GT(id, 0);
    EXPECT_EQ(this->storedRow(id), this->expectedRow(id, "v_", "v_"));
}

// The update uses a new prefix, so each cell shows which write it came from: kept columns still
// hold "v_" text, the rest "w_", and the status goes back to 0.
TYPED_TEST(RecordRoundTrip, UpdateRewritesTheRowOfTheId) {
    TDBApp db(this->path);
    const int id = (db.*kindOf<TypeParam>().insert)(this->filled("v_", ""));
    EXPECT_EQ((db.*kindOf<TypeParam>().update)(this->filled("w_", QString::number(id))), 0);
    EXPECT_EQ(this->storedRow(id), this->expectedRow(id, "w_", "v_"));
}

// Id 77 was never inserted: the update answers -1 and does not add the row instead.
TYPED_TEST(RecordRoundTrip, UpdateOfAMissingRowFails) {
    TDBApp db(this->path);
    EXPECT_EQ((db.*kindOf<TypeParam>().update)(this->filled("w_", "77")), -1);
    EXPECT_TRUE(this->rows(QStringLiteral("SELECT * FROM ") + kindOf<TypeParam>().table).isEmpty());
}

// The insert refuses an id that is not a plain number, and the update refuses an empty or blank
// id. An unchanged call count shows that each refusal happens before any entry point is called.
TYPED_TEST(RecordRoundTrip, MalformedIdsRunNothing) {
    TDBApp db(this->path);
    const int before = this->access.totalCalls();
    EXPECT_EQ((db.*kindOf<TypeParam>().insert)(this->filled("v_", "1 OR 1=1")), -1);
    EXPECT_EQ((db.*kindOf<TypeParam>().update)(this->filled("v_", "")), -1);
    EXPECT_EQ((db.*kindOf<TypeParam>().update)(this->filled("v_", " ")), -1);
    EXPECT_EQ(this->access.totalCalls(), before);
}

// The member types gathered in batches: rows gathered past a full batch are
// stored as the single insert stores each, in the order added, with new ids;
// the rest waits for the flush.
template <class R>
using BatchedRoundTrip = RecordRoundTrip<R>;
using BatchedTypes = ::testing::Types<BUSINESSCARD, STAFF, RESMEMBER>;
// Only these three member types are gathered by RowInserts.
TYPED_TEST_SUITE(BatchedRoundTrip, BatchedTypes);

// Three rows past one full batch: the full batch is stored during Add, and the three left over
// wait for Flush.
TYPED_TEST(BatchedRoundTrip, GatheredRowsAreStoredAsSingleInsertsStoreThem) {
    TDBApp db(this->path);
    constexpr int kRows = RowInserts::kRowsPerBatch + 3;
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + kindOf<TypeParam>().table;
    {
        RowInserts inserts(db);
        for (int i = 0; i < kRows; ++i)
            ASSERT_TRUE(inserts.Add(this->filled(QStringLiteral("r%1_").arg(i), "")));
        // Before the flush, only the full batch is in the table.
        EXPECT_EQ(this->rows(count), QStringList{QString::number(RowInserts::kRowsPerBatch)});
        EXPECT_TRUE(inserts.Flush());
        EXPECT_EQ(this->rows(count), QStringList{QString::number(kRows)});
        // A second Flush with nothing gathered still answers success.
        EXPECT_TRUE(inserts.Flush()) << "nothing left to store";
    }
    // At least one BatchInsert for the full batch and one for the flushed rest.
    EXPECT_GE(this->access.calls("BatchInsert"), 2);
    // Checks the first rows, both edges of the batch boundary and the last row. The table starts
    // empty, so row i gets rowid i+1.
    for (const int i :
         {0, 1, RowInserts::kRowsPerBatch - 1, RowInserts::kRowsPerBatch, kRows - 1}) {
        const QString prefix = QStringLiteral("r%1_").arg(i);
        EXPECT_EQ(this->storedRow(i + 1), this->expectedRow(i + 1, prefix, prefix)) << "row " << i;
    }
    // Every row in the order added, under the id that order gives it.
    const QString column = QString::fromLatin1(kindOf<TypeParam>().columns.front().second);
    QStringList expected;
    for (int i = 0; i < kRows; ++i)
        expected << QStringLiteral("%1|r%2_%3").arg(i + 1).arg(i).arg(column);
    EXPECT_EQ(this->rows(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                             .arg(column, QLatin1String(kindOf<TypeParam>().table))),
              expected);
}

// Add refuses a record that already carries an id. The accepted one is never flushed, so it is
// dropped when the RowInserts leaves scope and the table stays empty.
TYPED_TEST(BatchedRoundTrip, ARowWithAnIdIsRefusedAndRowsNotFlushedAreDropped) {
    TDBApp db(this->path);
    {
        RowInserts inserts(db);
        EXPECT_FALSE(inserts.Add(this->filled("v_", "5")));
        EXPECT_TRUE(inserts.Add(this->filled("w_", "")));
    }
    EXPECT_TRUE(this->rows(QStringLiteral("SELECT * FROM ") + kindOf<TypeParam>().table).isEmpty());
}

// A row that fails inside a batch fails the batch; inside the caller's
// transaction nothing of it stays once that is taken back.
TEST_F(DbAppRows, ABatchWithAFailingRowFailsAndIsTakenBackWithItsTransaction) {
    // The trigger aborts any card insert named 'bad', so row 60 fails inside whichever batch
    // stores it.
    seed(
        "CREATE TRIGGER refuse BEFORE INSERT ON BusinessCard WHEN NEW.BC_Name = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TDBApp db(path);
    {
        TDBManage::ScopedTransaction all(db);
        ASSERT_TRUE(all.IsOpen());
        RowInserts inserts(db);
        bool stored = true;
        // The loop stops at the first refused Add, so stored reports whether all 100 were
        // accepted.
        for (int i = 0; i < 100 && stored; ++i) {
            BUSINESSCARD card;
            card.CardGroupId = "1";
            card.Name = i == 60 ? QStringLiteral("bad") : QStringLiteral("good%1").arg(i);
            stored = inserts.Add(card);
        }
        ASSERT_TRUE(stored) << "nothing is stored before the flush";
        EXPECT_FALSE(inserts.Flush());
        // The batch failed, yet the caller's transaction is still usable and not marked lost.
        EXPECT_FALSE(all.Lost()) << "the failed row took only itself back";
    }
    // The scope ends without a commit, and a count of 0 shows that none of the good rows stays
    // either.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// The given id " 7 " is trimmed and kept as 7. The quote in the name is stored as typed, and the
// status is set to 0.
TEST_F(DbAppRows, InsertWithAGivenIdKeepsIt) {
    TDBApp db(path);
    CARDGROUP group;
    group.CardGroupId = " 7 ";
    group.CardGroupName = "it's";
    EXPECT_EQ(db.InsertGroup(group), 7);
    EXPECT_EQ(rows("SELECT Grp_Id, Grp_Name, Grp_Status FROM GrpCard"), QStringList{"7|it's|0"});
}

// The stored row has status 12 and its own icon and ring. The update takes the new name and
// department, sets the status to 0 and keeps the stored icon and ring over the record's values.
TEST_F(DbAppRows, UpdateStaffKeepsStoredIconAndRing) {
    seed(
        "INSERT INTO Staff (SC_Id, Dep_Id, SC_IconId, SC_Name, SC_Ring, SC_Stat) "
        "VALUES (5, 0, '3', 'old', 'ring.wav', 12)");
    TDBApp db(path);
    STAFF staff;
    staff.Id = "5";
    staff.DepId = "1";
    staff.Name = QString::fromUtf8("张三");
    staff.IconId = "9";
    staff.Ring = "other.wav";
    EXPECT_EQ(db.UpdateStaff(staff), 0);
    EXPECT_EQ(rows("SELECT SC_IconId, SC_Ring, SC_Name, Dep_Id, SC_Stat FROM Staff"),
              QStringList{QString::fromUtf8("3|ring.wav|张三|1|0")});
}

// One parent kind whose delete also removes its members; parents and children are queries that
// list the remaining parent ids and the parent id of each remaining child.
struct CascadeCase {
    const char* name;
    int (TDBApp::*remove)(const QString&);
    const char* seed;
    const char* parents;
    const char* children;
};
// Lets gtest print a case by its name.
void PrintTo(const CascadeCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteWithDependants : public DbAppRows, public ::testing::WithParamInterface<CascadeCase> {};

// Id 1 owns children in each seed; after the delete, only parent 2 and the children pointing at 2
// are left. Example for groups: children 1,1,2 leave just "2".
TEST_P(DeleteWithDependants, RemovesTheRowAndItsMembersOnly) {
    seed(GetParam().seed);
    TDBApp db(path);
    EXPECT_EQ((db.*GetParam().remove)("1"), 0);
    EXPECT_EQ(rows(GetParam().parents), QStringList{"2"});
    EXPECT_EQ(rows(GetParam().children), QStringList{"2"});
}

// The fourth word of the children query is the child table, e.g. "SELECT Grp_Id FROM BusinessCard"
// gives BusinessCard. The trigger there blocks the member delete, so the member answers -1 and
// parent 1 stays.
TEST_P(DeleteWithDependants, KeepsTheRowWhenItsMembersCannotGo) {
    seed(GetParam().seed);
    seed(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, "
                        "'kept'); END;")
             .arg(QString(GetParam().children).section(' ', 3, 3)));
    TDBApp db(path);
    EXPECT_EQ((db.*GetParam().remove)("1"), -1);
    EXPECT_EQ(rows(GetParam().parents), (QStringList{"1", "2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeleteWithDependants,
    ::testing::Values(
        CascadeCase{"group", &TDBApp::DeleteGroup,
                    "INSERT INTO GrpCard (Grp_Id) VALUES (1),(2);"
                    "INSERT INTO BusinessCard (BC_Id, Grp_Id) VALUES (10,1),(11,1),(12,2);",
                    "SELECT Grp_Id FROM GrpCard", "SELECT Grp_Id FROM BusinessCard"},
        CascadeCase{"department", &TDBApp::DeleteDepartment,
                    "INSERT INTO Department (Dep_Id) VALUES (1),(2);"
                    "INSERT INTO Staff (SC_Id, Dep_Id) VALUES (10,1),(11,2);",
                    "SELECT Dep_Id FROM Department", "SELECT Dep_Id FROM Staff"},
        CascadeCase{"category", &TDBApp::DeleteResourceGroup,
                    "INSERT INTO GrpResource (RGrp_Id) VALUES (1),(2);"
                    "INSERT INTO LocalResource (LR_Id, RGrp_Id) VALUES (10,1),(11,2);",
                    "SELECT RGrp_Id FROM GrpResource", "SELECT RGrp_Id FROM LocalResource"}),
    [](const auto& info) { return std::string(info.param.name); });

// Wraps each member taking an id in one signature; failure is what the member answers for a
// refused id: -1 for most, 0 for the title and note setters.
struct DeleteCase {
    const char* name;
    std::function<int(TDBApp&, const QString&)> remove;
    int failure;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

const DeleteCase kIdMembers[] = {
    {"group", [](TDBApp& db, const QString& id) { return db.DeleteGroup(id); }, -1},
    {"card", [](TDBApp& db, const QString& id) { return db.DeleteCard(id); }, -1},
    {"department", [](TDBApp& db, const QString& id) { return db.DeleteDepartment(id); }, -1},
    {"staff", [](TDBApp& db, const QString& id) { return db.DeleteStaff(id); }, -1},
    {"category", [](TDBApp& db, const QString& id) { return db.DeleteResourceGroup(id); }, -1},
    {"entry", [](TDBApp& db, const QString& id) { return db.DeleteLocalResource(id); }, -1},
    {"leaveword", [](TDBApp& db, const QString& id) { return db.DeleteLeaveWord(id); }, -1},
    {"call", [](TDBApp& db, const QString& id) { return db.DeleteCallRecord(id); }, -1},
    {"recordings", [](TDBApp& db, const QString& id) { return db.DeleteVoiceRecordsOfCall(id); },
     -1},
    {"recording", [](TDBApp& db, const QString& id) { return db.DeleteVoiceRecord(id); }, -1},
    {"title", [](TDBApp& db, const QString& id) { return db.SetLeaveWordTitle("t", id); }, 0},
    {"note", [](TDBApp& db, const QString& id) { return db.SetVoiceNote("n", id); }, 0},
    {"flag", [](TDBApp& db, const QString& id) { return db.ClearCallRecFile(id); }, -1},
};

class IdMembers : public DbAppRows, public ::testing::WithParamInterface<DeleteCase> {};

// Blank, trailing SQL, letters and decimal points are all refused before any entry point is
// called.
TEST_P(IdMembers, MalformedIdAnswersFailureAndRunsNothing) {
    TDBApp db(path);
    const int before = access.totalCalls();
    for (const char* id : {"", " ", "1 OR 1=1", "2;DELETE FROM GrpCard", "x1", "3.0"})
        EXPECT_EQ(GetParam().remove(db, QString::fromLatin1(id)), GetParam().failure) << id;
    EXPECT_EQ(access.totalCalls(), before);
}

// The file does not exist, so the member fails without reaching the library.
TEST_P(IdMembers, WithoutADatabaseAnswersFailure) {
    TDBApp db(folder.file("missing.db"));
    EXPECT_EQ(GetParam().remove(db, "1"), GetParam().failure);
    EXPECT_EQ(access.totalCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Every, IdMembers, ::testing::ValuesIn(kIdMembers),
                         [](const auto& info) { return std::string(info.param.name); });

// DeleteVoiceRecord answers the rows deleted. Removing 10 leaves call 1 with no recording, so its
// flag becomes '0'. Call 2 still has 21 and keeps '1'. Id 99 matches nothing and answers 0.
TEST_F(DbAppRows, DeletingTheLastRecordingClearsTheCallsFlag) {
    seed(
        "INSERT INTO CallRecord (CRec_Id, CRec_RecFile) VALUES (1,'1'),(2,'1');"
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile) VALUES "
        "(10,1,'a'),(20,2,'b'),(21,2,'c');");
    TDBApp db(path);
    EXPECT_EQ(db.DeleteVoiceRecord("10"), 1);
    EXPECT_EQ(db.DeleteVoiceRecord("20"), 1);
    EXPECT_EQ(rows("SELECT CRec_Id, CRec_RecFile FROM CallRecord"), (QStringList{"1|0", "2|1"}));
    EXPECT_EQ(rows("SELECT VRec_Id FROM VoiceRecord"), QStringList{"21"});
    EXPECT_EQ(db.DeleteVoiceRecord("99"), 0);
}

// The id " 1 " is trimmed. Recording 12 belongs to call 2 and is untouched, and deleting an
// already-deleted leaveword answers 0 rows.
TEST_F(DbAppRows, DeletingRowsByIdAnswersRowsDeleted) {
    seed(
        "INSERT INTO CallRecord (CRec_Id) VALUES (1);"
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id) VALUES (10,1),(11,1),(12,2);"
        "INSERT INTO LeaveWord (LW_Id) VALUES (3);");
    TDBApp db(path);
    EXPECT_EQ(db.DeleteVoiceRecordsOfCall("1"), 2);
    EXPECT_EQ(db.DeleteCallRecord(" 1 "), 1);
    EXPECT_EQ(db.DeleteLeaveWord("3"), 1);
    EXPECT_EQ(db.DeleteLeaveWord("3"), 0);
    EXPECT_EQ(rows("SELECT VRec_Id FROM VoiceRecord"), QStringList{"12"});
}

// Text is stored exactly as given: a single quote stays one quote, and "it''s" keeps both quotes.
// A missing id answers 0 rows.
TEST_F(DbAppRows, TitlesAndNotesAreStoredAsTyped) {
    seed(
        "INSERT INTO LeaveWord (LW_Id, LW_Title) VALUES (1, 'x');"
        "INSERT INTO VoiceRecord (VRec_Id, VRec_Note) VALUES (2, 'y');");
    TDBApp db(path);
    const QString title = QString::fromUtf8("王's 留言");
    EXPECT_EQ(db.SetLeaveWordTitle(title, "1"), 1);
    EXPECT_EQ(db.SetVoiceNote("it''s", "2"), 1);
    EXPECT_EQ(db.SetVoiceNote("n", "3"), 0);
    EXPECT_EQ(rows("SELECT LW_Title FROM LeaveWord"), QStringList{title});
    EXPECT_EQ(rows("SELECT VRec_Note FROM VoiceRecord"), QStringList{"it''s"});
}

// ClearCallRecFile answers 0 for an existing call and -1 for a missing one, and leaves the other
// calls alone. ResetAllRecFileFlags sets all three flags, including the '2', to the text '0'.
TEST_F(DbAppRows, RecordingFlagsAreClearedPerCallAndForAll) {
    seed("INSERT INTO CallRecord (CRec_Id, CRec_RecFile) VALUES (1,'1'),(2,'1'),(3,'2');");
    TDBApp db(path);
    EXPECT_EQ(db.ClearCallRecFile("1"), 0);
    EXPECT_EQ(db.ClearCallRecFile("9"), -1);
    EXPECT_EQ(rows("SELECT CRec_RecFile FROM CallRecord"), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(db.ResetAllRecFileFlags(), 0);
    EXPECT_EQ(rows("SELECT CRec_RecFile, typeof(CRec_RecFile) FROM CallRecord WHERE "
                   "CRec_RecFile='0'")
                  .size(),
              3);
}

// Seeds two calls flagged '1', one recording each, and one card group.
class ClearTable : public DbAppRows {
protected:
    void SetUp() override {
        seed(
            "INSERT INTO CallRecord (CRec_Id, CRec_RecFile) VALUES (1,'1'),(2,'1');"
            "INSERT INTO VoiceRecord (VRec_Id, CRec_Id) VALUES (10,1),(11,2);"
            "INSERT INTO GrpCard (Grp_Id) VALUES (1);");
    }
    // One row: call count | recording count | call flags joined by commas (<null> when there are
    // no calls) | group count. As seeded it reads "2|2|1,1|1".
    QStringList state() const {
        return rows(
            "SELECT (SELECT count(*) FROM CallRecord), (SELECT count(*) FROM "
            "VoiceRecord), (SELECT group_concat(CRec_RecFile) FROM CallRecord), "
            "(SELECT count(*) FROM GrpCard)");
    }
};

// Clearing the recordings also sets the flag of every call to 0.
TEST_F(ClearTable, VoiceRecordAlsoClearsEveryCallsFlag) {
    TDBApp db(path);
    EXPECT_EQ(db.ClearTable("VoiceRecord"), 0);
    EXPECT_EQ(state(), QStringList{"2|0|0,0|1"});
}

// Clearing the calls also empties their recordings.
TEST_F(ClearTable, CallRecordAlsoEmptiesVoiceRecord) {
    TDBApp db(path);
    EXPECT_EQ(db.ClearTable("CallRecord"), 0);
    EXPECT_EQ(state(), QStringList{"0|0|<null>|1"});
}

// With a different case, only the recordings are emptied; the call flags stay "1,1".
TEST_F(ClearTable, OtherCaseDeletesOnlyThatTable) {
    TDBApp db(path);
    EXPECT_EQ(db.ClearTable("voicerecord"), 0);
    EXPECT_EQ(state(), QStringList{"2|0|1,1|1"});
}

// Each name is refused before any entry point is called and leaves every table as seeded,
// including a real table outside the user set and a name carrying a second statement.
TEST_F(ClearTable, NamesOutsideTheUserTablesRunNothing) {
    TDBApp db(path);
    const int before = access.totalCalls();
    for (const char* name : {"User", "GrpCard; DELETE FROM CallRecord", "", "sqlite_master"})
        EXPECT_EQ(db.ClearTable(name), -1) << name;
    EXPECT_EQ(access.totalCalls(), before);
    EXPECT_EQ(state(), QStringList{"2|2|1,1|1"});
}

// ClearCards answers 1 and empties the group, staff and resource group tables while calls,
// recordings and leavewords stay. ClearAll then empties everything, and the clear members answer 0
// on empty tables.
TEST_F(ClearTable, AllAndCardsEmptyTheirTables) {
    seed(
        "INSERT INTO LeaveWord (LW_Id) VALUES (1); INSERT INTO Staff (SC_Id) VALUES (1);"
        "INSERT INTO GrpResource (RGrp_Id) VALUES (1);");
    TDBApp db(path);
    EXPECT_EQ(db.ClearCards(), 1);
    EXPECT_EQ(state(), QStringList{"2|2|1,1|0"});
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM Staff) + (SELECT count(*) FROM GrpResource), "
                   "(SELECT count(*) FROM LeaveWord)"),
              QStringList{"0|1"});
    EXPECT_EQ(db.ClearAll(), 0);
    EXPECT_EQ(state(), QStringList{"0|0|<null>|0"});
    EXPECT_EQ(rows("SELECT count(*) FROM LeaveWord"), QStringList{"0"});
    EXPECT_EQ(db.ClearCallRecords(), 0);
    EXPECT_EQ(db.ClearVoiceRecords(), 0);
    EXPECT_EQ(db.ClearLeaveWords(), 0);
}

// The groups, emptied before the failure, are taken back with it: a clear
// is whole or nothing.
TEST_F(ClearTable, ClearingStopsAtTheFirstFailure) {
    // The trigger makes the department delete fail. Each clear answers -1, and the card group
    // emptied before it is still there, so nothing of either clear stays.
    seed(
        "CREATE TRIGGER keep BEFORE DELETE ON Department BEGIN SELECT RAISE(ABORT, 'no'); END;"
        "INSERT INTO Department (Dep_Id) VALUES (1);");
    TDBApp db(path);
    EXPECT_EQ(db.ClearCards(), -1);
    EXPECT_EQ(db.ClearAll(), -1);
    EXPECT_EQ(state(), QStringList{"2|2|1,1|1"});
}

// The second call sees a filled table and adds nothing, so exactly three groups exist.
TEST_F(DbAppRows, DefaultGroupsGoOnlyIntoAnEmptyTable) {
    TDBApp db(path);
    EXPECT_EQ(db.EnsureDefaultGroups(), 0);
    EXPECT_EQ(db.EnsureDefaultGroups(), 0);
    EXPECT_EQ(rows("SELECT * FROM GrpCard ORDER BY Grp_Id"),
              (QStringList{QString::fromUtf8("1|0|普通|0|12"), QString::fromUtf8("2|0|同学|1|12"),
                           QString::fromUtf8("3|0|亲属|2|12")}));
}

// A table holding any row of its own gets no default rows.
TEST_F(DbAppRows, DefaultRowsLeaveAUserMadeTableAlone) {
    seed(
        "INSERT INTO GrpCard VALUES (5,0,'mine',0,0);"
        "INSERT INTO Department (Dep_Id, Dep_Name) VALUES (4,'own');");
    TDBApp db(path);
    EXPECT_EQ(db.EnsureDefaultGroups(), 0);
    EXPECT_EQ(db.EnsureDefaultDepartment(), 0);
    EXPECT_EQ(rows("SELECT Grp_Id FROM GrpCard"), QStringList{"5"});
    EXPECT_EQ(rows("SELECT Dep_Id FROM Department"), QStringList{"4"});
}

// The default department is a single row with id 0.
TEST_F(DbAppRows, DefaultDepartmentIsTheOtherDepartment) {
    TDBApp db(path);
    EXPECT_EQ(db.EnsureDefaultDepartment(), 0);
    EXPECT_EQ(rows("SELECT * FROM Department"),
              QStringList{QString::fromUtf8("0|0|0|其他部门|||||||||0|12")});
}

// Without the count entry point the member cannot tell whether the table is empty, so it answers
// -1 and inserts nothing.
TEST_F(DbAppRows, DefaultRowsNeedACountableTable) {
    access.removeEntryPoint("GetRecordsCount");
    TDBApp db(path);
    EXPECT_EQ(db.EnsureDefaultGroups(), -1);
    EXPECT_TRUE(rows("SELECT * FROM GrpCard").isEmpty());
}

// Outer blanks are trimmed, and two groups with one name give the first, id 2. Inner blanks and
// letter case must match exactly, and a quote in the name is matched as typed.
TEST_F(DbAppRows, IdsByNameTrimTheNameAndTakeTheFirstRow) {
    seed(
        QString::fromUtf8("INSERT INTO GrpCard (Grp_Id, Grp_Name) VALUES (4,'朋友'),(2,'同事'),"
                          "(3,'同事'),(5,'a b');"
                          "INSERT INTO GrpResource (RGrp_Id, RGrp_Name) VALUES (6,'it''s');"));
    TDBApp db(path);
    EXPECT_EQ(db.GetGroupIdByName(QString::fromUtf8(" 朋友 ")), 4);
    EXPECT_EQ(db.GetGroupIdByName(QString::fromUtf8("同事")), 2);
    EXPECT_EQ(db.GetGroupIdByName("a  b"), -1);
    EXPECT_EQ(db.GetGroupIdByName("A B"), -1);
    EXPECT_EQ(db.GetResourceGroupIdByName("it's "), 6);
    EXPECT_EQ(db.GetResourceGroupIdByName("other"), -1);
}

// A name that begins with a full-width blank is stored so by the row saver and
// found again by the same name: both sides trim only blanks up to code 32.
TEST_F(DbAppRows, IdsByNameFindWhatTheRowSaverStored) {
    // The full-width blank is above code 32, so it is stored as part of the name and needed to
    // find it again; outer ASCII blanks are still trimmed.
    TDBApp db(path);
    CARDGROUP group;
    group.CardGroupName = QString::fromUtf8("\u3000朋友");
    const int id = db.InsertGroup(group);
    ASSERT_GT(id, 0);
    EXPECT_EQ(rows("SELECT Grp_Name FROM GrpCard WHERE Grp_Id=" + QString::number(id)),
              QStringList{group.CardGroupName});
    EXPECT_EQ(db.GetGroupIdByName(group.CardGroupName), id);
    EXPECT_EQ(db.GetGroupIdByName(" " + group.CardGroupName + " "), id);
    EXPECT_EQ(db.GetGroupIdByName(QString::fromUtf8("朋友")), -1);
}

// Name, parent and level must all match. A parent that is not a plain number, or an empty level,
// gives -1.
TEST_F(DbAppRows, DepartmentIdMatchesNameParentAndLevel) {
    seed(
        "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name) VALUES "
        "(1,0,0,'Sales'),(2,1,1,'Sales'),(3,1,2,'Sales');");
    TDBApp db(path);
    EXPECT_EQ(db.GetDepartmentId(" Sales", "1", "1"), 2);
    EXPECT_EQ(db.GetDepartmentId("Sales", "0", "0"), 1);
    EXPECT_EQ(db.GetDepartmentId("Sales", "2", "1"), -1);
    EXPECT_EQ(db.GetDepartmentId("Sales", "1 OR 1=1", "1"), -1);
    EXPECT_EQ(db.GetDepartmentId("Sales", "1", ""), -1);
}

// With no file, every member answers -1 without one call reaching the library.
TEST_F(DbAppRows, WithoutADatabaseEveryTableMemberFails) {
    TDBApp db(folder.file("missing.db"));
    EXPECT_EQ(db.InsertGroup(CARDGROUP{}), -1);
    BUSINESSCARD card;
    card.Id = "1";
    EXPECT_EQ(db.UpdateCard(card), -1);
    EXPECT_EQ(db.ResetAllRecFileFlags(), -1);
    EXPECT_EQ(db.ClearTable("GrpCard"), -1);
    EXPECT_EQ(db.ClearAll(), -1);
    EXPECT_EQ(db.ClearCards(), -1);
    EXPECT_EQ(db.EnsureDefaultGroups(), -1);
    EXPECT_EQ(db.EnsureDefaultDepartment(), -1);
    EXPECT_EQ(db.GetGroupIdByName("a"), -1);
    EXPECT_EQ(db.GetDepartmentId("a", "0", "0"), -1);
    EXPECT_EQ(access.totalCalls(), 0);
}

}  // namespace
