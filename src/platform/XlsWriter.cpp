#include "platform/XlsWriter.h"

#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BiffRecords.h"
#include "platform/CompoundFile.h"
#include "platform/SafeSave.h"

namespace platform {

namespace {

using namespace biff;

constexpr int kMaxRecordData = 8224;
// Some readers ignore a shared string table of more strings than this;
// further strings are written into their cells (LABEL records).
constexpr qsizetype kSstCapacity = qsizetype(1) << 20;
constexpr int kStyleXfs = 15;

// Records are built in std::string buffers: QByteArray::append and resize
// cost an allocation or a check per call, which a sheet of millions of
// cells feels.
using Bytes = std::string;

void add8(Bytes& b, uint8_t v) {
    b.push_back(char(v));
}
void add16(Bytes& b, uint16_t v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
void add32(Bytes& b, uint32_t v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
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
void add8(QByteArray& b, uint8_t v) {
    b.append(char(v));
}
void addBytes(Bytes& b, const QByteArray& bytes) {
    b.append(bytes.constData(), bytes.size());
}
QByteArray toByteArray(const Bytes& b) {
    return QByteArray(b.data(), qsizetype(b.size()));
}
void put32(Bytes& b, size_t at, uint32_t v) {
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

QByteArray boundSheet(const QString& name) {
    QByteArray d;
    add32(d, 0);  // the sheet's offset, set once the globals are complete
    add8(d, 0);   // visible
    add8(d, 0);   // worksheet
    add8(d, uint8_t(name.size()));
    add8(d, 1);  // UTF-16
    for (QChar c : name) add16(d, c.unicode());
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

// The characters as the format stores them: one byte each when compressed,
// else UTF-16 little-endian; written in one resize, not byte by byte.
void appendText(Bytes& b, QStringView text, bool wide) {
    const size_t at = b.size();
    b.resize(at + size_t(text.size()) * (wide ? 2 : 1));
    char* out = b.data() + at;
    const char16_t* in = text.utf16();
    if (wide) {
        qToLittleEndian<uint16_t>(in, text.size(), out);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) out[i] = char(uint8_t(in[i]));
    }
}

bool isCompressible(QStringView text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// The table's strings by content, each with its index in the order added:
// open addressing over the texts' hashes, a text compared only where its
// hash matches. A general hash table spent more than the rest of the sheet.
class StringIndex {
public:
    void reserve(qsizetype strings) {
        texts_.reserve(size_t(strings));
        rehash(size_t(strings));
    }
    qsizetype size() const { return qsizetype(texts_.size()); }

    // The text's index, added as the next one when it is new and mayAdd
    // (`added` says so); -1 when it is new and may not be added.
    qint64 findOrAdd(const QString& text, bool mayAdd, bool& added) {
        added = false;
        const size_t hash = hashOf(text);
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.id == 0) break;
            if (slot.hash == hash && texts_[slot.id - 1] == text) return slot.id - 1;
        }
        if (!mayAdd) return -1;
        if ((texts_.size() + 1) * 2 > slots_.size()) rehash(texts_.size() + 1);
        texts_.push_back(text);
        place(hash, uint32_t(texts_.size()));
        added = true;
        return qint64(texts_.size()) - 1;
    }

private:
    // FNV-1a over the UTF-16 units, its bits mixed at the end for the
    // low-bit mask; a third of what the general string hash costs.
    static size_t hashOf(QStringView text) {
        uint64_t h = 0xCBF29CE484222325ull;
        const char16_t* units = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i) h = (h ^ units[i]) * 0x100000001B3ull;
        h ^= h >> 32;
        h *= 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29));
    }

    struct Slot {
        size_t hash = 0;
        uint32_t id = 0;  // index + 1; 0 for a free slot
    };

    void place(size_t hash, uint32_t id) {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].id != 0) i = (i + 1) & mask;
        slots_[i] = {hash, id};
    }

    // At least twice as many slots as strings, a power of two.
    void rehash(size_t strings) {
        size_t count = 16;
        while (count < strings * 2) count *= 2;
        if (count <= slots_.size()) return;
        std::vector<Slot> old(count);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.id != 0) place(slot.hash, slot.id);
    }

    std::vector<Slot> slots_ = std::vector<Slot>(16);
    std::vector<QString> texts_;
};

