// Makes the sample telephone that `scripts/run --demo` serves: a telephone
// database (calls in all three directions, call recordings, voice messages,
// card groups with cards, departments with staff) and its recordings as Ogg
// Speex files of a synthetic, speech-like sound, laid out as the telephone
// keeps them under /mnt/mmc/record/.
//
// usage: make-sample-telephone SCHEMA.sql OUTPUT_FOLDER
// writes OUTPUT_FOLDER/telephone.db and OUTPUT_FOLDER/record/...
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/AnsiText.h"

namespace {

// Samples per second, the rate of Speex narrowband mode used for every file.
constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;
// Prefix of the recording paths stored in the database; the files themselves are written under
// OUTPUT_FOLDER/record with the same relative layout.
const QString kRemoteRoot = QStringLiteral("/mnt/mmc/record/");
constexpr int kDepartmentRoot = 65535;

// A sound with the rhythm of speech: voiced syllables with a gliding pitch and
// a few harmonics, separated by short pauses, over a little noise.
std::vector<short> speechLikeSound(int seconds, std::mt19937& random) {
    // One sample per 1/8000 s, so a 5-second sound is 40000 samples; both inner loops stop at the
    // end, cutting the last syllable or pause short.
    std::vector<short> samples(static_cast<size_t>(seconds) * kRate);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    size_t at = 0;
    while (at < samples.size()) {
        // A syllable lasts 0.12 to 0.37 s (960 to 2960 samples), a pause 0.03 to 0.23 s (240 to
        // 1840 samples).
        const size_t syllable = static_cast<size_t>((0.12 + 0.25 * unit(random)) * kRate);
        const size_t pause = static_cast<size_t>((0.03 + 0.2 * unit(random)) * kRate);
        // Base pitch 110 to 230 Hz, gliding by up to 30 Hz either way over the syllable.
        const double pitch = 110.0 + 120.0 * unit(random);
        const double glide = (unit(random) - 0.5) * 60.0;
        double phase = 0.0;
        for (size_t i = 0; i < syllable && at < samples.size(); ++i, ++at) {
            const double t = static_cast<double>(i) / static_cast<double>(syllable);
            // sin(pi t) rises from 0 to 1 at mid-syllable and back to 0, so syllables start and
            // end without clicks.
            const double envelope = std::sin(kPi * t);
            // Phase is accumulated per sample rather than computed from time, so the wave stays
            // continuous while the frequency glides.
            phase += 2.0 * kPi * (pitch + glide * t) / kRate;
            double v = 0.0;
            // Harmonics 1 to 5 at amplitude 1/h sum to at most about 2.28; times 7000 plus at most
            // 150 of noise stays below 32767, so the cast to short cannot overflow.
            for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / h;
            v = v * envelope * 7000.0 + (unit(random) - 0.5) * 300.0;
            samples[at] = static_cast<short>(v);
        }
        // Pauses hold only low noise of at most 100 either way.
        for (size_t i = 0; i < pause && at < samples.size(); ++i, ++at)
            samples[at] = static_cast<short>((unit(random) - 0.5) * 200.0);
    }
    return samples;
}

// An Ogg page is written as its header bytes followed by its body bytes.
void writePage(QFile& out, const ogg_page& page) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

// Encodes narrowband mono Speex into an Ogg stream: header packet, comment
// packet, then one frame per packet.
bool writeSpeexFile(const QString& path, const std::vector<short>& samples, int serial) {
    // Only a failed open returns early; later write errors are caught by the error check at the
    // end.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    ogg_stream_state stream;
    // Each file gets its own stream serial, passed in increasing from main.
    ogg_stream_init(&stream, serial);
    ogg_page page;

    SpeexHeader header;
    speex_init_header(&header, kRate, 1, &speex_nb_mode);
    // One frame per packet, matching the encode loop below, which puts each frame in its own
    // packet.
    header.frames_per_packet = 1;
    int headerSize = 0;
    char* headerBytes = speex_header_to_packet(&header, &headerSize);
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(headerBytes);
    packet.bytes = headerSize;
    packet.b_o_s = 1;
    // ogg_stream_packetin copies the packet data into the stream, so the header bytes can be freed
    // right after.
    ogg_stream_packetin(&stream, &packet);
    speex_header_free(headerBytes);

    const QByteArray vendor = "sample";
    QByteArray comment;
    // Builds a Vorbis-style comment packet: 32-bit little-endian vendor length, vendor text, then
    // a 32-bit count of user comments (0); for "sample" that is 14 bytes.
    const auto le32 = [&comment](uint32_t v) {
        for (int i = 0; i < 4; ++i) comment.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le32(static_cast<uint32_t>(vendor.size()));
    comment.append(vendor);
    le32(0);
    packet = {};
    packet.packet = reinterpret_cast<unsigned char*>(comment.data());
    packet.bytes = comment.size();
    packet.packetno = 1;
    // The flush that follows puts both header packets on pages of their own before any audio.
    ogg_stream_packetin(&stream, &packet);
    while (ogg_stream_flush(&stream, &page)) writePage(out, page);

    void* encoder = speex_encoder_init(&speex_nb_mode);
    int frameSize = 0;
    // Narrowband frames are 160 samples (20 ms at 8000 Hz).
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    int quality = 8;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<short> frame(static_cast<size_t>(frameSize));
    char encoded[256];
    // Rounds up; a partial last frame is padded with zeros. Whole seconds are multiples of 160
    // samples, so here no padding occurs.
    const size_t frames = (samples.size() + frameSize - 1) / frameSize;
    for (size_t f = 0; f < frames; ++f) {
        for (int i = 0; i < frameSize; ++i) {
            const size_t at = f * frameSize + i;
            frame[i] = at < samples.size() ? samples[at] : 0;
        }
        speex_bits_reset(&bits);
        speex_encode_int(encoder, frame.data(), &bits);
        const int bytes = speex_bits_write(&bits, encoded, sizeof encoded);
        packet = {};
        packet.packet = reinterpret_cast<unsigned char*>(encoded);
        packet.bytes = bytes;
        // Packet numbers 0 and 1 are the header and comment, so audio starts at 2.
        packet.packetno = static_cast<ogg_int64_t>(f) + 2;
        // The granule position counts samples up to the end of this packet: frame 0 gives 160,
        // frame 1 gives 320.
        packet.granulepos = static_cast<ogg_int64_t>((f + 1) * frameSize);
        packet.e_o_s = f + 1 == frames ? 1 : 0;
        // pageout emits only full pages; the flush after the loop writes whatever remains,
        // including the end-of-stream packet.
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) writePage(out, page);
    }
    while (ogg_stream_flush(&stream, &page)) writePage(out, page);
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    ogg_stream_clear(&stream);
    return out.error() == QFile::NoError;
}

// Wraps one SQLite connection; ok_ turns false on the first failed statement and stays false, so
// main checks once at the end.
class SampleDatabase {
public:
    explicit SampleDatabase(const QString& path) {
        // Deletes any earlier database so a rerun starts empty instead of adding to old rows.
        QFile::remove(path);
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK) db_ = nullptr;
    }
    // sqlite3_close on a null handle is a no-op.
    ~SampleDatabase() { sqlite3_close(db_); }
    bool ok() const { return db_ != nullptr && ok_; }

