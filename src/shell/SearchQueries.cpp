/*
 * Turns what the user typed into SQL statements for the card and staff search and for the three
 * record searches. Every field goes through contains, which builds a NULL-safe LIKE test, so an
 * empty field matches every row. The tests are joined with AND, and an inverted search wraps them
 * in NOT. Join conditions and category filters stay outside the NOT, so inverting only flips the
 * typed conditions. Any input that cannot be expressed yields an empty statement, which the caller
 * takes as no query.
 */
#include "shell/SearchQueries.h"

#include <QRegularExpression>
#include <QStringList>

#include "database/Dbmanage.h"
#include "platform/AnsiText.h"
#include "shell/TreeNodes.h"

namespace shell {

namespace {

// Both keywords are tested over all fourteen card columns, in the same way as the staff columns
// below.
const QStringList kCardColumns = {"bc_name",      "bc_company",      "bc_mobile",    "bc_mobile2",
                                  "bc_phone",     "bc_anotherphone", "bc_homephone", "bc_fax",
                                  "bc_address",   "bc_email",        "bc_title",     "bc_note",
                                  "bc_extension", "bc_extension2"};
// Both keywords are tested over all twelve, in plain and inverted searches
// alike, so that a second phone number is found wherever it was typed.
const QStringList kStaffColumns = {"sc_name",      "sc_title",  "sc_mobile",    "sc_mobile2",
                                   "SC_Phone",     "SC_Phone2", "SC_Extension", "SC_Extension2",
                                   "SC_HomePhone", "SC_Email",  "SC_note",      "SC_Business"};

// NULL reads as empty text: a NOT of the condition then holds exactly where
// the condition does not. A value holding a character GBK lacks is in no
// stored text; sent as GBK it would search for "?" instead.
QString contains(const QString& column, const QString& value) {
    // "0" is a condition that is always false, so a plain search finds nothing, while inside NOT
    // it holds for every row.
    if (!platform::ansiHolds(value)) return QStringLiteral("0");
    // For column CRec_Name and value "li" this gives IFNULL(CRec_Name, '') LIKE '%li%'. An empty
    // value becomes '%%', which matches every row, so an empty field filters nothing.
    return QStringLiteral("IFNULL(%1, '') LIKE %2")
        .arg(column, TDBManage::SqlText('%' + value + '%'));
}

// A keyword matches a row when any one of the columns contains it; the parentheses keep the ORs
// together when the caller joins two of these with AND.
QString anyContains(const QStringList& columns, const QString& keyword) {
    QStringList tests;
    for (const QString& column : columns) tests << contains(column, keyword);
    return '(' + tests.join(QStringLiteral(" OR ")) + ')';
}

// Callers pass the condition already parenthesised, so NOT applies to the whole conjunction and
// not only to its first test.
QString negatedIf(bool inverted, const QString& condition) {
    return inverted ? QStringLiteral("NOT (") + condition + ')' : condition;
}

// The window excludes both ends; texts compare as the stored "yyyy-MM-dd ..." texts.
QString within(const QString& column, const RecordSearchInput& in) {
    // A NULL date becomes '', which sorts before any start text, so undated rows always fall
    // outside the window. A stored "2012-01-01 00:00:30" is greater than the start "2012-01-01
    // 00:00" because it extends that text.
    const QString value = QStringLiteral("IFNULL(%1, '')").arg(column);
    return value + " > " + TDBManage::SqlText(in.start) + " AND " + value + " < " +
           TDBManage::SqlText(in.stop);
}

// A duration that is not a whole number, or an unknown comparison, gives an
// empty text: the caller then runs no query.
QString durationTest(const QString& column, const RecordSearchInput& in) {
    // At most nine digits, so toInt cannot overflow: 999999999 is below 2^31.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    static const QStringList operators = {">", "<", "="};
    if (!digits.match(in.duration).hasMatch() || !operators.contains(in.comparison))
        return QString();
    // For duration "30" and ">" this gives (col IS NOT NULL AND col > 30). A NULL duration never
    // passes the plain test, and so always passes the inverted one.
    return QStringLiteral("(%1 IS NOT NULL AND %1 %2 %3)")
        .arg(column, in.comparison, QString::number(in.duration.toInt()));
}

// A category's id as a call direction: the call categories are numbered
// 0 missed, 1 answered, 2 dialled; the recording categories are the
// directions themselves. -1 for anything else.
int directionOf(const QString& root, const QString& category) {
    static const QStringList ids = {"0", "1", "2"};
    // Only the exact texts "0", "1" and "2" are categories; a text such as "00" gives -1.
    const qsizetype id = ids.indexOf(category);
    if (id < 0) return -1;
    if (root != kCallRoot) return int(id);
    // Call category "0" (missed) maps to direction 2, "1" to 0 and "2" to 1.
    static const int callDirections[] = {2, 0, 1};
    return callDirections[id];
}

QString callRecordSearch(const QString& category, const RecordSearchInput& in) {
    QStringList outside;
    // The category filter stays outside the negation, so an inverted search still keeps to the
    // chosen category.
    if (!category.isEmpty())
        outside << QStringLiteral("CRec_Dir = %1").arg(directionOf(kCallRoot, category));
    // The call record search has no duration test, so an unparseable duration never stops it.
    const QString conditions =
        contains("CRec_Id", in.id) + " AND " + contains("CRec_Name", in.name) + " AND " +
        contains("CRec_Phone", in.phone) + " AND " + within("CRec_CallDate", in);
    outside << negatedIf(in.inverted, '(' + conditions + ')');
    return QStringLiteral(
               "SELECT CRec_Id, CRec_dir, CRec_Name, CRec_Phone, CRec_CallDate, CRec_CallSeconds, "
               "CRec_recFile FROM CallRecord WHERE ") +
           outside.join(" AND ") + QStringLiteral(" ORDER BY CRec_Id DESC");
}

QString recordingSearch(const QString& category, const RecordSearchInput& in) {
    const QString duration = durationTest("VoiceRecord.VRec_RecSeconds", in);
    // An empty duration test means the statement cannot be built; returning empty here makes the
    // caller run no query.
    if (duration.isEmpty()) return QString();
    // The join stays outside the NOT: negating it would pair every call with every unrelated
    // recording.
    QString outside = QStringLiteral("CallRecord.CRec_Id = VoiceRecord.CRec_Id");
    if (!category.isEmpty())
        outside += QStringLiteral(" AND CallRecord.CRec_Dir = %1")
                       .arg(directionOf(kRecordingRoot, category));
    const QString conditions = QStringList{contains("VoiceRecord.VRec_Id", in.id),
                                           contains("CallRecord.CRec_Name", in.name),
                                           contains("CallRecord.CRec_Phone", in.phone),
                                           within("VoiceRecord.VRec_RecDate", in),
                                           duration,
                                           contains("VoiceRecord.VRec_RecFile", in.fileName),
                                           contains("VoiceRecord.VRec_Note", in.note)}
                                   .join(" AND ");
    return QStringLiteral(
               "SELECT VoiceRecord.VRec_Id, CallRecord.CRec_Dir, CallRecord.CRec_Name, "
               "CallRecord.CRec_Phone, CallRecord.CRec_CallDate, VoiceRecord.VRec_RecDate, "
               "VoiceRecord.VRec_RecSeconds, VoiceRecord.VRec_RecFile, VoiceRecord.VRec_Note FROM "
               "CallRecord, VoiceRecord WHERE ") +
           outside + " AND " + negatedIf(in.inverted, '(' + conditions + ')') +
           QStringLiteral(" ORDER BY VoiceRecord.VRec_Id DESC");
}

// No category reaches here, because RecordSearchStatement rejects one for this root; the name
// field searches the title column.
QString localRecordingSearch(const RecordSearchInput& in) {
    const QString duration = durationTest("LW_Seconds", in);
    if (duration.isEmpty()) return QString();
    const QString conditions =
        QStringList{contains("LW_Id", in.id), contains("LW_Title", in.name), within("LW_Date", in),
                    duration, contains("LW_RecFile", in.fileName)}
            .join(" AND ");
    return QStringLiteral(
               "SELECT LW_Id, LW_Title, LW_Date, LW_Seconds, LW_RecFile, LW_State FROM LeaveWord "
               "WHERE ") +
           negatedIf(in.inverted, '(' + conditions + ')') + QStringLiteral(" ORDER BY LW_Id DESC");
}

}  // namespace

QString CardSearchStatement(const QString& keyword1, const QString& keyword2, const QString& range,
                            bool inverted) {
    // Any range other than the card and staff roots gives an empty statement, so no query runs.
    const bool cards = range == kCardRoot;
    if (!cards && range != kDirectoryRoot) return QString();
    const QStringList& columns = cards ? kCardColumns : kStaffColumns;
    const QString both = anyContains(columns, keyword1) + " AND " + anyContains(columns, keyword2);
    return QStringLiteral("SELECT * FROM %1 WHERE ").arg(cards ? "BusinessCard" : "Staff") +
           negatedIf(inverted, '(' + both + ')');
}

QString RecordSearchStatement(const QString& root, const QString& category,
                              const RecordSearchInput& input) {
    // A category is rejected for the local root, which has none, and when its text is not one of
    // the three ids.
    if (!category.isEmpty() && (root == kLocalRecordingRoot || directionOf(root, category) < 0))
        return QString();
    if (root == kCallRoot) return callRecordSearch(category, input);
    if (root == kRecordingRoot) return recordingSearch(category, input);
    if (root == kLocalRecordingRoot) return localRecordingSearch(input);
    return QString();
}

}  // namespace shell
