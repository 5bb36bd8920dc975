// Copying tables between database files and merging received records into
// the user database.
#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <cmath>
#include <cstring>

#include "database/Dbmanage.h"
#include "database/Pinyin.h"
#include "platform/AnsiText.h"

namespace {

// A received cell as it is: only a null cell is an SQL NULL; a text that
// reads "(NULL)" is that text.
std::optional<QByteArray> rawCell(const DbResult& result, int row, int col) {
    const char* value = result.cell(row, col);
    if (!value) return std::nullopt;
    return QByteArray(value);
}

// Whether the text is a number as the database takes one in a number
// column: a sign, digits with at most one decimal point, an exponent.
bool isDecimalNumber(const QByteArray& text) {
    qsizetype at = 0;
    const qsizetype size = text.size();
    const auto skipDigits = [&] {
        const qsizetype from = at;
        while (at < size && text[at] >= '0' && text[at] <= '9') ++at;
        return at - from;
    };
    if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
    qsizetype digits = skipDigits();
    if (at < size && text[at] == '.') {
        ++at;
        digits += skipDigits();
    }
    if (digits == 0) return false;
    if (at < size && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
        if (skipDigits() == 0) return false;
    }
    return at == size;
}

// A number cell in the one form used both for matching and for storing, so
// that what is stored reads back as the same key: a whole number however
// written ("07", " 7", "7.0" from a REAL column, "7e0") gives its plain
// digits; another number its 15 significant digits, as the database writes
// a real out; anything else stays as it is.
std::optional<QByteArray> numberCell(const DbResult& result, int row, int col) {
    const std::optional<QByteArray> value = rawCell(result, row, col);
    if (!value) return value;
    const QByteArray trimmed = value->trimmed();
    if (!isDecimalNumber(trimmed)) return value;
    bool ok = false;
    const qlonglong whole = trimmed.toLongLong(&ok);
    if (ok) return QByteArray::number(whole);
    double real = trimmed.toDouble(&ok);
    if (std::isinf(real)) return QByteArray(real > 0 ? "Inf" : "-Inf");
    if (!ok) real = 0;  // too small to be told from zero
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (real == std::trunc(real) && real >= -kTwoTo63 && real < kTwoTo63)
        return QByteArray::number(qlonglong(real));
    return QByteArray::number(real, 'g', 15);
}

// A cell handed back to the library as it is: an SQL NULL (only a null
// cell) stays NULL, or becomes the empty text where an empty value is
// stored instead.
const char* cellOrNull(const DbResult& result, int row, int col) {
    return result.cell(row, col);
}
const char* cellOrEmpty(const DbResult& result, int row, int col) {
    const char* value = result.cell(row, col);
    return value ? value : "";
}
const char* orNull(const std::optional<QByteArray>& value) {
    return value ? value->constData() : nullptr;
}

// A text literal of exactly these bytes, also where they are no GBK text and
// a conversion would change them.
QString sqlBytes(const QByteArray& bytes) {
    return "CAST(X'" + QString::fromLatin1(bytes.toHex()) + "' AS TEXT)";
}

// Identity of a row across files: each part is compared either as a number
// cell (numberCell, so "07" and "7.0" match 7) or as text; an SQL NULL
// matches only NULL, so merging the same file twice finds every row it
// inserted the first time.
class RowKey {
public:
    RowKey& number(const std::optional<QByteArray>& value) {
        key_ += 'I';
        return text(value);
    }
    RowKey& text(const std::optional<QByteArray>& value) {
        if (!value)
            key_ += "N;";
        else
            key_ += 'T' + QByteArray::number(value->size()) + ':' + *value + ';';
        return *this;
    }
    const QByteArray& bytes() const { return key_; }

private:
    QByteArray key_;
};

// Columns of the calls as read from either file.
enum CallColumn {
    kCallId,
    kCallDir,
    kCallRecFile,
    kCallName,
    kCallPhone,
    kCallDate,
    kCallSeconds,
    kCallRecSeconds,
    kCallStatus
};
const char* const kCallsSql =
    " SELECT CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate, "
    "CRec_CallSeconds, CRec_RecSeconds, CRec_Status FROM CallRecord ORDER BY CRec_Id";

// Name and phone of a received call: NULL reads as empty.
QByteArray textOrEmpty(const DbResult& result, int row, int col) {
    return rawCell(result, row, col).value_or(QByteArray());
}

bool flagSet(const DbResult& result, int row, int col) {
    return numberCell(result, row, col) == QByteArray("1");
}

QByteArray callKey(const DbResult& calls, int row, bool nullTextAsEmpty) {
    auto personal = [&](int col) {
        return nullTextAsEmpty ? std::optional<QByteArray>(textOrEmpty(calls, row, col))
                               : rawCell(calls, row, col);
    };
    return RowKey()
        .number(numberCell(calls, row, kCallDir))
        .number(numberCell(calls, row, kCallSeconds))
        .number(numberCell(calls, row, kCallStatus))
        .text(personal(kCallName))
        .text(personal(kCallPhone))
        .text(rawCell(calls, row, kCallDate))
        .bytes();
}

enum VoiceColumn {
    kVoiceId,
    kVoiceCallId,
    kVoiceFile,
    kVoiceDate,
    kVoiceSeconds,
    kVoiceStatus,
    kVoiceNote
};

enum LeaveWordColumn { kWordId, kWordFile, kWordTitle, kWordDate, kWordSeconds, kWordState };
const char* const kLeaveWordsSql =
    " SELECT LW_Id,LW_RecFile,LW_Title,LW_Date,LW_Seconds,LW_State FROM LeaveWord ORDER BY LW_Id "
    "DESC ";

QByteArray leaveWordKey(const DbResult& words, int row) {
    return RowKey()
        .text(rawCell(words, row, kWordFile))
        .text(rawCell(words, row, kWordTitle))
        .text(rawCell(words, row, kWordDate))
        .number(numberCell(words, row, kWordSeconds))
        .number(numberCell(words, row, kWordState))
        .bytes();
}

// A call already in the user database.
struct KnownCall {
    int id;
    bool hasRecording;
};

// The note of the first recording of each file name in the user database.
using KnownRecordings = QHash<QByteArray, QByteArray>;

// Adds one received recording under the user's call `callId`, or takes over
// its note when the file is known already. False when a statement failed.
bool mergeVoiceRecord(TDBApp& db, const DbResult& voices, int row, int callId,
                      KnownRecordings& known) {
    const std::optional<QByteArray> file = rawCell(voices, row, kVoiceFile);
    const QByteArray key = RowKey().text(file).bytes();
    const auto found = known.find(key);
    const QByteArray note = textOrEmpty(voices, row, kVoiceNote);
    if (found == known.end()) {
        static const char* const columns[] = {"VRec_Id",      "CRec_Id",         "VRec_RecFile",
                                              "VRec_RecDate", "VRec_RecSeconds", "VRec_Status",
                                              "VRec_Note"};
        const QByteArray owner = QByteArray::number(callId);
        const std::optional<QByteArray> seconds = numberCell(voices, row, kVoiceSeconds);
        const std::optional<QByteArray> status = numberCell(voices, row, kVoiceStatus);
        const char* const values[] = {"",
                                      owner.constData(),
                                      cellOrNull(voices, row, kVoiceFile),
                                      cellOrNull(voices, row, kVoiceDate),
                                      orNull(seconds),
                                      orNull(status),
                                      cellOrNull(voices, row, kVoiceNote)};
        if (db.InsertCells("VoiceRecord", columns, values, 7) < 0) return false;
        known.insert(key, note);
        return true;
    }
    // A received recording without a note never wipes out the user's note.
    if (note.isEmpty() || note == *found) return true;
    const QString fileTest = file ? " = " + sqlBytes(*file) : QStringLiteral(" IS NULL");
    if (db.Exec("UPDATE VoiceRecord SET VRec_Note = " + sqlBytes(note) + " WHERE VRec_RecFile" +
                fileTest) < 0)
        return false;
    *found = note;
    return true;
}

// The received recordings of each received call, by call id.
QHash<QByteArray, QList<int>> voiceRowsByCall(const DbResult& voices) {
    QHash<QByteArray, QList<int>> rows;
    for (int row = 1; row <= voices.rows(); ++row)
        rows[RowKey().number(numberCell(voices, row, kVoiceCallId)).bytes()].append(row);
    return rows;
}

// Stores a received call under a new id; answers the id or -1.
int insertCall(TDBApp& db, const DbResult& calls, int row) {
    static const char* const columns[] = {"CRec_Id",          "CRec_Dir",        "CRec_RecFile",
                                          "CRec_Name",        "CRec_Phone",      "CRec_CallDate",
                                          "CRec_CallSeconds", "CRec_RecSeconds", "CRec_Status"};
    const std::optional<QByteArray> dir = numberCell(calls, row, kCallDir);
    const std::optional<QByteArray> recFile = numberCell(calls, row, kCallRecFile);
    const std::optional<QByteArray> seconds = numberCell(calls, row, kCallSeconds);
    const std::optional<QByteArray> status = numberCell(calls, row, kCallStatus);
    const char* const values[] = {"",
                                  orNull(dir),
                                  orNull(recFile),
                                  cellOrEmpty(calls, row, kCallName),
                                  cellOrEmpty(calls, row, kCallPhone),
                                  cellOrNull(calls, row, kCallDate),
                                  orNull(seconds),
                                  " 0 ",
                                  orNull(status)};
    return db.InsertCells("CallRecord", columns, values, 9);
}

// Adds the received calls the user database lacks and their recordings.
// False when a statement failed.
bool mergeCalls(TDBApp& db, const DbResult& calls, const DbResult& voices) {
    const DbResult own = db.Query(kCallsSql);
    if (own.isNull()) return false;
    QHash<QByteArray, KnownCall> known;
    for (int row = 1; row <= own.rows(); ++row) {
        const QByteArray key = callKey(own, row, false);
        if (!known.contains(key))
            known.insert(key, {own.text(row, kCallId).toInt(), flagSet(own, row, kCallRecFile)});
    }
    const DbResult ownVoices =
        db.Query("SELECT VRec_RecFile, VRec_Note FROM VoiceRecord ORDER BY VRec_Id");
    if (ownVoices.isNull()) return false;
    KnownRecordings recordings;
    for (int row = 1; row <= ownVoices.rows(); ++row) {
        const QByteArray key = RowKey().text(rawCell(ownVoices, row, 0)).bytes();
        if (!recordings.contains(key)) recordings.insert(key, textOrEmpty(ownVoices, row, 1));
    }
    const QHash<QByteArray, QList<int>> voiceRows = voiceRowsByCall(voices);
    for (int row = 1; row <= calls.rows(); ++row) {
        const bool hasRecording = flagSet(calls, row, kCallRecFile);
        const QByteArray key = callKey(calls, row, true);
        auto match = known.find(key);
        if (match == known.end()) {
            const int id = insertCall(db, calls, row);
            if (id < 0) return false;
            match = known.insert(key, {id, hasRecording});
        } else if (hasRecording && !match->hasRecording) {
            if (db.Exec(" UPDATE CallRecord SET CRec_RecFile = '1'  WHERE CRec_Id = " +
                        QString::number(match->id)) < 0)
                return false;
            match->hasRecording = true;
        }
        if (!hasRecording) continue;
        const QByteArray sourceId = RowKey().number(numberCell(calls, row, kCallId)).bytes();
        for (int voiceRow : voiceRows.value(sourceId))
            if (!mergeVoiceRecord(db, voices, voiceRow, match->id, recordings)) return false;
    }
    return true;
}

// Inserts the received voice messages the user database lacks; answers the
// last new id or -1, or nothing when a statement failed.
std::optional<int> mergeLeaveWords(TDBApp& db, const DbResult& words) {
    const DbResult own = db.Query(
        "SELECT LW_Id, LW_RecFile, LW_Title, LW_Date, LW_Seconds, LW_State FROM LeaveWord");
    if (own.isNull()) return std::nullopt;
    QSet<QByteArray> known;
    for (int row = 1; row <= own.rows(); ++row) known.insert(leaveWordKey(own, row));
    int last = -1;
    for (int row = 1; row <= words.rows(); ++row) {
        const QByteArray key = leaveWordKey(words, row);
        if (known.contains(key)) continue;
        static const char* const columns[] = {"LW_Id",   "LW_RecFile", "LW_Title",
                                              "LW_Date", "LW_Seconds", "LW_State"};
        const std::optional<QByteArray> seconds = numberCell(words, row, kWordSeconds);
        const std::optional<QByteArray> state = numberCell(words, row, kWordState);
        const char* const values[] = {"",
                                      cellOrNull(words, row, kWordFile),
                                      cellOrNull(words, row, kWordTitle),
                                      cellOrNull(words, row, kWordDate),
                                      orNull(seconds),
                                      orNull(state)};
        const int id = db.InsertCells("LeaveWord", columns, values, 6);
        if (id < 0) return std::nullopt;
        known.insert(key);
        last = id;
    }
    return last;
}

}  // namespace

