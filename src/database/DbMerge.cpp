// Copying tables between database files and merging received records into
// the user database.
#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/Dbmanage.h"
#include "database/Pinyin.h"
#include "platform/AnsiText.h"

namespace {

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
QByteArray normalNumber(const QByteArray& value) {
    const QByteArray trimmed = value.trimmed();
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

// Whether the cell already is a whole number in its normal form: no sign
// but a minus, no leading zero, no blanks, and short enough to fit.
bool isPlainWhole(const char* cell) {
    const char* digits = cell[0] == '-' ? cell + 1 : cell;
    if (digits[0] == '0') return digits == cell && digits[1] == '\0';
    int count = 0;
    for (; digits[count]; ++count)
        if (digits[count] < '0' || digits[count] > '9' || count == 18) return false;
    return count > 0;
}

// A number cell in its normal form (normalNumber), copied only when the
// cell is not in that form already, as received numbers nearly always are.
// Null for an SQL NULL.
class NumberCell {
public:
    NumberCell(const DbResult& result, int row, int col) : text_(result.cell(row, col)) {
        if (!text_ || isPlainWhole(text_)) return;
        normal_ = normalNumber(QByteArray(text_));
        text_ = normal_.constData();
    }
    const char* get() const { return text_; }
    bool is(const char* value) const { return text_ && std::strcmp(text_, value) == 0; }

private:
    const char* text_;
    QByteArray normal_;
};

// A received cell as it is: only a null cell is an SQL NULL; a text that
// reads "(NULL)" is that text.
QByteArrayView textOrEmpty(const DbResult& result, int row, int col) {
    const char* value = result.cell(row, col);
    return value ? QByteArrayView(value) : QByteArrayView("");
}

// A cell handed back to the library as it is (an SQL NULL stays NULL), or
// the empty text for an SQL NULL where an empty value is stored instead.
const char* cellOrEmpty(const DbResult& result, int row, int col) {
    const char* value = result.cell(row, col);
    return value ? value : "";
}

// A text literal of exactly these bytes, also where they are no GBK text and
// a conversion would change them.
QString sqlBytes(QByteArrayView bytes) {
    return "CAST(X'" + QString::fromLatin1(bytes.toByteArray().toHex()) + "' AS TEXT)";
}

// Identity of a row across files: each part is compared either as a number
// cell (NumberCell, so "07" and "7.0" match 7) or as text; an SQL NULL
// matches only NULL, so merging the same file twice finds every row it
// inserted the first time. The key is written into one buffer kept from row
// to row: a part is its kind, then "N" for NULL or its length and bytes.
class RowKey {
public:
    RowKey& start() {
        key_.clear();
        return *this;
    }
    RowKey& number(const DbResult& result, int row, int col) {
        key_ += 'I';
        return text(NumberCell(result, row, col).get());
    }
    RowKey& text(const char* value) {
        if (!value) {
            key_ += "N;";
            return *this;
        }
        const size_t size = std::strlen(value);
        char length[24];
        key_ += 'T';
        key_.append(length, std::to_chars(length, length + sizeof length, size).ptr);
        key_.append(1, ':').append(value, size).append(1, ';');
        return *this;
    }
    QByteArrayView bytes() const { return QByteArrayView(key_.data(), qsizetype(key_.size())); }

private:
    std::string key_;
};

// Row keys and what is known of each: the table is sized for the rows at
// hand, and the keys are kept in large blocks rather than one allocation
// each. Values are found by the whole key, so two keys of equal hash stay
// two entries.
template <typename Value>
class KeyTable {
public:
    explicit KeyTable(qsizetype expected) { map_.reserve(expected); }
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;
    // The value under key; null when the key is new. Valid until the next
    // insert.
    Value* find(QByteArrayView key) {
        const auto found = map_.find(key);
        return found == map_.end() ? nullptr : &*found;
    }
    // Adds key with value unless it is known; answers the value under key.
    Value& insert(QByteArrayView key, const Value& value) {
        if (Value* known = find(key)) return *known;
        return *map_.insert(keep(key), value);
    }

private:
    static constexpr qsizetype kBlockBytes = 1 << 20;
    QByteArrayView keep(QByteArrayView key) {
        if (blocks_.empty() || room_ < key.size()) {
            room_ = std::max(kBlockBytes, key.size());
            blocks_.push_back(std::make_unique<char[]>(size_t(room_)));
            next_ = blocks_.back().get();
        }
        std::memcpy(next_, key.data(), size_t(key.size()));
        const QByteArrayView kept(next_, key.size());
        next_ += key.size();
        room_ -= key.size();
        return kept;
    }
    QHash<QByteArrayView, Value> map_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    qsizetype room_ = 0;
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
// The user's own calls are only matched, so their recording seconds, which
// no key holds, are not read.
const char* const kOwnCallsSql =
    "SELECT CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate, "
    "CRec_CallSeconds, NULL, CRec_Status FROM CallRecord ORDER BY CRec_Id";

bool flagSet(const DbResult& result, int row, int col) {
    return NumberCell(result, row, col).is("1");
}

// A received call's name and phone are matched with NULL read as empty.
void callKey(RowKey& key, const DbResult& calls, int row, bool nullTextAsEmpty) {
    auto personal = [&](int col) {
        return nullTextAsEmpty ? cellOrEmpty(calls, row, col) : calls.cell(row, col);
    };
    key.start()
        .number(calls, row, kCallDir)
        .number(calls, row, kCallSeconds)
        .number(calls, row, kCallStatus)
        .text(personal(kCallName))
        .text(personal(kCallPhone))
        .text(calls.cell(row, kCallDate));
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

void leaveWordKey(RowKey& key, const DbResult& words, int row) {
    key.start()
        .text(words.cell(row, kWordFile))
        .text(words.cell(row, kWordTitle))
        .text(words.cell(row, kWordDate))
        .number(words, row, kWordSeconds)
        .number(words, row, kWordState);
}

// A call already in the user database.
struct KnownCall {
    int id;
    bool hasRecording;
};

// The note of the first recording of each file name in the user database,
// pointing into the result tables of the merge, which outlive it.
using KnownRecordings = KeyTable<QByteArrayView>;

// Adds one received recording under the user's call `callId`, or takes over
// its note when the file is known already. False when a statement failed.
bool mergeVoiceRecord(TDBApp& db, const DbResult& voices, int row, int callId,
                      KnownRecordings& known, RowKey& key) {
    const char* file = voices.cell(row, kVoiceFile);
    key.start().text(file);
    QByteArrayView* found = known.find(key.bytes());
    const QByteArrayView note = textOrEmpty(voices, row, kVoiceNote);
    if (!found) {
        static const char* const columns[] = {"VRec_Id",      "CRec_Id",         "VRec_RecFile",
                                              "VRec_RecDate", "VRec_RecSeconds", "VRec_Status",
                                              "VRec_Note"};
        char owner[16] = {};
        std::to_chars(owner, owner + sizeof owner - 1, callId);
        const NumberCell seconds(voices, row, kVoiceSeconds);
        const NumberCell status(voices, row, kVoiceStatus);
        const char* const values[] = {"",
                                      owner,
                                      file,
                                      voices.cell(row, kVoiceDate),
                                      seconds.get(),
                                      status.get(),
                                      voices.cell(row, kVoiceNote)};
        if (db.InsertCells("VoiceRecord", columns, values, 7) < 0) return false;
        known.insert(key.bytes(), note);
        return true;
    }
    // A received recording without a note never wipes out the user's note.
    if (note.isEmpty() || note == *found) return true;
    const QString fileTest = file ? " = " + sqlBytes(file) : QStringLiteral(" IS NULL");
    if (db.Exec("UPDATE VoiceRecord SET VRec_Note = " + sqlBytes(note) + " WHERE VRec_RecFile" +
                fileTest) < 0)
        return false;
    *found = note;
    return true;
}

// The received recordings of each received call, by call id: the first and
// last of a call's rows, each row linked to the next of the same call.
class VoiceRowsByCall {
public:
    explicit VoiceRowsByCall(const DbResult& voices)
        : chains_(voices.rows()), next_(size_t(voices.rows()) + 1, 0) {
        RowKey key;
        for (int row = 1; row <= voices.rows(); ++row) {
            key.start().number(voices, row, kVoiceCallId);
            Chain& chain = chains_.insert(key.bytes(), {row, row});
            if (chain.last != row) next_[size_t(chain.last)] = row;
            chain.last = row;
        }
    }
    // The first row of the call's recordings, 0 when it has none.
    int first(QByteArrayView callKey) {
        const Chain* chain = chains_.find(callKey);
        return chain ? chain->first : 0;
    }
    // The row after this one of the same call, 0 after the last.
    int next(int row) const { return next_[size_t(row)]; }

private:
    struct Chain {
        int first;
        int last;
    };
    KeyTable<Chain> chains_;
    std::vector<int> next_;
};

// Stores a received call under a new id; answers the id or -1.
int insertCall(TDBApp& db, const DbResult& calls, int row) {
    static const char* const columns[] = {"CRec_Id",          "CRec_Dir",        "CRec_RecFile",
                                          "CRec_Name",        "CRec_Phone",      "CRec_CallDate",
                                          "CRec_CallSeconds", "CRec_RecSeconds", "CRec_Status"};
    const NumberCell dir(calls, row, kCallDir);
    const NumberCell recFile(calls, row, kCallRecFile);
    const NumberCell seconds(calls, row, kCallSeconds);
    const NumberCell status(calls, row, kCallStatus);
    const char* const values[] = {"",
                                  dir.get(),
                                  recFile.get(),
                                  cellOrEmpty(calls, row, kCallName),
                                  cellOrEmpty(calls, row, kCallPhone),
                                  calls.cell(row, kCallDate),
                                  seconds.get(),
                                  " 0 ",
                                  status.get()};
    return db.InsertCells("CallRecord", columns, values, 9);
}

// Keeps the first of each key of the user's calls.
void addOwnCalls(KeyTable<KnownCall>& known, const DbResult& own, RowKey& key) {
    for (int row = 1; row <= own.rows(); ++row) {
        callKey(key, own, row, false);
        known.insert(key.bytes(), {QByteArrayView(own.cell(row, kCallId)).toInt(),
                                   flagSet(own, row, kCallRecFile)});
    }
}

// Keeps the note of the first recording of each file name the user has.
void addOwnRecordings(KnownRecordings& known, const DbResult& own, RowKey& key) {
    for (int row = 1; row <= own.rows(); ++row) {
        key.start().text(own.cell(row, 0));
        known.insert(key.bytes(), textOrEmpty(own, row, 1));
    }
}

// Adds the received calls the user database lacks and their recordings.
// False when a statement failed.
bool mergeCalls(TDBApp& db, const DbResult& calls, const DbResult& voices) {
    const DbResult own = db.Query(kOwnCallsSql);
    if (own.isNull()) return false;
    RowKey key;
    KeyTable<KnownCall> known(own.rows() + calls.rows());
    addOwnCalls(known, own, key);
    const DbResult ownVoices =
        db.Query("SELECT VRec_RecFile, VRec_Note FROM VoiceRecord ORDER BY VRec_Id");
    if (ownVoices.isNull()) return false;
    KnownRecordings recordings(ownVoices.rows() + voices.rows());
    addOwnRecordings(recordings, ownVoices, key);
    VoiceRowsByCall voiceRows(voices);
    for (int row = 1; row <= calls.rows(); ++row) {
        const bool hasRecording = flagSet(calls, row, kCallRecFile);
        callKey(key, calls, row, true);
        KnownCall* match = known.find(key.bytes());
        if (!match) {
            const int id = insertCall(db, calls, row);
            if (id < 0) return false;
            match = &known.insert(key.bytes(), {id, hasRecording});
        } else if (hasRecording && !match->hasRecording) {
            if (db.Exec(" UPDATE CallRecord SET CRec_RecFile = '1'  WHERE CRec_Id = " +
                        QString::number(match->id)) < 0)
                return false;
            match->hasRecording = true;
        }
        if (!hasRecording) continue;
        const int callId = match->id;
        key.start().number(calls, row, kCallId);
        for (int voice = voiceRows.first(key.bytes()); voice; voice = voiceRows.next(voice))
            if (!mergeVoiceRecord(db, voices, voice, callId, recordings, key)) return false;
    }
    return true;
}

// Inserts the received voice messages the user database lacks; answers the
// last new id or -1, or nothing when a statement failed.
std::optional<int> mergeLeaveWords(TDBApp& db, const DbResult& words) {
    const DbResult own = db.Query(
        "SELECT LW_Id, LW_RecFile, LW_Title, LW_Date, LW_Seconds, LW_State FROM LeaveWord");
    if (own.isNull()) return std::nullopt;
    RowKey key;
    KeyTable<bool> known(own.rows() + words.rows());
    for (int row = 1; row <= own.rows(); ++row) {
        leaveWordKey(key, own, row);
        known.insert(key.bytes(), true);
    }
    int last = -1;
    for (int row = 1; row <= words.rows(); ++row) {
        leaveWordKey(key, words, row);
        if (known.find(key.bytes())) continue;
        static const char* const columns[] = {"LW_Id",   "LW_RecFile", "LW_Title",
                                              "LW_Date", "LW_Seconds", "LW_State"};
        const NumberCell seconds(words, row, kWordSeconds);
        const NumberCell state(words, row, kWordState);
        const char* const values[] = {"",
                                      words.cell(row, kWordFile),
                                      words.cell(row, kWordTitle),
                                      words.cell(row, kWordDate),
                                      seconds.get(),
                                      state.get()};
        const int id = db.InsertCells("LeaveWord", columns, values, 6);
        if (id < 0) return std::nullopt;
        known.insert(key.bytes(), true);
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
        withoutInitials += qstrcmp(found.cell(row, 2), "1") == 0;
        if (found.isNullValue(row, 1) || !UpdateRecordEx) continue;
        char initials[kPinyinInitialsMaxBytes + 1] = {};
        const char* name = found.cell(row, 1);
        std::memcpy(initials, name, qstrnlen(name, kPinyinInitialsMaxBytes));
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