// The shared string table, split into CONTINUE records at string
// boundaries: a string that does not fit the rest of the current record
// starts a new one. Only a string longer than a record holds is split
// inside, at a character, over as many records as it needs, each
// continuation opening with the string's option byte as the format requires.
// The bucket index (EXTSST) is gathered on the way.
class SstBuilder {
public:
    // Appends the table to `out`, which holds the stream from its start.
    SstBuilder(Bytes& out, qsizetype cells) : out_(out), start_(out.size()) {
        // Many cells repeat a text; the index grows when they do not.
        index_.reserve(qMin(cells / 4, kSstCapacity));
        record_.reserve(kMaxRecordData);
        add32(record_, 0);  // total references, set at the end
        add32(record_, 0);  // unique strings, set at the end
    }

    // The string's index in the table, which takes it in when it is new;
    // false when it is new and the table is full.
    bool intern(const QString& text, uint32_t& id) {
        bool added = false;
        const qint64 found = index_.findOrAdd(text, index_.size() < kSstCapacity, added);
        if (found < 0) return false;
        id = uint32_t(found);
        if (added) append(text);
        ++references_;
        return true;
    }

    // Ends the SST and its CONTINUE records, then appends EXTSST.
    void finish() {
        flush();
        put32(out_, start_ + 4 + 0, references_);
        put32(out_, start_ + 4 + 4, uint32_t(index_.size()));
        addBytes(out_, extSst());
    }

private:
    // The table's counts open its first record.
    size_t headerSize() const { return first_ ? 8 : 0; }

    void flush() {
        add16(out_, first_ ? kSst : kContinue);
        add16(out_, uint16_t(record_.size()));
        out_.append(record_);
        record_.clear();  // keeps its buffer for the next record
        first_ = false;
    }