int TDBManage::CopyTable(const QString& source, const QString& target, const QString& table) {
    if (abort_) return 0;
    const int from = OpenDatabaseFile(source);
    const int to = OpenDatabaseFile(target);
    const auto close = qScopeGuard([&] {
        CloseDatabaseFile(from);
        CloseDatabaseFile(to);
    });
    if (from == 0 || to == 0) return kCopyFailed;
    return CopyRows(from, to, "SELECT * FROM " + table + ";", table);
}

int TDBManage::CopyRows(int sourceDb, int targetDb, const QString& sql, const QString& table) {
    if (abort_) return 0;
    if (!GetRecordsBySQL || !FreeResult || !BatchInsert || sourceDb == 0 || targetDb == 0)
        return kCopyFailed;
    int rows = 0, cols = 0;
    char** cells = GetRecordsBySQL(sourceDb, platform::toAnsi(sql).constData(), &rows, &cols);
    const DbResult result(cells, rows, cols, FreeResult);
    if (result.isNull()) return kCopyFailed;
    if (!result.hasRows()) return -1;
    QCoreApplication::processEvents();
    // Row 0 holds the column names; the values follow it.
    const int inserted = BatchInsert(targetDb, platform::toAnsi(table).constData(), cells,
                                     cells + cols, rows, cols, &abort_);
    return inserted < 0 ? kCopyFailed : inserted;
}

