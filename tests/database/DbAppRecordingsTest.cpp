/*
 * Tests the TDBApp calls that look up and reconcile recordings: files per call or per table, voice
 * notes, HasRecordings, and the steps that mark fetched files present, delete the rest and settle
 * each call's recording flag. Each test seeds the fixture database and opens a TDBApp on it. The
 * Reconciliation fixture adds five calls with their voice records and two leave words.
 */
#include <gtest/gtest.h>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"

namespace {

using DbAppRecordings = DbFixture;

TEST_F(DbAppRecordings, RecordingsOfACallEachEndWithCommaAndBlank) {
    seed(
        "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile) VALUES "
        "(1,7,'rec/a.spx'),(2,7,'rec/b.spx'),(3,8,'rec/c.spx');");
    TDBApp db(path);
    // Each file is followed by comma and blank, the last one too; an id with SQL appended gives
    // nothing.
    EXPECT_EQ(db.GetRecordingsOfCall("7"), "rec/a.spx, rec/b.spx, ");
    EXPECT_EQ(db.GetRecordingsOfCall("9"), "");
    EXPECT_EQ(db.GetRecordingsOfCall("7 OR 1=1"), "");
}

TEST_F(DbAppRecordings, RecordingFilesComeOnlyForTheExactTableNames) {
    seed(
        "INSERT INTO VoiceRecord (VRec_Id, VRec_RecFile) VALUES (1,'v1'),(2,'v2');"
        "INSERT INTO LeaveWord (LW_Id, LW_RecFile) VALUES (1,'l1');");
    TDBApp db(path);
    // Table names must match exactly, case included, and here each file ends with a comma and no
    // blank.
    EXPECT_EQ(db.GetRecordingFiles("VoiceRecord"), "v1,v2,");
    EXPECT_EQ(db.GetRecordingFiles("LeaveWord"), "l1,");
    EXPECT_EQ(db.GetRecordingFiles("leaveword"), "");
    EXPECT_EQ(db.GetRecordingFiles("CallRecord"), "");
}

TEST_F(DbAppRecordings, VoiceNoteOrASingleBlank) {
    seed(
        QString::fromUtf8("INSERT INTO VoiceRecord (VRec_Id, VRec_RecFile, VRec_Note) VALUES "
                          "(1,'it''s.spx','客户''s 备注'),(2,'null.spx',NULL),"
                          "(3,'text.spx','(NULL)'),(4,'empty.spx','');"));
    TDBApp db(path);
    EXPECT_EQ(db.GetVoiceNote("it's.spx"), QString::fromUtf8("客户's 备注"));
    // A NULL note, the text (NULL), a name in other case and an unknown file all give one blank,
    // but an empty note gives an empty string.
    EXPECT_EQ(db.GetVoiceNote("null.spx"), " ");
    EXPECT_EQ(db.GetVoiceNote("text.spx"), " ");
    EXPECT_EQ(db.GetVoiceNote("empty.spx"), "");
    EXPECT_EQ(db.GetVoiceNote("IT'S.spx"), " ");
    EXPECT_EQ(db.GetVoiceNote("none.spx"), " ");
}

TEST_F(DbAppRecordings, HasRecordingsLooksAtBothTables) {
    {
        // Each check opens a new TDBApp after the seed it depends on.
        TDBApp db(path);
        EXPECT_FALSE(db.HasRecordings());
    }
    seed("INSERT INTO LeaveWord (LW_Id) VALUES (1);");
    {
        TDBApp db(path);
        EXPECT_TRUE(db.HasRecordings());
    }
    seed("DELETE FROM LeaveWord; INSERT INTO VoiceRecord (VRec_Id) VALUES (1);");
    TDBApp db(path);
    EXPECT_TRUE(db.HasRecordings());
    TDBApp missing(folder.file("missing.db"));
    EXPECT_FALSE(missing.HasRecordings());
}

TEST_F(DbAppRecordings, WithoutADatabaseQueriesAnswerEmpty) {
    TDBApp db(folder.file("missing.db"));
    EXPECT_EQ(db.GetVoiceNote("a"), " ");
    EXPECT_EQ(db.GetRecordingsOfCall("1"), "");
    EXPECT_EQ(db.GetRecordingFiles("LeaveWord"), "");
    EXPECT_EQ(db.SetVoiceFilePresent("a"), -1);
    EXPECT_EQ(db.SetLeaveWordFilePresent("a"), -1);
    EXPECT_EQ(db.DeleteMissingVoiceRecords(), -1);
    EXPECT_EQ(db.DeleteMissingLeaveWords(), -1);
    // Settling the flags answers 0 while the other changes answer -1, and no access call is made
    // at all.
    EXPECT_EQ(db.SettleRecFileFlags(), 0);
    EXPECT_EQ(db.ClearRecFileFlags(), -1);
    EXPECT_EQ(access.totalCalls(), 0);
}

// A received database: call 1 has two recordings, call 2 one, call 3 one
// whose status was already 10, call 4 one whose file is also a voice
// message; a second voice message was not fetched.
class Reconciliation : public DbAppRecordings {
protected:
    void SetUp() override {
        seed(
            "INSERT INTO CallRecord (CRec_Id, CRec_RecFile) VALUES (1,'1'),(2,'1'),(3,'1'),"
            "(4,'1'),(5,'0');"
            "INSERT INTO VoiceRecord (VRec_Id, CRec_Id, VRec_RecFile, VRec_Status) VALUES "
            "(1,1,'/rec/a.spx',0),(2,1,'/rec/b.spx',0),(3,2,'/rec/c.spx',0),"
            "(4,3,'/rec/d.spx',10),(5,4,'/rec/it''s.spx',0);"
            "INSERT INTO LeaveWord (LW_Id, LW_RecFile, LW_State) VALUES "
            "(1,'/rec/it''s.spx',0),(2,'/rec/f.spx',0);");
    }
    // What the reconcile command does with the list of fetched files.
    void reconcile(TDBApp& db, const QStringList& fetched) {
        for (const QString& file : fetched) {
            db.SetVoiceFilePresent(file);
            db.SetLeaveWordFilePresent(file);
        }
        // Any nonzero answer from the delete and settle steps fails the calling test.
        EXPECT_EQ(db.DeleteMissingVoiceRecords(), 0);
        EXPECT_EQ(db.DeleteMissingLeaveWords(), 0);
        EXPECT_EQ(db.SettleRecFileFlags(), 0);
    }
};

TEST_F(Reconciliation, KeepsWhatWasFetchedAndSettlesTheCallFlags) {
    TDBApp db(path);
    // /REC/C.SPX does not match /rec/c.spx, so voice 3 is deleted with voice 2, while voice 4
    // stays because its status was already 10.
    reconcile(db, {"/rec/a.spx", "/rec/it's.spx", "/REC/C.SPX"});
    EXPECT_EQ(rows("SELECT VRec_Id, VRec_Status FROM VoiceRecord ORDER BY VRec_Id"),
              (QStringList{"1|10", "4|10", "5|10"}));
    EXPECT_EQ(rows("SELECT LW_Id, LW_State FROM LeaveWord"), QStringList{"1|10"});
    // Only calls marked in this run end at 1, call 1 by a.spx and call 4 by it's.spx; call 3 ends
    // at 0 though it keeps its recording.
    EXPECT_EQ(rows("SELECT CRec_Id, CRec_RecFile FROM CallRecord ORDER BY CRec_Id"),
              (QStringList{"1|1", "2|0", "3|0", "4|1", "5|0"}));
}

TEST_F(Reconciliation, SettingAFilePresentMarksItsCall) {
    TDBApp db(path);
    EXPECT_EQ(db.SetVoiceFilePresent("/rec/b.spx"), 0);
    // A file with no record still answers 0.
    EXPECT_EQ(db.SetVoiceFilePresent("/rec/none.spx"), 0);
    EXPECT_EQ(db.SetLeaveWordFilePresent("/rec/f.spx"), 0);
    // Marking b.spx sets call 1's flag to 2, not 1.
    EXPECT_EQ(rows("SELECT CRec_RecFile FROM CallRecord WHERE CRec_Id=1"), QStringList{"2"});
    EXPECT_EQ(rows("SELECT VRec_Status FROM VoiceRecord WHERE VRec_Id=2"), QStringList{"10"});
    EXPECT_EQ(rows("SELECT LW_State FROM LeaveWord WHERE LW_Id=2"), QStringList{"10"});
}

TEST_F(Reconciliation, NothingFetchedKeepsTheCallsWithoutRecordings) {
    TDBApp db(path);
    EXPECT_EQ(db.ClearTable("LeaveWord"), 0);
    EXPECT_EQ(db.ClearTable("VoiceRecord"), 0);
    EXPECT_EQ(db.ClearRecFileFlags(), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM VoiceRecord"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM LeaveWord"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT group_concat(CRec_RecFile) FROM CallRecord"), QStringList{"0,0,0,0,0"});
}

TEST_F(Reconciliation, AnEmptyListRemovesEveryRecordingNotAlreadyPresent) {
    TDBApp db(path);
    reconcile(db, {});
    // Only voice 4, already at status 10, survives, and every call flag ends at 0.
    EXPECT_EQ(rows("SELECT VRec_Id FROM VoiceRecord"), QStringList{"4"});
    EXPECT_EQ(rows("SELECT count(*) FROM LeaveWord"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT group_concat(CRec_RecFile) FROM CallRecord"), QStringList{"0,0,0,0,0"});
}

}  // namespace
