/*
 * Reads and updates the recording tables: notes, lists of file names and the recording flags of
 * calls. A recording or voice message whose file is found is marked with status 10, and a marked
 * recording also sets its call's flag to '2'. DeleteMissingVoiceRecords and
 * DeleteMissingLeaveWords then drop the rows below 10, and SettleRecFileFlags turns each call's
 * flag into its final value, so the marks must be set before either of them runs.
 */
#include "database/Dbmanage.h"

namespace {

// The first column of every row, each followed by the separator.
QString joinFirstColumn(const DbResult& result, const QString& separator) {
    QString joined;
    // The separator follows every row, the last one included: files a.wav and b.wav joined by ","
    // give "a.wav,b.wav,".
    for (int row = 1; row <= result.rows(); ++row) joined += result.text(row, 0) + separator;
    return joined;
}

// Statements through SqlExec: 0, or -1 when one fails.
int execStatement(TDBApp& db, const QString& sql) {
    return db.Exec(sql) < 0 ? -1 : 0;
}

// The note of a one-column result; " " when there is none.
QString noteOf(const DbResult& note) {
    // A missing row and a NULL note both give a single space, never an empty text.
    if (!note.hasRows() || note.isNullValue(1, 0)) return QStringLiteral(" ");
    return note.text(1, 0);
}

}  // namespace

bool TDBApp::HasRecordings() {
    if (Query(" Select * from voicerecord limit 1").hasRows()) return true;
    return Query(" select * from leaveword limit 1").hasRows();
}

QString TDBApp::GetVoiceNote(const QString& file) {
    return noteOf(Query("SELECT VRec_Note FROM VoiceRecord WHERE VRec_RecFile=" + SqlText(file)));
}

QString TDBApp::GetVoiceNoteById(const QString& recordingId) {
    int id = 0;
    if (!ParseId(recordingId.trimmed(), id)) return QStringLiteral(" ");
    return noteOf(Query("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id=" + QString::number(id)));
}

QString TDBApp::GetRecordingsOfCall(const QString& callId) {
    int id = 0;
    if (!ParseId(callId, id)) return QString();
    return joinFirstColumn(
        Query(" SELECT VREC_RecFile, Vrec_RecSeconds FROM VOICERECORD WHERE CRec_Id = " +
              QString::number(id)),
        QStringLiteral(", "));
}

QString TDBApp::GetRecordingFiles(const QString& table) {
    if (table == QLatin1String("LeaveWord"))
        return joinFirstColumn(Query("select  lw_RecFile from LeaveWord"), QStringLiteral(","));
    if (table == QLatin1String("VoiceRecord"))
        return joinFirstColumn(Query("SELECT VREC_RECFILE FROM VOICERECORD "), QStringLiteral(","));
    return QString();
}

int TDBApp::SetVoiceFilePresent(const QString& file) {
    const QString name = SqlText(file);
    if (Exec("update voicerecord set vrec_status=10 where vrec_recfile=" + name) < 0) return -1;
    const DbResult call = Query("select crec_id from voicerecord where vrec_recfile=" + name);
    int callId = 0;
    // When no call owns the file, or the owner's id does not parse, the answer is 0 once the
    // recording itself has been marked.
    if (!call.hasRows() || !ParseId(call.text(1, 0), callId)) return 0;
    return execStatement(
        *this, "update callrecord set crec_recfile='2' where crec_id=" + QString::number(callId));
}

int TDBApp::SetLeaveWordFilePresent(const QString& file) {
    return execStatement(*this,
                         "update leaveword set lw_state=10 where lw_recfile=" + SqlText(file));
}

int TDBApp::DeleteMissingVoiceRecords() {
    return execStatement(*this, "delete from voicerecord where vrec_status<10");
}

int TDBApp::DeleteMissingLeaveWords() {
    return execStatement(*this, "delete from leaveword where lw_state<10");
}

int TDBApp::SettleRecFileFlags() {
    // Order matters: calls still at '1' become '0' first, and only then do the '2' marks become
    // '1'; run the other way round, every marked call would end at '0'.
    if (Exec("update callrecord set crec_recfile='0' where crec_recFile='1'") < 0) return 0;
    return execStatement(*this, "update callrecord set crec_recfile='1' where crec_recFile='2'");
}

int TDBApp::ClearRecFileFlags() {
    return execStatement(*this, "Update CallRecord Set Crec_RecFile='0'");
}