    void append(QStringView text) {
        const bool wide = !isCompressible(text);
        const int charBytes = wide ? 2 : 1;
        const qint64 whole = 3 + qint64(text.size()) * charBytes;
        if (qint64(record_.size()) + whole > kMaxRecordData && record_.size() > headerSize())
            flush();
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

    void appendChars(QStringView chars, bool wide) { appendText(record_, chars, wide); }

    struct BucketStart {
        qint64 streamOffset;
        uint16_t recordOffset;
    };
    BucketStart position() const {
        const qint64 inRecord = 4 + record_.size();
        return {qint64(out_.size()) + inRecord, uint16_t(inRecord)};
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

    Bytes& out_;
    const size_t start_;
    Bytes record_;
    bool first_ = true;
    uint32_t references_ = 0;
    StringIndex index_;
    qint64 strings_ = 0;
    std::vector<BucketStart> bucketStarts_;
};

// Appends one cell record in place: no temporary per cell.
void appendCellHead(Bytes& out, uint16_t type, int length, int row, int col) {
    char head[10];
    qToLittleEndian(type, head);
    qToLittleEndian(uint16_t(length), head + 2);
    qToLittleEndian(uint16_t(row), head + 4);
    qToLittleEndian(uint16_t(col), head + 6);
    qToLittleEndian(uint16_t(kXlsTextXf), head + 8);
    out.append(head, 10);
}

void appendLabelSst(Bytes& out, int row, int col, uint32_t sst) {
    appendCellHead(out, kLabelSst, 10, row, col);
    add32(out, sst);
}

// The text kept in the cell itself; false when it does not fit one record.
bool appendLabel(Bytes& out, int row, int col, QStringView text) {
    const bool wide = !isCompressible(text);
    const qsizetype length = 6 + 3 + text.size() * (wide ? 2 : 1);
    if (length > kMaxRecordData) return false;
    appendCellHead(out, kLabel, int(length), row, col);
    add16(out, uint16_t(text.size()));
    add8(out, wide ? 1 : 0);
    appendText(out, text, wide);
    return true;
}

// One text cell: in the shared string table while it has room.
bool appendTextCell(Bytes& out, SstBuilder& sst, int row, int col, const QString& text) {
    if (text.size() > kXlsMaxCellChars) return false;
    uint32_t id = 0;
    if (sst.intern(text, id)) {
        appendLabelSst(out, row, col, id);
        return true;
    }
    return appendLabel(out, row, col, text);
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

namespace {

QByteArray sheetHead(int rows, int cols) {
    return bof(0x0010) + dimensions(rows, cols) + window2();
}

// The sheet names in stream order, the written sheet last.
QStringList sheetNames(const XlsExtraRecords* extras) {
    QStringList names;
    if (extras)
        for (const XlsRawSheet& sheet : extras->sheetsBefore) names.append(sheet.name);
    names.append(extras && !extras->sheetName.isEmpty() ? extras->sheetName
                                                        : QStringLiteral("Sheet1"));
    return names;
}

}  // namespace

namespace {

// The text cells, row by row, their strings gathered into the table.
bool buildCells(int rows, int cols, const XlsCellText& cell, const std::function<void()>& rowDone,
                SstBuilder& sst, Bytes& cells) {
    cells.reserve(size_t(rows) * size_t(cols) * 14);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QString text = cell(r, c);
            if (!text.isNull() && !appendTextCell(cells, sst, r, c, text)) return false;
        }
        if (rowDone) rowDone();
    }
    return true;
}

// The sheets after the globals, each BOUNDSHEET record told where its
// sheet's BOF stands in the stream.
QList<QByteArray> sheetsAfter(Bytes& globals, size_t boundSheetsAt, const QStringList& names,
                              const XlsExtraRecords* extras) {
    QList<QByteArray> sheets;
    size_t offset = globals.size();
    size_t boundAt = boundSheetsAt;
    const auto link = [&](int index) {
        put32(globals, boundAt + 4, uint32_t(offset));
        boundAt += size_t(boundSheet(names[index]).size());
    };
    int index = 0;
    if (extras) {
        for (const XlsRawSheet& raw : extras->sheetsBefore) {
            link(index++);
            sheets.append(sheetHead(raw.rows, raw.cols) + raw.cells + BiffRecord(kEof, {}));
            offset += size_t(sheets.last().size());
        }
    }
    link(index);
    return sheets;
}

}  // namespace

bool BuildXlsWorkbook(int rows, int cols, const XlsCellText& cell, QList<QByteArray>& stream,
                      const std::function<void()>& rowDone, const XlsExtraRecords* extras) {
    const int sheetRows = qMax(rows, extras ? extras->rows : 0);
    const int sheetCols = qMax(cols, extras ? extras->cols : 0);
    if (sheetRows > kXlsMaxRows || sheetCols > kXlsMaxCols || rows < 0 || cols < 0) return false;

    Bytes globals;
    addBytes(globals, globalsHead(extras));
    const QStringList names = sheetNames(extras);
    const size_t boundSheetsAt = globals.size();
    for (const QString& name : names) addBytes(globals, boundSheet(name));
    SstBuilder sst(globals, qsizetype(rows) * cols);
    Bytes cells;
    if (!buildCells(rows, cols, cell, rowDone, sst, cells)) return false;
    sst.finish();
    addBytes(globals, BiffRecord(kEof, {}));

    const QList<QByteArray> before = sheetsAfter(globals, boundSheetsAt, names, extras);
    QByteArray head = sheetHead(sheetRows, sheetCols);
    QByteArray tail = (extras ? extras->cells : QByteArray()) + BiffRecord(kEof, {});
    qint64 size = qint64(globals.size() + cells.size()) + head.size() + tail.size();
    for (const QByteArray& sheet : before) size += sheet.size();
    // A stream this short would belong in the mini stream; zeros after the
    // last record keep it in ordinary sectors.
    if (size < kCompoundMinStreamSize) tail += QByteArray(kCompoundMinStreamSize - size, '\0');
    stream = {toByteArray(globals)};
    stream += before;
    stream += {head, toByteArray(cells), tail};
    return true;
}

bool SaveXlsWorkbook(const QString& path, const QList<QByteArray>& stream, QString* error) {
    // A save of this file killed before its end left its copy beside it.
    RemoveLeftoversOf(path);
    SafeSave file(path);
    const auto failed = [&] {
        if (error) *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return failed();
    if (!WriteCompoundFile(file, QStringLiteral("Workbook"), stream)) {
        // A stream the container cannot take fails before any write does.
        const QString why = file.errorString();
        file.cancelWriting();
        if (error)
            *error = why.isEmpty() || why == QLatin1String("Unknown error")
                         ? path + QStringLiteral(": 工作簿内容超出文件格式的容量")
                         : why;
        return false;
    }
    return file.commit() || failed();
}

}  // namespace platform