// Window messages run once per this many rows of a long update, often
// enough for the window to stay responsive, rarely enough not to cost more
// than the rows.
constexpr int kRowsBetweenMessages = 256;

int TDBManage::FillAbbreviations(const QString& table, const QString& nameColumn,
                                 const QString& abbreviationColumn) {
    if (!GetRecordsBySQL) return 0;
    // The rows are updated by id: the name column has no index.
    const DbResult key =
        Query("SELECT name FROM pragma_table_info(" + SqlText(table) + ") WHERE pk = 1");
    if (key.rows() != 1) return 0;
    const QString empty = "(" + abbreviationColumn + " IS NULL OR " + abbreviationColumn + " = '')";
    // The rows without initials, and those that share a name with one of
    // them: a name's initials go to every row of that name.
    const DbResult found =
        Query("SELECT " + key.text(1, 0) + ", " + nameColumn + ", " + empty + " FROM " + table +
              " WHERE " + empty + " OR " + nameColumn + " IN (SELECT " + nameColumn + " FROM " +
              table + " WHERE " + empty + ")");
    const QByteArray columnNames[] = {platform::toAnsi(key.text(1, 0)),
                                      platform::toAnsi(abbreviationColumn)};
    const char* const columns[] = {columnNames[0].constData(), columnNames[1].constData()};
    const QByteArray tableName = platform::toAnsi(table);
    ScopedTransaction transaction(*this);
    int withoutInitials = 0;
    for (int row = 1; row <= found.rows(); ++row) {
        if (row % kRowsBetweenMessages == 1) QCoreApplication::processEvents();
        withoutInitials += found.bytes(row, 2) == "1";
        if (found.isNullValue(row, 1) || !UpdateRecordEx) continue;
        char initials[kPinyinInitialsMaxBytes + 1] = {};
        const QByteArray cut = found.bytes(row, 1).left(kPinyinInitialsMaxBytes);
        std::memcpy(initials, cut.constData(), size_t(cut.size()));
        PinyinInitials(initials);
        const char* const values[] = {found.cell(row, 0), initials};
        UpdateRecordEx(hDB, tableName.constData(), columns, values, 2);
    }
    transaction.Commit();
    return withoutInitials;
}