    // Runs one or more statements, as used for the whole schema text and for BEGIN and COMMIT,
    // printing SQLite's message on failure.
    void exec(const QByteArray& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
            ok_ = false;
        }
        sqlite3_free(error);
    }

    // Inserts one row; texts go in as GBK, as the telephone stores them.
    void insert(const char* table, const QVariantList& values) {
        // With three values this builds "INSERT INTO T VALUES (?,?,?)", so values must match the
        // table's columns in count and order.
        QByteArray sql = QByteArray("INSERT INTO ") + table + " VALUES (";
        for (int i = 0; i < values.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ok_ = false;
            return;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            // Only int values bind as integers; anything else, including the strings "0" and "1",
            // binds as GBK text.
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            } else {
                const QByteArray text = platform::toAnsi(v.toString());
                // SQLITE_TRANSIENT makes SQLite copy the text, since the local buffer dies with
                // the loop iteration.
                sqlite3_bind_text(st, i + 1, text.constData(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE) ok_ = false;
        sqlite3_finalize(st);
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = true;
};

const QStringList kFamily = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                             "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "高", "罗"};
const QStringList kGiven = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊",   "军", "洋",
                            "勇", "艳", "杰", "娟", "涛", "明", "超", "秀英", "华", "建国"};

QString personName(int i) {
    // The family name is i % 20 and the given name (i*7 + i/20) % 20, so i = 1 gives 王磊 and i = 21
    // gives 王军 rather than repeating.
    return kFamily[i % kFamily.size()] + kGiven[(i * 7 + i / kFamily.size()) % kGiven.size()];
}

QString mobile(int i) {
    // (i*7919) % 90000000 is added to 10000000, so the suffix always has 8 digits: i = 1 gives
    // 13910007919.
    return QStringLiteral("139%1").arg(10000000 + i * 7919 % 90000000, 8, 10, QChar('0'));
}

QString dateTime(int minutesBack) {
    // Fixed base time, so runs produce the same database; each unit of minutesBack goes one minute
    // earlier.
    const QDateTime base(QDate(2026, 12, 1), QTime(18, 0));
    return base.addSecs(-60LL * minutesBack).toString("yyyy-MM-dd HH:mm:ss");
}

// Four groups of six cards give card ids 1 to 24, numbered on across groups; the positional values
// must follow BusinessCard's column order in the schema.
void addCards(SampleDatabase& db) {
    const QStringList groups = {"客户", "供应商", "朋友", "家人"};
    int card = 1;
    for (int g = 0; g < groups.size(); ++g) {
        // Level 0: a group directly under the card root.
        db.insert("GrpCard", {g + 1, 0, groups[g], g, 0});
        for (int k = 0; k < 6; ++k, ++card) {
            db.insert("BusinessCard", {card,
                                       g + 1,
                                       "0",
                                       personName(card),
                                       "经理",
                                       "华东贸易有限公司",
                                       mobile(card),
                                       "",
                                       "021-6" + QString::number(1000000 + card),
                                       "",
                                       "",
                                       "",
                                       "",
                                       "",
                                       "",
                                       "200000",
                                       "021",
                                       "上海市浦东新区",
                                       "",
                                       "",
                                       "",
                                       "",
                                       k,
                                       0});
        }
    }
}

// Three departments of five staff give staff ids 1 to 15; names and mobiles are offset by 60 so
// they start at a different point of the sequence than the calls' and cards'.
void addStaff(SampleDatabase& db) {
    const QStringList departments = {"办公室", "销售部", "技术部"};
    int staff = 1;
    for (int d = 0; d < departments.size(); ++d) {
        // Level 0: a top-level department, whose parent is the department
        // tree's root 65535, as the telephone and the program store it.
        db.insert("Department",
                  {d + 1, kDepartmentRoot, 0, departments[d], personName(d + 40), "010",
                   "6" + QString::number(5550000 + d), "", "", "", "100000", "北京市海淀区", d, 0});
        for (int k = 0; k < 5; ++k, ++staff) {
            db.insert("Staff", {staff,
                                d + 1,
                                "0",
                                personName(staff + 60),
                                "职员",
                                mobile(staff + 60),
                                "",
                                "010",
                                "6" + QString::number(5551000 + staff),
                                QString::number(800 + staff),
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                "",
                                k,
                                0});
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-sample-telephone SCHEMA.sql OUTPUT_FOLDER\n");
        return 2;
    }
    QFile schema(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    // mkpath also creates the output folder; the record folder is then removed to drop earlier
    // recordings and recreated day by day when files are written.
    if (!schema.open(QIODevice::ReadOnly) || !QDir().mkpath(out + "/record")) {
        std::fprintf(stderr, "cannot read the schema or make %s\n", argv[2]);
        return 1;
    }
    QDir(out + "/record").removeRecursively();
    SampleDatabase db(out + "/telephone.db");
    // The schema runs before BEGIN; every row goes into one transaction committed at the end.
    db.exec(schema.readAll());
    db.exec("BEGIN");
    addCards(db);
    addStaff(db);

    // Fixed seed, so every run synthesizes the same sounds.
    std::mt19937 random(20261214);
    int recording = 0;
    int serial = 1;
    bool filesOk = true;
    for (int call = 1; call <= 300; ++call) {
        const int direction = call % 3;  // 0 answered, 1 dialled, 2 missed
        // Only answered or dialled calls with call % 9 below 3 qualify, which is calls 1, 9, 10,
        // 18, ..., two per nine calls; the 36th recording falls at call 162 and the cap stops any
        // later ones.
        const bool recorded = direction != 2 && call % 9 < 3 && recording < 36;
        // Missed calls last 0 s, others 20 to 419 s (call 1 gives 57).
        const int seconds = direction == 2 ? 0 : 20 + (call * 37) % 400;
        // Each call is 97 minutes before the previous one, so call 1 is at 16:23 on the base day.
        const QString when = dateTime(call * 97);
        db.insert("CallRecord", {call, direction, recorded ? "1" : "0", personName(call),
                                 mobile(call), when, seconds, recorded ? seconds : 0, 0});
        if (!recorded) continue;
        ++recording;
        // Recordings are grouped in a folder per call day, such as 20261201.
        const QString day = QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss").toString("yyyyMMdd");
        const QString relative =
            day + "/" + QStringLiteral("rec%1.spx").arg(recording, 4, 10, QChar('0'));
        // The file lasts 4 to 12 seconds whatever the call's recorded duration says.
        const int length = 4 + recording % 9;
        QDir().mkpath(out + "/record/" + day);
        // &= keeps the loop going after a failed file, so every file is attempted and the failure
        // is reported once at the end.
        filesOk &=
            writeSpeexFile(out + "/record/" + relative, speechLikeSound(length, random), serial++);
        db.insert("VoiceRecord", {recording, call, kRemoteRoot + relative, when, length, 0, ""});
    }
    QDir().mkpath(out + "/record/leaveword");
    for (int word = 1; word <= 8; ++word) {
        const QString relative = QStringLiteral("leaveword/lw%1.spx").arg(word, 3, 10, QChar('0'));
        // Eight messages, lw001 to lw008, of 3 to 7 seconds; only the first gets flag 1.
        const int length = 3 + word % 5;
        filesOk &=
            writeSpeexFile(out + "/record/" + relative, speechLikeSound(length, random), serial++);
        db.insert("LeaveWord", {word, kRemoteRoot + relative, "留言 " + personName(word + 100),
                                dateTime(word * 311), length, word == 1 ? 1 : 0});
    }
    // The commit runs even after a failure; the exit code then reports whether the rows and files
    // were all written.
    db.exec("COMMIT");
    if (!db.ok() || !filesOk) {
        std::fprintf(stderr, "the sample telephone could not be written\n");
        return 1;
    }
    return 0;
}
