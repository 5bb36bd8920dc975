// Copying tables between database files and merging received records into
// the user database.
#include <QScopeGuard>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/Dbmanage.h"
#include "database/Pinyin.h"
#include "database/WorkSteps.h"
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
    explicit NumberCell(const char* cell) : text_(cell) {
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
QByteArrayView textOrEmpty(const char* cell) {
    return cell ? QByteArrayView(cell) : QByteArrayView("");
}

// A cell handed back to the library as it is (an SQL NULL stays NULL), or
// the empty text for an SQL NULL where an empty value is stored instead.
const char* cellOrEmpty(const char* cell) {
    return cell ? cell : "";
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
    RowKey& number(const char* cell) {
        key_ += 'I';
        return text(NumberCell(cell).get());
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

// Row keys and what is known of each: an open-addressed table of entries
// that keep their key's hash, sized for the rows at hand, with the keys
// kept in large blocks rather than one allocation each. Values are found by
// the whole key, so two keys of equal hash stay two entries.
template <typename Value>
class KeyTable {
public:
    explicit KeyTable(qsizetype expected) {
        entries_.reserve(size_t(expected));
        size_t capacity = 16;
        while (capacity < 2 * size_t(expected)) capacity *= 2;
        slots_.assign(capacity, 0);
    }
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;
    // The value under key; null when the key is new. Valid until the next
    // key is added.
    Value* find(QByteArrayView key) {
        const size_t hash = hashOf(key);
        const uint32_t* slot = slotOf(key, hash);
        return *slot ? &entries_[*slot - 1].value : nullptr;
    }
    // The value under key, and whether the key was new: a new key is added
    // with value. Valid until the next key is added.
    std::pair<Value*, bool> add(QByteArrayView key, const Value& value) {
        const size_t hash = hashOf(key);
        uint32_t* slot = slotOf(key, hash);
        if (*slot) return {&entries_[*slot - 1].value, false};
        entries_.push_back({hash, keep(key), value});
        *slot = uint32_t(entries_.size());
        if (2 * entries_.size() > slots_.size()) grow();
        return {&entries_.back().value, true};
    }
    // A copy of bytes that lives as long as the table.
    QByteArrayView keep(QByteArrayView bytes) {
        if (blocks_.empty() || room_ < bytes.size()) {
            room_ = std::max(kBlockBytes, bytes.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_t(room_)));
            next_ = blocks_.back().get();
        }
        if (!bytes.isEmpty()) std::memcpy(next_, bytes.data(), size_t(bytes.size()));
        const QByteArrayView kept(next_, bytes.size());
        next_ += bytes.size();
        room_ -= bytes.size();
        return kept;
    }

private:
    static constexpr qsizetype kBlockBytes = 1 << 20;
    struct Entry {
        size_t hash;
        QByteArrayView key;
        Value value;
    };
    static size_t hashOf(QByteArrayView key) {
        return std::hash<std::string_view>()(std::string_view(key.data(), size_t(key.size())));
    }
    // The slot holding key, or the empty slot where it would go.
    uint32_t* slotOf(QByteArrayView key, size_t hash) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            uint32_t& slot = slots_[at];
            if (!slot) return &slot;
            const Entry& entry = entries_[slot - 1];
            if (entry.hash == hash && entry.key == key) return &slot;
        }
    }
    void grow() {
        std::vector<uint32_t> larger(slots_.size() * 2, 0);
        const size_t mask = larger.size() - 1;
        for (uint32_t index = 1; index <= entries_.size(); ++index) {
            size_t at = entries_[index - 1].hash & mask;
            while (larger[at]) at = (at + 1) & mask;
            larger[at] = index;
        }
        slots_.swap(larger);
    }
    std::vector<uint32_t> slots_;  // entry number + 1; 0 is an empty slot
    std::vector<Entry> entries_;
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
// The same calls, each as one without a recording.
const char* const kCallsWithoutRecordingsSql =
    " SELECT CRec_Id, CRec_Dir, '0', CRec_Name, CRec_Phone, CRec_CallDate, "
    "CRec_CallSeconds, CRec_RecSeconds, CRec_Status FROM CallRecord ORDER BY CRec_Id";
// The user's own calls are only matched, so their recording seconds, which
// no key holds, are not read.
const char* const kOwnCallsSql =
    "SELECT CRec_Id, CRec_Dir, CRec_RecFile, CRec_Name, CRec_Phone, CRec_CallDate, "
    "CRec_CallSeconds, NULL, CRec_Status FROM CallRecord ORDER BY CRec_Id";

// One row of a query, its cells in the order of the query's columns.
using Row = TDBManage::RowCells;

bool flagSet(const char* cell) {
    return NumberCell(cell).is("1");
}

// A received call's name and phone are matched with NULL read as empty.
void callKey(RowKey& key, Row call, bool nullTextAsEmpty) {
    auto personal = [&](int col) { return nullTextAsEmpty ? cellOrEmpty(call[col]) : call[col]; };
    key.start()
        .number(call[kCallDir])
        .number(call[kCallSeconds])
        .number(call[kCallStatus])
        .text(personal(kCallName))
        .text(personal(kCallPhone))
        .text(call[kCallDate]);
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

void leaveWordKey(RowKey& key, Row word) {
    key.start()
        .text(word[kWordFile])
        .text(word[kWordTitle])
        .text(word[kWordDate])
        .number(word[kWordSeconds])
        .number(word[kWordState]);
}

// A call already in the user database.
struct KnownCall {
    int id;
    bool hasRecording;
};

// The note of the first recording of each file name in the user database,
// kept by the table, or pointing into the received recordings, which
// outlive it.
using KnownRecordings = KeyTable<QByteArrayView>;

// Adds one received recording under the user's call `callId`, or takes over
// its note when the file is known already. False when a statement failed.
bool mergeVoiceRecord(TDBApp& db, Row voice, int callId, KnownRecordings& known, RowKey& key) {
    const char* file = voice[kVoiceFile];
    key.start().text(file);
    const QByteArrayView note = textOrEmpty(voice[kVoiceNote]);
    const auto [found, isNew] = known.add(key.bytes(), note);
    if (isNew) {
        static const char* const columns[] = {"VRec_Id",      "CRec_Id",         "VRec_RecFile",
                                              "VRec_RecDate", "VRec_RecSeconds", "VRec_Status",
                                              "VRec_Note"};
        char owner[16] = {};
        std::to_chars(owner, owner + sizeof owner - 1, callId);
        const NumberCell seconds(voice[kVoiceSeconds]);
        const NumberCell status(voice[kVoiceStatus]);
        const char* const values[] = {
            "", owner, file, voice[kVoiceDate], seconds.get(), status.get(), voice[kVoiceNote]};
        return db.InsertCells("VoiceRecord", columns, values, 7) >= 0;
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

// A call id in its normal form (NumberCell) as a whole number, when it is
// one; ids of any other form are told apart by their text.
std::optional<qint64> wholeId(const char* normal) {
    if (!normal || !isPlainWhole(normal)) return std::nullopt;
    qint64 value = 0;
    std::from_chars(normal, normal + std::strlen(normal), value);
    return value;
}

// The received recordings of each received call, by call id, each row
// linked to the next of the same call in the order read. Whole-number ids,
// nearly all of them, are found in a sorted list; any other id by its text.
class VoiceRowsByCall {
public:
    explicit VoiceRowsByCall(const DbResult& voices)
        : others_(0), next_(size_t(voices.rows()) + 1, 0) {
        std::vector<std::pair<qint64, int>> rows;
        rows.reserve(size_t(voices.rows()));
        RowKey key;
        for (int row = 1; row <= voices.rows(); ++row) {
            const NumberCell id(voices.rowCells(row)[kVoiceCallId]);
            if (const std::optional<qint64> whole = wholeId(id.get())) {
                rows.emplace_back(*whole, row);
                continue;
            }
            Chain& chain = *others_.add(key.start().text(id.get()).bytes(), {row, row}).first;
            if (chain.last != row) next_[size_t(chain.last)] = row;
            chain.last = row;
        }
        // Rows of one id stay in the order read.
        std::sort(rows.begin(), rows.end());
        for (size_t at = 0; at < rows.size(); ++at) {
            if (at > 0 && rows[at - 1].first == rows[at].first)
                next_[size_t(rows[at - 1].second)] = rows[at].second;
            else
                firsts_.push_back(rows[at]);
        }
    }
    // The first row of the recordings of the call whose id has this normal
    // form, 0 when it has none.
    int first(const char* callId, RowKey& key) {
        if (const std::optional<qint64> whole = wholeId(callId)) {
            const auto found =
                std::lower_bound(firsts_.begin(), firsts_.end(), std::pair<qint64, int>(*whole, 0));
            return found != firsts_.end() && found->first == *whole ? found->second : 0;
        }
        const Chain* chain = others_.find(key.start().text(callId).bytes());
        return chain ? chain->first : 0;
    }
    // The row after this one of the same call, 0 after the last.
    int next(int row) const { return next_[size_t(row)]; }

private:
    struct Chain {
        int first;
        int last;
    };
    std::vector<std::pair<qint64, int>> firsts_;  // by id, the first row of each
    KeyTable<Chain> others_;
    std::vector<int> next_;
};

// Rows copied per batch insert: the copy holds no more than these at once.
constexpr int kCopyBatchRows = 1000;

// The cells of up to a batch of rows, copied out of the query into one buffer.
class RowBatch {
public:
    explicit RowBatch(int cols) : cols_(cols) {}
    void add(TDBManage::RowCells cells) {
        for (int c = 0; c < cols_; ++c) {
            if (!cells[c]) {
                offsets_.push_back(-1);
                continue;
            }
            offsets_.push_back(std::ptrdiff_t(bytes_.size()));
            bytes_.append(cells[c]).push_back('\0');
        }
        ++rows_;
    }
    int rows() const { return rows_; }
    // The cells row after row, as the batch insert takes them.
    std::vector<const char*> cells() const {
        std::vector<const char*> out;
        out.reserve(offsets_.size());
        for (const std::ptrdiff_t at : offsets_)
            out.push_back(at < 0 ? nullptr : bytes_.data() + at);
        return out;
    }
    void clear() {
        bytes_.clear();
        offsets_.clear();
        rows_ = 0;
    }

private:
    int cols_;
    int rows_ = 0;
    std::string bytes_;
    std::vector<std::ptrdiff_t> offsets_;
};

// The received calls a merge stores, a batch at a time. Each is told its id
// when taken: the id the engine gives it, one more than the largest before
// it, which its recordings take before the batch goes in.
class NewCalls {
public:
    // Inserts rows x cols cells (row-major) without their ids; answers the
    // rows inserted or -1 (none kept). Empty where the library takes no
    // batches: each call is then stored on its own.
    using InsertRows = std::function<int(const char* const* columns, const char* const* cells,
                                         int rows, int cols)>;
    NewCalls(TDBApp& db, InsertRows insertRows)
        : db_(db), insertRows_(std::move(insertRows)), batch_(kColumns) {}
    NewCalls(const NewCalls&) = delete;
    NewCalls& operator=(const NewCalls&) = delete;

    // Learns the next id. False when the query failed.
    bool start() {
        const DbResult last = db_.Query(QStringLiteral("SELECT max(CRec_Id) FROM CallRecord"));
        if (last.isNull() || last.rows() != 1) return false;
        next_ = last.isNullValue(1, 0) ? 1 : last.text(1, 0).toLongLong() + 1;
        return true;
    }
    // The id of the received call stored under a new id; -1 when it could
    // not be, or gets an id out of the range of ids (then so would one
    // stored on its own).
    int add(Row call) {
        const NumberCell dir(call[kCallDir]);
        const NumberCell recFile(call[kCallRecFile]);
        const NumberCell seconds(call[kCallSeconds]);
        const NumberCell status(call[kCallStatus]);
        const char* const values[] = {dir.get(),
                                      recFile.get(),
                                      cellOrEmpty(call[kCallName]),
                                      cellOrEmpty(call[kCallPhone]),
                                      call[kCallDate],
                                      seconds.get(),
                                      " 0 ",
                                      status.get()};
        if (!insertRows_) {
            static const char* const withId[] = {
                "CRec_Id",       "CRec_Dir",         "CRec_RecFile",    "CRec_Name",  "CRec_Phone",
                "CRec_CallDate", "CRec_CallSeconds", "CRec_RecSeconds", "CRec_Status"};
            const char* const row[] = {"",        values[0], values[1], values[2], values[3],
                                       values[4], values[5], values[6], values[7]};
            return db_.InsertCells("CallRecord", withId, row, 9);
        }
        if (next_ < 0 || next_ > INT_MAX) return -1;
        batch_.add(values);
        const int id = int(next_++);
        return batch_.rows() >= kCopyBatchRows && !flush() ? -1 : id;
    }
    // Stores the calls taken so far; false when they could not be, or did
    // not get the ids they were told.
    bool flush() {
        if (batch_.rows() == 0) return true;
        const int rows = batch_.rows();
        const bool stored = insertRows_(kNames, batch_.cells().data(), rows, kColumns) == rows;
        batch_.clear();
        if (!stored) return false;
        const DbResult last = db_.Query(QStringLiteral("SELECT max(CRec_Id) FROM CallRecord"));
        return last.rows() == 1 && last.text(1, 0).toLongLong() == next_ - 1;
    }

private:
    static constexpr int kColumns = 8;
    static constexpr const char* kNames[kColumns] = {
        "CRec_Dir",      "CRec_RecFile",     "CRec_Name",       "CRec_Phone",
        "CRec_CallDate", "CRec_CallSeconds", "CRec_RecSeconds", "CRec_Status"};
    TDBApp& db_;
    const InsertRows insertRows_;
    RowBatch batch_;
    qint64 next_ = 1;
};

// Adds the received calls the user database lacks and their recordings,
// one received call at a time.
class CallMerge {
public:
    // voices: every received recording, ordered by call and id.
    // receivedCalls: about how many calls are to come.
    CallMerge(TDBApp& db, const DbResult& voices, int receivedCalls,
              NewCalls::InsertRows insertRows)
        : db_(db),
          voices_(voices),
          voiceRows_(voices),
          known_(std::max(0, db.RecordsCount("CallRecord")) + std::max(0, receivedCalls)),
          recordings_(std::max(0, db.RecordsCount("VoiceRecord")) + voices.rows()),
          newCalls_(db, std::move(insertRows)) {}

    // Learns the user's calls, the first of each key, and the note of the
    // first recording of each file name. False when a query failed.
    bool learnOwnRows() {
        return newCalls_.start() &&
               db_.EachRow(kOwnCallsSql,
                           [&](Row call) {
                               callKey(key_, call, false);
                               known_.add(key_.bytes(), {QByteArrayView(call[kCallId]).toInt(),
                                                         flagSet(call[kCallRecFile])});
                               return true;
                           }) &&
               db_.EachRow("SELECT VRec_RecFile, VRec_Note FROM VoiceRecord ORDER BY VRec_Id",
                           [&](Row voice) {
                               key_.start().text(voice[0]);
                               const auto [note, isNew] = recordings_.add(key_.bytes(), {});
                               if (isNew) *note = recordings_.keep(textOrEmpty(voice[1]));
                               return true;
                           });
    }

    // Merges one received call and its recordings. False when a statement
    // failed.
    bool take(Row call) {
        const bool hasRecording = flagSet(call[kCallRecFile]);
        callKey(key_, call, true);
        const auto [match, isNew] = known_.add(key_.bytes(), {0, hasRecording});
        if (isNew) {
            match->id = newCalls_.add(call);
            if (match->id < 0) return false;
        } else if (hasRecording && !match->hasRecording) {
            // The call may be one still to be stored.
            if (!newCalls_.flush() ||
                db_.Exec(" UPDATE CallRecord SET CRec_RecFile = '1'  WHERE CRec_Id = " +
                         QString::number(match->id)) < 0)
                return false;
            match->hasRecording = true;
        }
        if (!hasRecording) return true;
        const int callId = match->id;
        const NumberCell receivedId(call[kCallId]);
        for (int voice = voiceRows_.first(receivedId.get(), key_); voice;
             voice = voiceRows_.next(voice))
            if (!mergeVoiceRecord(db_, voices_.rowCells(voice), callId, recordings_, key_))
                return false;
        return true;
    }

    // Stores the calls still to be stored. False when they could not be.
    bool finish() { return newCalls_.flush(); }

private:
    TDBApp& db_;
    const DbResult& voices_;
    VoiceRowsByCall voiceRows_;
    RowKey key_;
    KeyTable<KnownCall> known_;
    KnownRecordings recordings_;
    NewCalls newCalls_;
};

// Inserts the received voice messages the user database lacks; answers the
// last new id or -1, or nothing when a statement failed.
std::optional<int> mergeLeaveWords(TDBApp& db, const DbResult& words) {
    const DbResult own = db.Query(
        "SELECT LW_Id, LW_RecFile, LW_Title, LW_Date, LW_Seconds, LW_State FROM LeaveWord");
    if (own.isNull()) return std::nullopt;
    RowKey key;
    KeyTable<bool> known(own.rows() + words.rows());
    for (int row = 1; row <= own.rows(); ++row) {
        leaveWordKey(key, own.rowCells(row));
        known.add(key.bytes(), true);
    }
    int last = -1;
    for (int row = 1; row <= words.rows(); ++row) {
        const Row word = words.rowCells(row);
        leaveWordKey(key, word);
        if (!known.add(key.bytes(), true).second) continue;
        static const char* const columns[] = {"LW_Id",   "LW_RecFile", "LW_Title",
                                              "LW_Date", "LW_Seconds", "LW_State"};
        const NumberCell seconds(word[kWordSeconds]);
        const NumberCell state(word[kWordState]);
        const char* const values[] = {
            "", word[kWordFile], word[kWordTitle], word[kWordDate], seconds.get(), state.get()};
        const int id = db.InsertCells("LeaveWord", columns, values, 6);
        if (id < 0) return std::nullopt;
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
    return CopyRows(from, to, table);
}

// The rows are read a batch at a time, so that no table of them is held, and
// only from a real table of that name: a view could give rows without end.
int TDBManage::CopyRows(int sourceDb, int targetDb, const QString& table) {
    if (abort_) return 0;
    if (!BatchInsert || !SqlExec || sourceDb == 0 || targetDb == 0) return kCopyFailed;
    const QStringList columns = TableColumns(sourceDb, table);
    if (columns.isEmpty()) return kCopyFailed;
    std::vector<QByteArray> names;
    for (const QString& column : columns) names.push_back(platform::toAnsi(column));
    std::vector<const char*> columnNames;
    for (const QByteArray& name : names) columnNames.push_back(name.constData());
    const int cols = int(columns.size());
    const QByteArray tableName = platform::toAnsi(table);
    if (Exec(targetDb, "SAVEPOINT copy_rows") < 0) return kCopyFailed;
    RowBatch batch(cols);
    int inserted = 0;
    bool failed = false, cancelled = false;
    const auto flush = [&] {
        if (batch.rows() == 0) return;
        DatabaseStep();
        const std::vector<const char*> cells = batch.cells();
        const int done = mayWrite(targetDb)
                             ? noteWrite(targetDb, BatchInsert(targetDb, tableName.constData(),
                                                               columnNames.data(), cells.data(),
                                                               batch.rows(), cols, &abort_))
                             : -1;
        failed = done < 0;
        cancelled = done == 0;
        inserted += std::max(done, 0);
        batch.clear();
    };
    QStringList quoted;
    // Quoted, so that any column name the table holds stays one name.
    for (QString name : columns) quoted << u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
    const bool read =
        EachRow(sourceDb, "SELECT " + quoted.join(", ") + " FROM " + table, [&](RowCells cells) {
            batch.add(cells);
            if (batch.rows() >= kCopyBatchRows) flush();
            return !failed && !cancelled;
        });
    if (read && !failed && !cancelled) flush();
    const bool kept = read && !failed && !cancelled;
    if (!kept) Exec(targetDb, "ROLLBACK TO copy_rows");
    Exec(targetDb, "RELEASE copy_rows");
    if (!read || failed) return kCopyFailed;
    if (cancelled) return 0;
    return inserted == 0 ? -1 : inserted;
}

QStringList TDBManage::TableColumns(int db, const QString& table) {
    QStringList columns;
    const DbResult found =
        Query(db, "SELECT name FROM pragma_table_info(" + SqlText(table) +
                      ") WHERE (SELECT type FROM sqlite_master WHERE name = " + SqlText(table) +
                      " COLLATE NOCASE) = 'table' ORDER BY cid");
    for (int row = 1; row <= found.rows(); ++row) columns << found.text(row, 0);
    return columns;
}

bool TDBApp::HoldsTablesOfOwn(const QString& path, const QStringList& required,
                              const QStringList& optional) {
    if (hDB == 0) return false;
    const int other = OpenDatabaseFile(path);
    if (other == 0) return false;
    const auto close = qScopeGuard([&] { CloseDatabaseFile(other); });
    const auto sameColumns = [&](const QString& table, bool mayLack) {
        const DbResult kind =
            Query(other, "SELECT type FROM sqlite_master WHERE name = " + SqlText(table) +
                             " COLLATE NOCASE");
        if (kind.isNull()) return false;
        if (kind.rows() == 0) return mayLack;
        if (kind.rows() != 1 || kind.text(1, 0) != QStringLiteral("table")) return false;
        QStringList own = TableColumns(hDB, table), theirs = TableColumns(other, table);
        for (QStringList* names : {&own, &theirs}) {
            for (QString& name : *names) name = name.toLower();
            names->sort();
        }
        return !own.isEmpty() && own == theirs;
    };
    for (const QString& table : required)
        if (!sameColumns(table, false)) return false;
    for (const QString& table : optional)
        if (!sameColumns(table, true)) return false;
    return true;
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
    // Never row by row outside the transaction: a guard that could not open
    // writes nothing.
    for (int row = 1; row <= found.rows() && !transaction.Lost(); ++row) {
        if (row % kRowsBetweenMessages == 1) DatabaseStep();
        withoutInitials += qstrcmp(found.cell(row, 2), "1") == 0;
        if (found.isNullValue(row, 1)) continue;
        char initials[kPinyinInitialsMaxBytes + 1] = {};
        const char* name = found.cell(row, 1);
        std::memcpy(initials, name, qstrnlen(name, kPinyinInitialsMaxBytes));
        PinyinInitials(initials);
        const char* const values[] = {found.cell(row, 0), initials};
        UpdateCells(tableName.constData(), columns, values, 2);
    }
    transaction.Commit();
    return withoutInitials;
}

bool TDBApp::RunStatementsInFile(const QString& path,
                                 std::initializer_list<const char*> statements) {
    const int other = OpenDatabaseFile(path);
    if (other == 0) return false;
    const auto close = qScopeGuard([&] { CloseDatabaseFile(other); });
    // One commit without syncs: a sync per statement cost more than the
    // statements, and the caller's sync of the whole file follows.
    if (Exec(other, QStringLiteral("PRAGMA synchronous = OFF")) < 0 ||
        Exec(other, QStringLiteral("BEGIN")) < 0)
        return false;
    for (const char* statement : statements) {
        if (Exec(other, QString::fromLatin1(statement)) < 0) {
            Exec(other, QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return Exec(other, QStringLiteral("COMMIT")) >= 0;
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
    return importCalls(path, true);
}

int TDBApp::ImportCalls(const QString& path) {
    return importCalls(path, false);
}

int TDBApp::importCalls(const QString& path, bool withRecordings) {
    return MergeInTransaction(path, [this, withRecordings](int other) -> std::optional<int> {
        // All received recordings in one query rather than one query per
        // call; the calls are merged one at a time as they are read.
        const DbResult voices =
            Query(other, QStringLiteral("SELECT VRec_Id, CRec_Id, VRec_RecFile, "
                                        "VRec_RecDate, VRec_RecSeconds, VRec_Status, "
                                        "VRec_Note FROM VoiceRecord %1 "
                                        "ORDER BY CRec_Id, VRec_Id")
                             .arg(withRecordings ? QLatin1String() : QLatin1String("WHERE 0")));
        if (voices.isNull()) return std::nullopt;
        const DbResult received = Query(other, QStringLiteral("SELECT count(*) FROM CallRecord"));
        NewCalls::InsertRows insertRows;
        if (BatchInsert)
            insertRows = [this](const char* const* columns, const char* const* cells, int rows,
                                int cols) {
                return mayWrite(hDB) ? noteWrite(hDB, BatchInsert(hDB, "CallRecord", columns, cells,
                                                                  rows, cols, nullptr))
                                     : -1;
            };
        CallMerge merge(*this, voices, received.rows() == 1 ? received.text(1, 0).toInt() : 0,
                        std::move(insertRows));
        if (!merge.learnOwnRows()) return std::nullopt;
        bool stored = true;
        int rows = 0;
        if (!EachRow(other, withRecordings ? kCallsSql : kCallsWithoutRecordingsSql,
                     [&](Row call) {
                         // The window repaints now and then; a busy window
                         // starts no command until the merge ends.
                         if (++rows % kRowsBetweenMessages == 0) DatabaseStep();
                         return stored = merge.take(call);
                     }) ||
            !stored || !merge.finish())
            return std::nullopt;
        return -1;
    });
}