bool TDBApp::RunStatementsInFile(const QString& path,
                                 std::initializer_list<const char*> statements) {
    const int other = OpenDatabaseFile(path);
    if (other == 0) return false;
    const auto close = qScopeGuard([&] { CloseDatabaseFile(other); });
    for (const char* statement : statements)
        if (Exec(other, QString::fromLatin1(statement)) < 0) return false;
    return true;
}

bool TDBApp::ClearRecordsInFile(const QString& path) {
    return RunStatementsInFile(
        path, {"DELETE  FROM VOICERECORD", "DELETE  FROM CALLRECORD", "Delete from leaveword"});
}

bool TDBApp::ClearCardsInFile(const QString& path) {
    return RunStatementsInFile(path, {"DELETE FROM GRPCARD", "DELETE FROM BUSINESSCARD",
                                      "DELETE FROM DEPARTMENT", "DELETE FROM STAFF"});
}

int TDBApp::MergeInTransaction(const QString& path,
                               const std::function<std::optional<int>(int)>& merge) {
    if (abort_) return 0;
    if (!GetRecordsBySQL || !InsertRecordEx || hDB == 0) return kMergeFailed;
    const int other = OpenDatabaseFile(path);
    if (other == 0) return kMergeFailed;
    const auto close = qScopeGuard([&] { CloseDatabaseFile(other); });
    ScopedTransaction transaction(*this);
    if (!transaction.IsOpen()) return kMergeFailed;
    const std::optional<int> result = merge(other);
    if (!result || !transaction.Commit()) return kMergeFailed;
    return *result;
}

int TDBApp::MergeLeaveWords(const QString& path) {
    return MergeInTransaction(path, [this](int other) -> std::optional<int> {
        const DbResult words = Query(other, kLeaveWordsSql);
        if (words.isNull()) return std::nullopt;
        return mergeLeaveWords(*this, words);
    });
}

int TDBApp::ImportRecords(const QString& path) {
    return MergeInTransaction(path, [this](int other) -> std::optional<int> {
        const DbResult calls = Query(other, kCallsSql);
        if (calls.isNull()) return std::nullopt;
        if (!calls.hasRows()) return -1;
        // All received recordings in one query rather than one query per call.
        const DbResult voices = Query(other,
                                      "SELECT VRec_Id, CRec_Id, VRec_RecFile, VRec_RecDate, "
                                      "VRec_RecSeconds, VRec_Status, VRec_Note FROM VoiceRecord "
                                      "ORDER BY CRec_Id, VRec_Id");
        if (voices.isNull() || !mergeCalls(*this, calls, voices)) return std::nullopt;
        return -1;
    });
}
