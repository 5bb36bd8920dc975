// Merging a hostile received database into the user database. The input
// describes the received file: how its record tables are declared, and
// rows of any value kinds (NULL, whole numbers, reals, texts that are no
// GBK, "(NULL)", numbers written as text). After each merge the user
// database passes its integrity check; a failed merge changed nothing; and
// merging the same file again adds and changes nothing.
#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <cstring>

#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "database/Dbmanage.h"

namespace {

// Reads the input from the front; past its end every read gives zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    // Past the end this gives zero without moving on, so a short input still picks a fixed branch
    // in every switch.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    QByteArray bytes(size_t count) {
        // Clips the count to what remains, so near the end a shorter array comes back; for
        // example, 3 bytes left and 8 asked give 3.
        count = std::min(count, size_ - std::min(at_, size_));
        QByteArray out(reinterpret_cast<const char*>(data_ + at_), qsizetype(count));
        at_ += count;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Sixteen texts, so any byte shifted right by four (0 to 15) indexes one.
const char* const kTexts[] = {
    "(NULL)",   "1.0",  "1", "07",   " 7", "1e3", "0x10", "", "r1.spx", "2026-12-01 10:00:00",
    "\xff\xfe", "NULL", "'", "张三", "-0", "1.5"};

void bindValue(sqlite3_stmt* statement, int index, Reader& in) {
    const uint8_t kind = in.byte();
    // One kind byte picks the value; for example, 13 gives 13 % 7 = 6, the table entry 13 >> 4 =
    // 0.
    switch (kind % 7) {
        case 0:
            sqlite3_bind_null(statement, index);
            break;
        case 1:
            // A whole number from 0 to 31; for example, kind 8 gives 8 % 7 = 1 and binds 1.
            sqlite3_bind_int(statement, index, kind >> 3);
            break;
        case 2: {
            qint64 value = 0;
            const QByteArray raw = in.bytes(sizeof value);
            // Fewer than eight bytes left fill only the front of the value; the rest stays zero.
            std::memcpy(&value, raw.constData(), size_t(raw.size()));
            sqlite3_bind_int64(statement, index, value);
            break;
        }
        case 3:
            // Quarters from -32 to 31.75; for example, byte 130 binds 0.5.
            sqlite3_bind_double(statement, index, double(int(in.byte()) - 128) / 4);
            break;
        case 4: {
            // Up to 15 raw bytes bound as text, not checked to be valid UTF-8.
            const QByteArray text = in.bytes(in.byte() % 16);
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        case 5: {
            const QByteArray blob = in.bytes(in.byte() % 8);
            sqlite3_bind_blob(statement, index, blob.constData(), int(blob.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default:
            // The literal lives for the whole run, so SQLITE_STATIC needs no copy.
            sqlite3_bind_text(statement, index, kTexts[kind >> 4], -1, SQLITE_STATIC);
    }
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void insertRow(sqlite3* db, const char* sql, int columns, Reader& in) {
    sqlite3_stmt* statement = nullptr;
    // A statement that cannot prepare, such as one for a table redeclare left out, returns before
    // reading any input.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return;
    for (int i = 1; i <= columns; ++i) bindValue(statement, i, in);
    // The step's result is ignored: a row the table refuses is dropped, but its values were
    // already read from the input.
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

// Declared types the telephone's tables may use instead of the template's.
void redeclare(sqlite3* db, uint8_t how) {
    // Bit 0 gives REAL, else bit 1 an empty declared type, else TEXT; for example, how = 20 gives
    // TEXT.
    const char* type = (how & 1) ? "REAL" : (how & 2) ? "" : "TEXT";
    // With neither bit 2 nor bit 3 set, the template's tables stay as they are.
    if ((how & 12) == 0) return;
    const QByteArray t(type);
    exec(db, "DROP TABLE CallRecord; DROP TABLE VoiceRecord; DROP TABLE LeaveWord;");
    exec(db, "CREATE TABLE CallRecord (CRec_Id " + t + ", CRec_Dir " + t + ", CRec_RecFile " + t +
                 ", CRec_Name, CRec_Phone, CRec_CallDate, CRec_CallSeconds " + t +
                 ", CRec_RecSeconds " + t + ", CRec_Status " + t + ");");
    // Bit 4 leaves VoiceRecord out and bit 5 LeaveWord, so the merge meets a received file lacking
    // that table.
    if (!(how & 16))
        exec(db, "CREATE TABLE VoiceRecord (VRec_Id " + t + ", CRec_Id " + t +
                     ", VRec_RecFile, VRec_RecDate, VRec_RecSeconds " + t + ", VRec_Status " + t +
                     ", VRec_Note);");
    if (!(how & 32))
        exec(db, "CREATE TABLE LeaveWord (LW_Id " + t +
                     ", LW_RecFile, LW_Title, LW_Date, "
                     "LW_Seconds " +
                     t + ", LW_State " + t + ");");
}

// The rows of the input: into the received file, or (kinds 3 and 4) into
// the user database before the merge.
void fill(sqlite3* received, sqlite3* user, Reader& in) {
    // One transaction per file, so up to 64 inserts are written together at the commit.
    exec(received, "BEGIN;");
    exec(user, "BEGIN;");
    for (int rows = 0; !in.atEnd() && rows < 64; ++rows) {
        switch (in.byte() % 5) {
            case 0:
                insertRow(received, "INSERT INTO CallRecord VALUES (?,?,?,?,?,?,?,?,?)", 9, in);
                break;
            case 1:
                insertRow(received, "INSERT INTO VoiceRecord VALUES (?,?,?,?,?,?,?)", 7, in);
                break;
            case 2:
                insertRow(received, "INSERT INTO LeaveWord VALUES (?,?,?,?,?,?)", 6, in);
                break;
            case 3:
                // Rows for the user database leave the first column NULL instead of reading it
                // from the input.
                insertRow(user, "INSERT INTO CallRecord VALUES (NULL,?,?,?,?,?,?,?,?)", 8, in);
                break;
            default:
                insertRow(user, "INSERT INTO VoiceRecord VALUES (NULL,?,?,?,?,?,?)", 6, in);
        }
    }
    exec(received, "COMMIT;");
    exec(user, "COMMIT;");
}

// Every record row of the user database, each value with its kind.
QStringList dump(const QString& path) {
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                               nullptr) == SQLITE_OK);
    QStringList rows;
    for (const char* table : {"CallRecord", "VoiceRecord", "LeaveWord"}) {
        sqlite3_stmt* statement = nullptr;
        // Ordering by rowid keeps two dumps of unchanged tables equal, line for line.
        const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY rowid";
        FUZZ_CHECK(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QString row = table;
            // The type is read before the blob, since reading the blob may convert the value; type
            // plus hex keeps the integer 1 and the text "1" apart.
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                row += '|' + QString::number(sqlite3_column_type(statement, i)) + ':';
                row += QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(statement, i)),
                               sqlite3_column_bytes(statement, i))
                        .toHex());
            }
            rows << row;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

QByteArray integrity(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    QByteArray answer;
    // An open or prepare failure leaves the answer empty, so the check in mergeOnce fails; only
    // the first result row is read.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

QByteArray templateBytes() {
    // The template is read once and kept for every input; each input writes fresh copies of it.
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(TC_DEFAULT_DB));
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    return bytes;
}

// One merge: a failure keeps the user database as it was; either way the
// file stays whole.
void mergeOnce(TDBApp& db, const QString& user, const QString& received) {
    const QStringList before = dump(user);
    // Each failure is compared with the state just before that step, so a failed second step is
    // judged against what the first step left.
    if (db.ImportRecords(received) == TDBApp::kMergeFailed) FUZZ_CHECK(dump(user) == before);
    const QStringList between = dump(user);
    if (db.MergeLeaveWords(received) == TDBApp::kMergeFailed) FUZZ_CHECK(dump(user) == between);
    FUZZ_CHECK(integrity(user) == "ok");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The database code is given a Qt application object before the first input.
    ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both files start from the template and are overwritten for every input, so no input sees
    // what an earlier one left.
    const QString user = fuzzFile("user.db", templateBytes());
    const QString received = fuzzFile("Rec.bin", templateBytes());
    Reader in(data, size);
    {
        sqlite3* receivedDb = nullptr;
        sqlite3* userDb = nullptr;
        FUZZ_CHECK(sqlite3_open(QFile::encodeName(received).constData(), &receivedDb) == SQLITE_OK);
        FUZZ_CHECK(sqlite3_open(QFile::encodeName(user).constData(), &userDb) == SQLITE_OK);
        // The first input byte sets the declared types; the bytes after it are the rows.
        redeclare(receivedDb, in.byte());
        fill(receivedDb, userDb, in);
        // Both raw connections close, after their commits, before the program's own database
        // object opens the user file.
        sqlite3_close(receivedDb);
        sqlite3_close(userDb);
    }
    TDBApp db(user);
    FUZZ_CHECK(db.IsOpen());
    mergeOnce(db, user, received);
    const QStringList once = dump(user);
    // Merging the same received file a second time must leave every row and value kind as the
    // first merge left them.
    mergeOnce(db, user, received);
    FUZZ_CHECK(dump(user) == once);
    return 0;
}
