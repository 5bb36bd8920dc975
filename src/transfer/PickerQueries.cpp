/*
 * Builds the SQL text of the recording picker as pairs of a voice query and a voice-message query.
 * The fixed filters return literal statements. BuildSearch joins the helpers, in which every typed
 * keyword and date passes through TDBManage::SqlText. An empty text in a pair runs no query.
 */
#include "transfer/PickerQueries.h"

#include "database/Dbmanage.h"

namespace picker {

namespace {

// Column order shared by the voice queries: name, phone, direction, date, seconds, note, file, id.
// Searches append their conditions with " AND" after the join.
const char* const kVoiceColumns =
    "SELECT CallRecord.CRec_Name, CallRecord.CRec_Phone, CallRecord.CRec_Dir, "
    "VoiceRecord.VRec_RecDate, VoiceRecord.VRec_RecSeconds, VoiceRecord.VRec_Note, "
    "VoiceRecord.VRec_RecFile, VoiceRecord.VRec_Id FROM VoiceRecord, CallRecord WHERE "
    "CallRecord.CRec_Id = VoiceRecord.CRec_Id";
// Has no WHERE; leaveWordSearch appends it.
const char* const kLeaveWordColumns =
    "SELECT LW_Date, LW_Seconds, LW_State, LW_RecFile, LW_Id FROM LeaveWord";
const char* const kLeaveWordsNewestFirst =
    "select   lw_date, lw_seconds, lw_state, lw_recfile, lw_id from leaveword  order by lw_id "
    "desc";

// A column tested as text; NULL reads as empty, so that a NOT of the
// condition holds exactly where the condition does not.
QString contains(const char* column, const QString& keyword) {
    // For the keyword "ab" this gives IFNULL(column, '') LIKE with the literal of "%ab%". An empty
    // keyword gives "%%", which matches every row, so an empty second keyword does not narrow the
    // search.
    return QStringLiteral("IFNULL(%1, '') LIKE %2")
        .arg(QLatin1String(column), TDBManage::SqlText('%' + keyword + '%'));
}

QString voiceKeyword(const QString& keyword) {
    // A keyword matches when any of the three columns holds it; voiceSearch requires both
    // keywords.
    return '(' + contains("CallRecord.CRec_Name", keyword) + " OR " +
           contains("CallRecord.CRec_Phone", keyword) + " OR " +
           contains("VoiceRecord.VRec_Note", keyword) + ')';
}

QString between(const char* column, const SearchInput& in) {
    // Compares text, not dates: this works as time order because the fields are fixed width with
    // the largest unit first. Both bounds are inclusive.
    return QStringLiteral("IFNULL(%1, '') BETWEEN %2 AND %3")
        .arg(QLatin1String(column), TDBManage::SqlText(in.startDate + ' ' + in.startTime),
             TDBManage::SqlText(in.stopDate + ' ' + in.stopTime));
}

// The search condition: the date-time condition (when dated) and the
// keyword conditions, negated as a whole when inverted.
QString condition(const QString& keywords, const QString& dates, bool inverted) {
    // With dates D and keywords K, the plain form is " D AND K" and the inverted one " NOT (D AND
    // K)". The leading space follows the caller's " AND" or " WHERE".
    const QString both = dates.isEmpty() ? keywords : dates + " AND " + keywords;
    return inverted ? " NOT (" + both + ')' : ' ' + both;
}

// Any range other than these three gives -1, meaning every direction.
int directionOf(const QString& range) {
    if (range == QStringLiteral("已接")) return 0;
    if (range == QStringLiteral("已拨")) return 1;
    if (range == QStringLiteral("未接")) return 2;
    return -1;
}

QString voiceSearch(const SearchInput& in, int direction) {
    QString sql = QLatin1String(kVoiceColumns);
    // Kept outside the NOT, so an inverted search still stays within the chosen direction.
    if (direction >= 0) sql += QStringLiteral(" AND CallRecord.CRec_Dir = %1").arg(direction);
    const QString keywords = voiceKeyword(in.keyword1) + " AND " + voiceKeyword(in.keyword2);
    const QString dates = in.dated ? between("VoiceRecord.VRec_RecDate", in) : QString();
    sql += " AND" + condition(keywords, dates, in.inverted);
    // Only inverted searches are ordered; a plain search has no ORDER BY.
    if (in.inverted)
        sql += direction >= 0 ? QStringLiteral(" ORDER BY VoiceRecord.VRec_Id DESC")
                              : QStringLiteral(" ORDER BY CallRecord.CRec_Id DESC");
    return sql;
}

QString leaveWordSearch(const SearchInput& in) {
    // Voice messages match on LW_Title only, a column the query does not select.
    const QString keywords =
        contains("LW_Title", in.keyword1) + " AND " + contains("LW_Title", in.keyword2);
    const QString dates = in.dated ? between("LW_Date", in) : QString();
    QString sql =
        QLatin1String(kLeaveWordColumns) + " WHERE" + condition(keywords, dates, in.inverted);
    if (in.inverted) sql += QStringLiteral(" ORDER BY LW_Id DESC");
    return sql;
}

}  // namespace

Queries BuildSearch(const SearchInput& input) {
    const int direction = directionOf(input.range);
    Queries queries;
    // "所有" builds both queries; any unknown range builds neither, leaving both texts empty.
    if (direction >= 0 || input.range == QStringLiteral("所有"))
        queries.voice = voiceSearch(input, direction);
    if (input.range == QStringLiteral("所有") || input.range == QStringLiteral("本地"))
        queries.leaveWord = leaveWordSearch(input);
    return queries;
}

Queries AllRecordings() {
    // Both lists run newest first by id.
    return {QLatin1String(kVoiceColumns) + " ORDER BY VoiceRecord.VRec_Id DESC",
            QLatin1String(kLeaveWordsNewestFirst)};
}

Queries AllFilter() {
    // Unlike AllRecordings, this orders the voice list by the record's CRec_Id and leaves the
    // voice messages unordered.
    return {QStringLiteral(
                "SELECT callrecord.CRec_name, callrecord.crec_phone, callrecord.crec_Dir, "
                "voicerecord.vrec_recdate, voicerecord.vrec_RecSeconds, voicerecord.vrec_Note, "
                "voicerecord.vrec_recfile,voicerecord.vrec_id FROM voicerecord, callrecord WHERE "
                "callrecord.crec_id = voicerecord.crec_id ORDER BY voicerecord.crec_id DESC;"),
            QStringLiteral("select  lw_date, lw_seconds, lw_state, lw_recfile, lw_id from "
                           "leaveword")};
}

Queries DirectionFilter(int direction) {
    // The direction goes in as a number; the empty voice-message text lists no voice messages.
    return {QStringLiteral("SELECT callrecord.CRec_name, callrecord.crec_phone, "
                           "callrecord.crec_dir, voicerecord.vrec_recdate,voicerecord."
                           "vrec_RecSeconds, voicerecord.vrec_Note, voicerecord.vrec_recfile,"
                           "voicerecord.vrec_id    from voicerecord, callrecord where "
                           "callrecord.crec_id = voicerecord.crec_id  and callrecord.crec_dir=%1 "
                           "order by voicerecord.vrec_id desc")
                .arg(direction),
            QString()};
}

Queries LocalFilter() {
    // The empty voice text lists voice messages only.
    return {QString(), QLatin1String(kLeaveWordsNewestFirst)};
}

}  // namespace picker
