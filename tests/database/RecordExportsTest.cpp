/*
 * Tests how TDBApp turns query results into comma-separated list lines for recording groups, call
 * groups, call recordings, voice messages, call records and the picker. Lines are written first
 * into a QStringList, then streamed row by row through a ListFileWriter. ExportFixture supplies
 * db, list, path, seed, fieldsOf and a progress recorder whose calls list start, step and reset
 * events. The streamed suites require each committed file to equal EncodeListFile of the
 * whole-result lines byte for byte, with the same progress. The direction suite requires one pass
 * over a query with an added direction column to write what separate per-direction queries give.
 * Wrong column counts, empty results, bad SQL and a query that fails only on its last row are all
 * covered.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <utility>

#include "database/ExportFixture.h"
#include "database/ExportLines.h"
#include "database/ListFile.h"
#include "database/RecordExports.h"

namespace {

// The main window's query of all call recordings.
const QString kAllVoiceRecords =
    " SELECT VoiceRecord.VRec_Id, CallRecord.CRec_dir,CallRecord.CRec_Name,CallRecord.CRec_Phone,"
    "CallRecord.CRec_CallDate,VoiceRecord.VRec_RecDate,VoiceRecord.VRec_RecSeconds,"
    "VoiceRecord.VRec_RecFile,VoiceRecord.VRec_Note FROM CallRecord, VoiceRecord WHERE "
    "CallRecord.CRec_Id = VoiceRecord.CRec_Id ORDER BY VoiceRecord.VRec_id DESC ";
const QString kAllLeaveWords =
    "SELECT LW_Id, LW_Title, LW_Date, LW_Seconds, LW_RecFile, LW_State  FROM LeaveWord ORDER BY "
    "LW_Id DESC ";
const QString kAllCallRecords =
    "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate,CRec_CallSeconds,CRec_recFile "
    "FROM CallRecord ORDER BY CRec_Id DESC ";
// The picker's voice query has eight columns in its own order, name first and id last. The
// picker's leave-word query has five.
const QString kPickerVoices =
    "SELECT CRec_Name, CRec_Phone, CRec_Dir, VRec_RecDate, VRec_RecSeconds, VRec_Note, "
    "VRec_RecFile, VRec_Id FROM CallRecord, VoiceRecord WHERE CallRecord.CRec_Id = "
    "VoiceRecord.CRec_Id ORDER BY VRec_Id";
const QString kPickerLeaveWords =
    "SELECT LW_Date, LW_Seconds, LW_State, LW_RecFile, LW_Id FROM LeaveWord ORDER BY LW_Id";

class RecordExports : public ExportFixture {
protected:
    // A call with one recording; dir and recFile are SQL literals.
    void addCall(int id, const QString& dir, const QString& recFile, const QString& note,
                 const QString& file = "r.spx") {
        // dir and recFile are spliced in raw, so callers can store NULL, text or numbers in those
        // columns. Each VoiceRecord row reuses the call's id as its own id and as its CRec_Id,
        // which makes the join match exactly one recording per call.
        seed(QString("INSERT INTO CallRecord VALUES (%1, %2, %3, 'Tom', '123', '2026-01-02 10:00', "
                     "61, 60, 0)")
                 .arg(id)
                 .arg(dir, recFile));
        // The file name goes through TDBManage::SqlText to be quoted. The note stays raw so a test
        // can pass NULL or a literal with quotes.
        seed(QString("INSERT INTO VoiceRecord VALUES (%1, %1, %2, '2026-01-02 10:01', 60, 0, %3)")
                 .arg(id)
                 .arg(TDBManage::SqlText(file), note));
    }
};

// cell is the stored direction text. word is what the call lists show, and pickerWord is what the
// picker shows.
struct DirectionCase {
    const char* name;
    const char* cell;
    const char16_t* word;
    const char16_t* pickerWord;
};
void PrintTo(const DirectionCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectionWords : public ::testing::TestWithParam<DirectionCase> {};

// Only the exact texts "0", "1" and "2" map to words. Anything else, including " 1", empty or
// null, gives 未接 in the call lists and an empty word in the picker.
TEST_P(DirectionWords, WordOfTheCell) {
    EXPECT_EQ(QString::fromUtf16(CallDirectionWord(GetParam().cell)),
              QString::fromUtf16(GetParam().word));
    EXPECT_EQ(QString::fromUtf16(PickerDirectionWord(GetParam().cell)),
              QString::fromUtf16(GetParam().pickerWord));
}

INSTANTIATE_TEST_SUITE_P(Cells, DirectionWords,
                         ::testing::Values(DirectionCase{"answered", "0", u"已接", u"已接电话"},
                                           DirectionCase{"dialled", "1", u"已拨", u"已拨电话"},
                                           DirectionCase{"missed", "2", u"未接", u"未接电话"},
                                           DirectionCase{"unknown", "5", u"未接", u""},
                                           DirectionCase{"padded", " 1", u"未接", u""},
                                           DirectionCase{"empty", "", u"未接", u""},
                                           DirectionCase{"null", nullptr, u"未接", u""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(RecordExports, RecordingCategoriesArePadded) {
    // The export answers 1 even though it writes a header and three group lines.
    EXPECT_EQ(db->ExportRecordGroups(list), 1);
    // Recording groups put blanks around every field and pad the quoted names, and 未接 is group 2
    // here. fieldsOf keeps the padding that sits inside the quotes.
    EXPECT_EQ(list, (QStringList{QStringLiteral("分组名称,分组标识,分组层次,序号,录音状态"),
                                 QStringLiteral(" \"  已接电话录音  \", 0, 0, 0, 0 "),
                                 QStringLiteral(" \"  已拨电话录音  \", 1, 0, 0, 0 "),
                                 QStringLiteral(" \"  未接电话录音  \", 2, 0, 0, 0 ")}));
    EXPECT_EQ(fieldsOf(list, 3),
              (QStringList{QStringLiteral("  未接电话录音  "), "2", "0", "0", "0"}));
}

TEST_F(RecordExports, CallCategoriesAreBare) {
    EXPECT_EQ(db->ExportThjlGroups(list), 1);
    // Call groups have no padding, and the order differs from recording groups: 未接 is group 0
    // here.
    EXPECT_EQ(list, (QStringList{QStringLiteral("分组名称,分组标识,分组层次,序号,录音状态"),
                                 QStringLiteral("\"未接电话\",0,0,0,0"),
                                 QStringLiteral("\"已接电话\",1,0,0,0"),
                                 QStringLiteral("\"已拨电话\",2,0,0,0")}));
}

TEST_F(RecordExports, VoiceRecordLines) {
    addCall(1, "0", "'1'", "'(NULL)'");
    addCall(2, "5", "'1'", "''", "my call.spx");
    addCall(3, "NULL", "'1'", QStringLiteral("'客户, \"重要\"'"));
    // Rows come in descending VRec_id order, so call 3 with a NULL direction is the first line.
    // Its note is quoted, with the inner quotes doubled. The file name is written without quotes
    // even when it holds a blank. A "(NULL)" note becomes an empty quoted field.
    EXPECT_EQ(db->ExportVoiceRecords(list, kAllVoiceRecords), 3);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(
        list[0],
        QStringLiteral("序号,录音状态,姓名,电话号码,电话时间,录音时间,录音时长,录音文件名,备注"));
    EXPECT_EQ(list[1], QStringLiteral("3,\"未接\",\"Tom\",\"123\",\"2026-01-02 10:00\","
                                      "\"2026-01-02 10:01\",60,r.spx,\"客户, \"\"重要\"\"\""));
    EXPECT_EQ(fieldsOf(list, 2).value(1), QStringLiteral("未接"));
    EXPECT_EQ(fieldsOf(list, 2).value(7), "my call.spx");
    EXPECT_TRUE(list[3].endsWith(",r.spx,\"\"")) << list[3].toStdString();
    EXPECT_EQ(fieldsOf(list, 3).value(1), QStringLiteral("已接"));
    EXPECT_EQ(fieldsOf(list, 3).size(), 9);
    // Progress announces the three rows, steps once per row, then resets.
    EXPECT_EQ(progress.calls, (QStringList{"start 3", "step", "step", "step", "reset"}));
}

TEST_F(RecordExports, LeaveWordLines) {
    seed(QStringLiteral("INSERT INTO LeaveWord VALUES (4, 'a.spx', '问候', '2026-01-03', 9, 1)"));
    seed("INSERT INTO LeaveWord VALUES (5, 'b.spx', 'x', '2026-01-04', 7, 10)");
    // LW_Id is written quoted, unlike the other exports' ids. State 1 shows 自动应答语, and state 10
    // shows an empty quoted field.
    EXPECT_EQ(db->ExportLeaveWords(list, kAllLeaveWords), 2);
    EXPECT_EQ(
        list,
        (QStringList{QStringLiteral("序号,标题,录音时间,录音时长,录音文件名,本地录音状态"),
                     "\"5\",\"x\",\"2026-01-04\",7,\"b.spx\",\"\"",
                     QStringLiteral("\"4\",\"问候\",\"2026-01-03\",9,\"a.spx\",\"自动应答语\"")}));
}

TEST_F(RecordExports, CallRecordLinesShowTheRecordingFlag) {
    addCall(1, "2", "'1'", "''");
    addCall(2, "1", "'0'", "''");
    addCall(3, "0", "'2'", "''");
    addCall(4, "1", "NULL", "''");
    // From the expected lines: recFile '1' adds a seventh field 有 and '0' adds 无. '2' and NULL add
    // no seventh field, leaving six fields.
    EXPECT_EQ(db->ExportCallRecords(list, kAllCallRecords), 4);
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0], QStringLiteral("序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件"));
    EXPECT_EQ(list[4], QStringLiteral("1,\"未接\",\"Tom\",\"123\",\"2026-01-02 10:00\",61,\"有\""));
    EXPECT_EQ(fieldsOf(list, 3).value(6), QStringLiteral("无"));
    EXPECT_EQ(fieldsOf(list, 2).size(), 6);
    EXPECT_EQ(list[1], QStringLiteral("4,\"已拨\",\"Tom\",\"123\",\"2026-01-02 10:00\",61"));
}

TEST_F(RecordExports, OtherColumnCountGivesNoLinesButTheRowCount) {
    addCall(1, "0", "'1'", "''");
    // A result with a column count the export does not expect writes no lines but still answers
    // the row count. Progress only resets.
    EXPECT_EQ(db->ExportCallRecords(list, "SELECT CRec_Id, CRec_Dir FROM CallRecord"), 1);
    EXPECT_EQ(db->ExportVoiceRecords(list, kAllCallRecords), 1);
    EXPECT_EQ(db->ExportLeaveWords(list, kAllCallRecords), 1);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(progress.calls, (QStringList{"reset", "reset", "reset"}));
}

TEST_F(RecordExports, NoRowsAndFailedQueries) {
    // An empty result answers 0 and only resets progress. A query that fails to run answers 0 and
    // reports no progress at all.
    EXPECT_EQ(db->ExportVoiceRecords(list, kAllVoiceRecords), 0);
    EXPECT_EQ(progress.calls, QStringList{"reset"});
    progress.calls.clear();
    EXPECT_EQ(db->ExportCallRecords(list, "SELECT nothing FROM nowhere"), 0);
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(RecordExports, PickerLines) {
    addCall(1, "5", "'1'", "'(NULL)'", "/rec/a b.spx");
    seed(QStringLiteral(
        "INSERT INTO LeaveWord VALUES (4, '/lw/1.spx', '问候', '2026-01-03', 9, 1)"));
    // Voice lines come first, then leave-word lines, and the call adds no progress events.
    // Direction 5 and the "(NULL)" note both become empty quoted fields. The leave-word line
    // leaves name and phone as blank fields and puts 本地录音 where the direction goes.
    EXPECT_EQ(db->ExportCallList(list, kPickerVoices, kPickerLeaveWords), 1);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0],
              "0,\"Tom\",\"123\",\"\",\"2026-01-02 10:01\",\"60\",\"\",\"/rec/a b.spx\",1");
    EXPECT_EQ(list[1],
              QStringLiteral("0 , , ,本地录音,\"2026-01-03\",\"9\",\"1\",\"/lw/1.spx\",4"));
    EXPECT_EQ(fieldsOf(list, 1), (QStringList{"0", "", "", QStringLiteral("本地录音"), "2026-01-03",
                                              "9", "1", "/lw/1.spx", "4"}));
    EXPECT_EQ(fieldsOf(list, 0).size(), 9);
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(RecordExports, PickerSkipsResultsOfOtherShapes) {
    addCall(1, "0", "'1'", "''");
    seed("INSERT INTO LeaveWord VALUES (4, 'a.spx', 't', 'd', 9, 1)");
    // Empty queries answer 0. A wrong-shaped voice query with a wrong-shaped leave-word query
    // still answers 1 but adds no lines.
    EXPECT_EQ(db->ExportCallList(list, "", ""), 0);
    EXPECT_EQ(db->ExportCallList(list, kAllCallRecords, "SELECT LW_Id, LW_Date FROM LeaveWord"), 1);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(db->ExportCallList(list, "", kPickerLeaveWords), 1);
    EXPECT_EQ(list.size(), 1);
}

// The count before a streamed export is the rows the query gives, also
// where the order it drops from an ordered query is not the query's last
// clause, or only looks like one inside a text or a subquery.
TEST_F(RecordExports, CountedRowsAreTheRowsTheQueryGives) {
    // Odd ids get direction 1 and even ids direction 0, so the WHERE case below matches ids 1, 3
    // and 5.
    for (int id = 1; id <= 5; ++id) addCall(id, QString::number(id % 2), "'1'", "''");
    const QString calls = "SELECT CRec_Id, CRec_Name FROM CallRecord ";
    // Each query defeats a naive search for a trailing ORDER BY. Some have a LIMIT or OFFSET after
    // it, or the words inside a quoted text. Others put it inside a subquery, after a UNION, or
    // after a GROUP BY that changes the row count.
    const QString queries[] = {
        kAllCallRecords,
        calls + "WHERE CRec_Dir = 1 order by CRec_Id desc, CallRecord.CRec_Name",
        calls + "ORDER BY CRec_Id LIMIT 2",
        calls + "ORDER BY CRec_Id DESC LIMIT 1 OFFSET 3",
        calls + "WHERE CRec_Name <> ' ORDER BY CRec_Id' ORDER BY CRec_Id",
        calls + "WHERE CRec_Name = 'Tom ORDER BY CRec_Id'",
        "SELECT * FROM (" + calls + "ORDER BY CRec_Id LIMIT 3)",
        calls + "UNION ALL " + calls + "ORDER BY 1",
        "SELECT CRec_Id, count(*) FROM CallRecord GROUP BY CRec_Dir ORDER BY CRec_Id",
    };
    for (const QString& sql : queries) {
        int rows = 0;
        ASSERT_TRUE(db->EachRow(sql, [&](TDBManage::RowCells) { return ++rows; }))
            << sql.toStdString();
        EXPECT_EQ(CountQueryRows(*db, sql), rows) << sql.toStdString();
    }
    // A query that cannot run counts as -1, not 0.
    EXPECT_EQ(CountQueryRows(*db, "SELECT nothing FROM nowhere ORDER BY nothing"), -1);
}

// ---- the same exports written into a file as the rows are read

namespace {

using ListExport = int (TDBApp::*)(QStringList&, const QString&);
using FileExport = int (TDBApp::*)(ListFileWriter&, const QString&);

// toList and toFile point at the two overloads of one export, picked by the member-pointer types.
// lastRow is a condition that matches only the row the query yields last.
struct StreamCase {
    const char* name;
    ListExport toList;
    FileExport toFile;
    const QString* sql;
    const char* lastRow;  // a condition true of the last row the query gives
};
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamedRecordExports : public RecordExports,
                              public ::testing::WithParamInterface<StreamCase> {
protected:
    // What the streamed export answered, and the bytes its file holds once
    // committed (none when it answered no rows).
    std::pair<int, QByteArray> streamed(const QString& sql) {
        // The writer uses AtomicOnly durability. The writer is committed only when rows are
        // positive, so a zero or failed export returns empty bytes and never commits the file.
        const QString file = path + ".list";
        ListFileWriter writer(file, platform::SafeSave::Durability::AtomicOnly);
        // Calls the file overload through the member pointer on the fixture's TDBApp.
        const int rows = (db.get()->*GetParam().toFile)(writer, sql);
        if (rows <= 0) return {rows, QByteArray()};
        writer.commit();
        QFile written(file);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return {rows, written.readAll()};
    }
    void seedEveryKindOfRow() {
        // The seeded rows cover a "(NULL)" note, an unknown direction, a NULL note, a NULL
        // direction, a NULL recording flag and an empty file name. One leave-word row has NULL in
        // most columns and a title needing quotes.
        addCall(1, "0", "'1'", "'(NULL)'");
        addCall(2, "5", "'0'", "NULL", "my call.spx");
        addCall(3, "NULL", "'2'", QStringLiteral("'客户, \"重要\"'"));
        addCall(4, "1", "NULL", "''", "");
        seed(QStringLiteral(
            "INSERT INTO LeaveWord VALUES (4, 'a.spx', '问候', '2026-01-03', 9, 1)"));
        seed("INSERT INTO LeaveWord VALUES (5, NULL, 'x, \"y\"', NULL, NULL, 10)");
    }
};

}  // namespace

// Byte for byte the lines the whole-result export gives, with the same
// progress: the rows counted first, then a step per row.
TEST_P(StreamedRecordExports, SameLinesAndProgressAsTheWholeResult) {
    seedEveryKindOfRow();
    const int rows = (db.get()->*GetParam().toList)(list, *GetParam().sql);
    ASSERT_GT(rows, 0);
    const QStringList wholeProgress = progress.calls;
    progress.calls.clear();
    // EncodeListFile turns the whole-result lines into the exact bytes the streamed file must
    // hold. The progress recorded while streaming must repeat the whole-result sequence.
    EXPECT_EQ(streamed(*GetParam().sql), std::make_pair(rows, EncodeListFile(list)));
    EXPECT_EQ(progress.calls, wholeProgress);
    // Without a receiver the rows are not counted at all.
    const ScopedExportProgress quiet(nullptr);
    EXPECT_EQ(streamed(*GetParam().sql), std::make_pair(rows, EncodeListFile(list)));
}

// Cells that the lines must quote, break-free, or write as their text gives
// them: quotes, commas, blanks and line breaks in every kind of field, texts
// where a number is kept, and bytes that are not valid in the code page.
TEST_P(StreamedRecordExports, AwkwardCellsGiveTheSameBytesAsTheWholeResult) {
    // invalid is a byte sequence cast to TEXT so SQLite returns it unchanged as a text cell.
    const QString invalid = "CAST(X'41803F81FF42' AS TEXT)";
    const QString split = "CAST(X'B0' AS TEXT)";  // the first byte of a character alone
    // Cells hold quotes, commas, CR/LF breaks and a text '6,1' where a number is expected. Row 2
    // stores the direction as a number and the recording flag as text.
    seed(
        "INSERT INTO CallRecord VALUES (1, '0', '1', 'a \"b\", c', 'x\r\ny\rz\nw', "
        "'\"\"', '6,1', 0, 0)");
    seed(QStringLiteral("INSERT INTO CallRecord VALUES (2, 1, '0', %1, '电话 1', %2, ' 7', 0, 0)")
             .arg(invalid, split));
    seed(QStringLiteral("INSERT INTO CallRecord VALUES (3, 2, NULL, NULL, '', NULL, NULL, 0, 0)"));
    seed(
        QStringLiteral("INSERT INTO VoiceRecord VALUES (1, 1, 'my \"rec\".spx', 'd,1', 'x y', 0, "
                       "'line\r\nbreak')"));
    seed(QStringLiteral("INSERT INTO VoiceRecord VALUES (2, 2, %1, %2, %1, 0, %2)")
             .arg(invalid, split));
    seed(QStringLiteral("INSERT INTO VoiceRecord VALUES (3, 3, '文件,1', NULL, NULL, 0, NULL)"));
    seed(QStringLiteral("INSERT INTO LeaveWord VALUES (4, %1, %2, 'a\nb', '9 9', 1)")
             .arg(invalid, split));
    // The whole-result export is the reference. The stream must reproduce its bytes for every
    // awkward cell.
    const int rows = (db.get()->*GetParam().toList)(list, *GetParam().sql);
    ASSERT_GT(rows, 0);
    const ScopedExportProgress quiet(nullptr);
    EXPECT_EQ(streamed(*GetParam().sql), std::make_pair(rows, EncodeListFile(list)));
}

TEST_P(StreamedRecordExports, NoRowsOtherColumnsAndFailuresWriteNothing) {
    // The fixture starts with no rows, so the seeded query answers 0.
    EXPECT_EQ(streamed(*GetParam().sql).first, 0);  // no rows yet
    seedEveryKindOfRow();
    EXPECT_EQ(streamed("SELECT CRec_Id, CRec_Dir FROM CallRecord").first, 0);
    EXPECT_EQ(streamed("SELECT nothing FROM nowhere").first, 0);
    // The last row fails after the others were handed over: nothing counts.
    const QString failsPartWay =
        QString(*GetParam().sql)
            .replace("ORDER BY", QString("AND abs(CASE WHEN %1 THEN -9223372036854775807 - 1 "
                                         "ELSE 1 END) ORDER BY")
                                     .arg(GetParam().lastRow));
    int handedOver = 0;
    EXPECT_FALSE(db->EachRow(failsPartWay, [&](TDBManage::RowCells) { return ++handedOver; }));
    // Rows really were handed over before the failure. The streamed export must still answer 0, so
    // a partial file is never committed.
    EXPECT_GT(handedOver, 0);
    EXPECT_EQ(streamed(failsPartWay).first, 0);
}

namespace {

// These variants add a WHERE clause so the failing condition can be joined with AND. The voice
// query already has one.
const QString kAllLeaveWordsOfIdsAbove0 =
    "SELECT LW_Id, LW_Title, LW_Date, LW_Seconds, LW_RecFile, LW_State FROM LeaveWord WHERE "
    "LW_Id > 0 ORDER BY LW_Id DESC ";
const QString kAllCallRecordsOfIdsAbove0 =
    "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate,CRec_CallSeconds,CRec_recFile "
    "FROM CallRecord WHERE CRec_Id > 0 ORDER BY CRec_Id DESC ";

}  // namespace

// Each case passes the same member name twice. The ListExport and FileExport pointer types select
// the list overload and the file overload.
INSTANTIATE_TEST_SUITE_P(Exports, StreamedRecordExports,
                         ::testing::Values(StreamCase{"voice_records", &TDBApp::ExportVoiceRecords,
                                                      &TDBApp::ExportVoiceRecords,
                                                      &kAllVoiceRecords, "VoiceRecord.VRec_Id = 1"},
                                           StreamCase{"leave_words", &TDBApp::ExportLeaveWords,
                                                      &TDBApp::ExportLeaveWords,
                                                      &kAllLeaveWordsOfIdsAbove0, "LW_Id = 4"},
                                           StreamCase{"call_records", &TDBApp::ExportCallRecords,
                                                      &TDBApp::ExportCallRecords,
                                                      &kAllCallRecordsOfIdsAbove0, "CRec_Id = 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the call lists of every direction from one pass

namespace {

// The added last column repeats directions 0, 1 and 2 and is NULL for any other value. The
// by-direction export reads it to pick the file a row goes to.
const QString kCallRecordsWithDirection =
    "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate,CRec_CallSeconds, "
    "CRec_recFile, CASE WHEN CRec_Dir = 0 THEN 0 WHEN CRec_Dir = 1 THEN 1 WHEN CRec_Dir = 2 "
    "THEN 2 END FROM CallRecord ORDER BY CRec_Id DESC ";

class CallListsByDirection : public RecordExports {
protected:
    QString fileOf(const QString& name) const { return path + "." + name; }
    // The bytes of a committed file, none when it got no rows.
    static QByteArray committed(ListFileWriter& writer, int rows, const QString& file) {
        // Zero or failed results are not committed and give empty bytes.
        if (rows <= 0) return {};
        writer.commit();
        QFile written(file);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return written.readAll();
    }
    // What ExportCallRecords writes for one query on its own.
    std::pair<int, QByteArray> alone(const QString& sql, const QString& name) {
        // Writes one query through the single-list file export, as the reference for a file of the
        // one pass.
        ListFileWriter writer(fileOf(name), platform::SafeSave::Durability::AtomicOnly);
        const int rows = db->ExportCallRecords(writer, sql);
        return {rows, committed(writer, rows, fileOf(name))};
    }
    // What the one pass writes into the list of every call and, with
    // `directions` of them taken, into those of each direction.
    std::pair<int, QByteArray> together(const QString& sql, std::pair<int, QByteArray> (&of)[3],
                                        int directions = 3) {
        constexpr auto atomic = platform::SafeSave::Durability::AtomicOnly;
        ListFileWriter all(fileOf("all"), atomic);
        ListFileWriter d0(fileOf("d0"), atomic), d1(fileOf("d1"), atomic), d2(fileOf("d2"), atomic);
        // Fewer directions leave the later slots null, so those directions have no writer.
        ListFileWriter* const byDirection[3] = {&d0, directions > 1 ? &d1 : nullptr,
                                                directions > 2 ? &d2 : nullptr};
        // The counts start at -1, so any slot the export does not set shows up in the result.
        int rows[3] = {-1, -1, -1};
        const int allRows = db->ExportCallRecordsByDirection(all, byDirection, rows, sql);
        for (int d = 0; d < 3; ++d)
            of[d] = {rows[d], byDirection[d] ? committed(*byDirection[d], rows[d],
                                                         fileOf(QString("d%1").arg(d)))
                                             : QByteArray()};
        return {allRows, committed(all, allRows, fileOf("all"))};
    }
};

}  // namespace

// Each file holds byte for byte what the query of its own direction gives,
// cells the lines must quote and directions stored in any form included;
// a call of no direction is only in the list of every call.
TEST_F(CallListsByDirection, EachFileHoldsWhatItsOwnQueryGives) {
    // The progress receiver is removed because only lines and counts are compared here.
    const ScopedExportProgress quiet(nullptr);
    // Directions are stored as text, numbers, NULL, out-of-range values, '2.0', ' 1' and 'x'. Only
    // some of these land in a direction file, but every row is in the list of every call.
    seed(
        "INSERT INTO CallRecord VALUES (1, '0', '1', 'a \"b\", c', 'x\r\ny', '\"\"', '6,1', 0, "
        "0)");
    seed(
        QStringLiteral("INSERT INTO CallRecord VALUES (2, 1, '0', '王', '电话 1', NULL, ' 7', 0, "
                       "0)"));
    seed("INSERT INTO CallRecord VALUES (3, 2, NULL, NULL, '', NULL, NULL, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (4, NULL, '1', 'n', '1', 'd', 1, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (5, 5, '1', 'five', '1', 'd', 1, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (6, '2.0', '1', 'real', '1', 'd', 1, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (7, ' 1', '1', 'blank', '1', 'd', 1, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (8, 'x', '1', 'text', '1', 'd', 1, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (9, 0, '2', 'again', '1', 'd', 1, 0, 0)");
    std::pair<int, QByteArray> of[3];
    const auto all = together(kCallRecordsWithDirection, of);
    // The list of every call must equal the plain seven-column query exactly, with the direction
    // column left out of the lines.
    EXPECT_EQ(all, alone(kAllCallRecords, "own_all"));
    EXPECT_EQ(all.first, 9);
    int rows = 0;
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        // The reference query for a direction inserts a WHERE on CRec_Dir into the plain query.
        const QString own =
            QString(kAllCallRecords)
                .replace("FROM CallRecord", QString("FROM CallRecord WHERE CRec_Dir = %1").arg(d));
        EXPECT_EQ(of[d], alone(own, QString("own_d%1").arg(d)));
        EXPECT_GT(of[d].first, 0);
        rows += of[d].first;
    }
    // Calls of no direction make the three direction counts add up to fewer than all nine rows.
    EXPECT_LT(rows, all.first);
}

// A direction without calls gets no rows and its file no line; one not
// asked for is not written; a query that fails part way counts nothing.
TEST_F(CallListsByDirection, NoRowsNoFileAndFailuresCountNothing) {
    const ScopedExportProgress quiet(nullptr);
    std::pair<int, QByteArray> of[3];
    // With no rows, every list answers 0.
    EXPECT_EQ(together(kCallRecordsWithDirection, of).first, 0);
    for (const auto& file : of) EXPECT_EQ(file.first, 0);
    seed("INSERT INTO CallRecord VALUES (1, 0, '1', 'a', '1', 'd', 1, 0, 0)");
    seed("INSERT INTO CallRecord VALUES (2, 2, '1', 'b', '1', 'd', 1, 0, 0)");
    // With one direction asked for, the other two must report 0 rows and no bytes, while the list
    // of every call still holds both rows.
    EXPECT_EQ(together(kCallRecordsWithDirection, of, 1).first, 2);
    EXPECT_EQ(of[0].first, 1);
    EXPECT_EQ(of[1], std::make_pair(0, QByteArray()));
    EXPECT_EQ(of[2], std::make_pair(0, QByteArray()));
    // abs() of the smallest 64-bit integer fails on call 1, which comes last in the descending
    // order. The whole pass must then answer 0 in every slot.
    const QString failsPartWay =
        QString(kCallRecordsWithDirection)
            .replace("ORDER BY",
                     "WHERE abs(CASE WHEN CRec_Id = 1 THEN -9223372036854775807 - 1 "
                     "ELSE 1 END) ORDER BY");
    EXPECT_EQ(together(failsPartWay, of).first, 0);
    for (const auto& file : of) EXPECT_EQ(file.first, 0);
    // The list of every call's own query shape, without the direction, is refused.
    EXPECT_EQ(together(kAllCallRecords, of).first, 0);
}
