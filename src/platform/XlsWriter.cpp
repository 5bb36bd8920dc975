#include "platform/XlsWriter.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>
#include <vector>

#include "platform/CompoundFile.h"

namespace platform {

namespace {

constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kCodepage = 0x0042;
constexpr uint16_t kWindow1 = 0x003D;
constexpr uint16_t kWindow2 = 0x023E;
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kStyle = 0x0293;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kExtSst = 0x00FF;
constexpr uint16_t kDimensions = 0x0200;
constexpr uint16_t kLabelSst = 0x00FD;
constexpr int kMaxRecordData = 8224;
constexpr int kStyleXfs = 15;

void add8(QByteArray& b, uint8_t v) {
    b.append(char(v));
}
void add16(QByteArray& b, uint16_t v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
void add32(QByteArray& b, uint32_t v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
void put32(QByteArray& b, int at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}

QByteArray bof(uint16_t kind) {
    QByteArray d;
    add16(d, 0x0600);  // BIFF8
    add16(d, kind);
    add16(d, 0x0DBB);  // build
    add16(d, 0x07CC);  // year
    add32(d, 0);
    add32(d, 0x06);  // lowest BIFF version able to read the file
    return BiffRecord(kBof, d);
}

QByteArray window1() {
    QByteArray d;
    add16(d, 0);
    add16(d, 0);
    add16(d, 0x4000);  // width
    add16(d, 0x2000);  // height
    add16(d, 0x0038);  // scroll bars and sheet tabs shown
    add16(d, 0);       // active sheet
    add16(d, 0);       // first visible tab
    add16(d, 1);       // selected tabs
    add16(d, 0x0258);  // tab bar width ratio
    return BiffRecord(kWindow1, d);
}

QByteArray font() {
    QByteArray d;
    add16(d, 200);     // 10 points, in twentieths
    add16(d, 0);       // no attributes
    add16(d, 0x7FFF);  // automatic colour
    add16(d, 400);     // normal weight
    add16(d, 0);       // no super- or subscript
    add8(d, 0);        // no underline
    add8(d, 0);        // family
    add8(d, 0);        // character set
    add8(d, 0);
    const QByteArray name("Arial");
    add8(d, uint8_t(name.size()));
    add8(d, 0);  // compressed characters
    d += name;
    return BiffRecord(kFont, d);
}

QByteArray xf(bool style, uint16_t formatIndex) {
    QByteArray d;
    add16(d, 0);  // font
    add16(d, formatIndex);
    add16(d, style ? 0xFFF5 : 0x0001);  // locked; a style has no parent
    add16(d, 0x0020);                   // bottom aligned
    add16(d, style ? 0xF400 : 0x0000);  // attribute groups a style leaves open
    add32(d, 0);                        // no borders
    add32(d, 0);
    add16(d, 0x20C0);  // default fill colours
    return BiffRecord(kBiffXf, d);
}

QByteArray style() {
    QByteArray d;
    add16(d, 0x8000);  // built-in style on XF 0
    add8(d, 0);        // "Normal"
    add8(d, 0xFF);
    return BiffRecord(kStyle, d);
}

QByteArray boundSheet() {
    QByteArray d;
    add32(d, 0);  // the sheet's offset, set once the globals are complete
    add8(d, 0);   // visible
    add8(d, 0);   // worksheet
    const QByteArray name("Sheet1");
    add8(d, uint8_t(name.size()));
    add8(d, 0);
    d += name;
    return BiffRecord(kBoundSheet, d);
}

QByteArray dimensions(int rows, int cols) {
    QByteArray d;
    add32(d, 0);
    add32(d, uint32_t(rows));
    add16(d, 0);
    add16(d, uint16_t(cols));
    add16(d, 0);
    return BiffRecord(kDimensions, d);
}

QByteArray window2() {
    QByteArray d;
    add16(d, 0x06B6);  // grid lines, headers, zeros shown; sheet selected and active
    add16(d, 0);
    add16(d, 0);
    add32(d, 0x40);  // automatic header colour
    add16(d, 0);
    add16(d, 0);
    add32(d, 0);
    return BiffRecord(kWindow2, d);
}

bool isCompressible(QStringView text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// The shared string table, split into CONTINUE records at string
// boundaries: a string that does not fit the rest of the current record
// starts a new one. Only a string longer than a record holds is split
// inside, at a character, its continuation opening with its own option byte
// as the format requires; the writer's cell limit keeps that to one split.
// The bucket index (EXTSST) is gathered on the way.
class SstBuilder {
public:
    explicit SstBuilder(qint64 streamOffset) : base_(streamOffset) {
        add32(record_, 0);  // total references, set at the end
        add32(record_, 0);  // unique strings, set at the end
    }

    uint32_t intern(const QString& text) {
        ++references_;
        auto it = index_.constFind(text);
        if (it != index_.cend()) return *it;
        const uint32_t id = uint32_t(index_.size());
        index_.insert(text, id);
        append(text);
        return id;
    }

    // SST and its CONTINUE records, then EXTSST.
    QByteArray finish() {
        flush();
        put32(out_, 4, references_);
        put32(out_, 8, uint32_t(index_.size()));
        return out_ + extSst();
    }

private:
    // The table's counts open its first record.
    qsizetype headerSize() const { return first_ ? 8 : 0; }

    void flush() {
        out_ += BiffRecord(first_ ? kSst : kContinue, record_);
        record_.clear();
        first_ = false;
    }

    void append(QStringView text) {
        const bool wide = !isCompressible(text);
        const int charBytes = wide ? 2 : 1;
        const qint64 whole = 3 + qint64(text.size()) * charBytes;
        if (record_.size() + whole > kMaxRecordData && record_.size() > headerSize()) flush();
        if (strings_ % 8 == 0) bucketStarts_.push_back(position());
        ++strings_;
        add16(record_, uint16_t(text.size()));
        add8(record_, wide ? 1 : 0);
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype room = (kMaxRecordData - record_.size()) / charBytes;
            if (room == 0) {
                flush();
                add8(record_, wide ? 1 : 0);
                continue;
            }
            const qsizetype take = qMin(room, text.size() - at);
            appendChars(text.mid(at, take), wide);
            at += take;
        }
    }

    void appendChars(QStringView chars, bool wide) {
        const qsizetype start = record_.size();
        record_.resize(start + chars.size() * (wide ? 2 : 1));
        char* out = record_.data() + start;
        for (QChar c : chars) {
            if (wide) {
                qToLittleEndian(c.unicode(), out);
                out += 2;
            } else {
                *out++ = char(c.unicode());
            }
        }
    }

    struct BucketStart {
        qint64 streamOffset;
        uint16_t recordOffset;
    };
    BucketStart position() const {
        const qint64 inRecord = 4 + record_.size();
        return {base_ + out_.size() + inRecord, uint16_t(inRecord)};
    }

    // The start of every eighth string is kept as strings arrive; the index
    // then takes every k-th of them, so that it has at most 128 buckets of a
    // multiple of eight strings each.
    QByteArray extSst() const {
        const qint64 count = index_.size();
        const qint64 perBucket = qMax<qint64>(8, ((count + 127) / 128 + 7) / 8 * 8);
        const size_t stride = size_t(perBucket / 8);
        QByteArray d;
        add16(d, uint16_t(qMin<qint64>(perBucket, 0xFFFF)));
        for (size_t i = 0; i < bucketStarts_.size(); i += stride) {
            add32(d, uint32_t(bucketStarts_[i].streamOffset));
            add16(d, bucketStarts_[i].recordOffset);
            add16(d, 0);
        }
        return BiffRecord(kExtSst, d);
    }

    const qint64 base_;
    QByteArray out_;
    QByteArray record_;
    bool first_ = true;
    uint32_t references_ = 0;
    QHash<QString, uint32_t> index_;
    qint64 strings_ = 0;
    std::vector<BucketStart> bucketStarts_;
};

QByteArray labelSst(int row, int col, uint32_t sst) {
    QByteArray d;
    add16(d, uint16_t(row));
    add16(d, uint16_t(col));
    add16(d, kXlsTextXf);
    add32(d, sst);
    return BiffRecord(kLabelSst, d);
}

// Everything of the globals before the string table.
QByteArray globalsHead(const XlsExtraRecords* extras) {
    QByteArray g = bof(0x0005);
    QByteArray codepage;
    add16(codepage, 1200);  // UTF-16
    g += BiffRecord(kCodepage, codepage);
    g += window1();
    for (int i = 0; i < 4; ++i) g += font();  // readers expect fonts 0 to 3
    if (extras) g += extras->formats;
    for (int i = 0; i < kStyleXfs; ++i) g += xf(true, 0);
    g += xf(false, 0);
    if (extras) g += extras->xfs;
    g += style();
    return g;
}

}  // namespace

QByteArray BiffRecord(uint16_t type, const QByteArray& data) {
    QByteArray r;
    r.reserve(4 + data.size());
    add16(r, type);
    add16(r, uint16_t(data.size()));
    r += data;
    return r;
}

QByteArray BiffCellXf(uint16_t formatIndex) {
    return xf(false, formatIndex);
}

bool BuildXlsWorkbook(int rows, int cols, const XlsCellText& cell, QList<QByteArray>& stream,
                      const std::function<void()>& rowDone, const XlsExtraRecords* extras) {
    const int sheetRows = qMax(rows, extras ? extras->rows : 0);
    const int sheetCols = qMax(cols, extras ? extras->cols : 0);
    if (sheetRows > kXlsMaxRows || sheetCols > kXlsMaxCols || rows < 0 || cols < 0) return false;

    QByteArray globals = globalsHead(extras);
    const qsizetype boundSheetAt = globals.size();
    globals += boundSheet();
    SstBuilder sst(globals.size());
    QByteArray cells;
    cells.reserve(qsizetype(rows) * cols * 14);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QString text = cell(r, c);
            if (text.isNull()) continue;
            if (text.size() > kXlsMaxWrittenCellChars) return false;
            cells += labelSst(r, c, sst.intern(text));
        }
        if (rowDone) rowDone();
    }
    globals += sst.finish();
    globals += BiffRecord(kEof, {});
    put32(globals, int(boundSheetAt) + 4, uint32_t(globals.size()));

    QByteArray sheetHead = bof(0x0010) + dimensions(sheetRows, sheetCols) + window2();
    QByteArray sheetTail = (extras ? extras->cells : QByteArray()) + BiffRecord(kEof, {});
    const qint64 size = globals.size() + sheetHead.size() + cells.size() + sheetTail.size();
    // A stream this short would belong in the mini stream; zeros after the
    // last record keep it in ordinary sectors.
    if (size < kCompoundMinStreamSize) sheetTail += QByteArray(kCompoundMinStreamSize - size, '\0');
    stream = {globals, sheetHead, cells, sheetTail};
    return true;
}

bool SaveXlsWorkbook(const QString& path, const QList<QByteArray>& stream) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so a failed write is seen at the write and not lost at a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (!WriteCompoundFile(file, QStringLiteral("Workbook"), stream)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace platform
