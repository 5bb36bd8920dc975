#include "platform/XlsReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/BiffDecrypt.h"
#include "platform/BiffRecords.h"
#include "platform/CompoundFileCheck.h"
#include "platform/CompoundFileStream.h"
#include "platform/NumberFormat.h"
#include "platform/XlsWriter.h"

namespace platform {

namespace {

using namespace biff;

constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kGlobalsSubstream = 0x0005;

const QString kNotXls = QStringLiteral("文件不是Excel 97-2003工作簿（.xls）。");
const QString kOtherVersion = QStringLiteral(
    "工作簿不是Excel 97-2003格式，请在电子表格程序中另存为“Excel 97-2003工作簿（.xls）”后再导入。");
const QString kEncrypted = QStringLiteral("工作簿设有密码，请去掉密码后再导入。");
const QString kDamaged = QStringLiteral("工作簿已损坏：");
const QString kRecordPastEnd = QStringLiteral("记录超出工作簿的末尾。");
const QString kBadStrings = QStringLiteral("共享字符串表不完整。");
const QString kStringPastTable = QStringLiteral("单元格引用的共享字符串不在共享字符串表中。");
const QString kSheetOutside = QStringLiteral("工作表不在工作簿之内。");
const QString kBadCell = QStringLiteral("单元格记录的长度不对。");
const QString kBadRecord = QStringLiteral("记录的长度不对。");
const QString kCutShort = QStringLiteral("文件不完整，可能没有复制或下载完。");
const QString kBrokenContainer = QStringLiteral("文件不完整或结构已被破坏。");
// The records read between two turns of the window, and the bytes of the
// file read between two.
constexpr int kRecordsPerTurn = 16384;
constexpr qint64 kBytesPerTurn = 1 << 20;

uint16_t get16(const char* p) {
    return qFromLittleEndian<uint16_t>(p);
}
uint32_t get32(const char* p) {
    return qFromLittleEndian<uint32_t>(p);
}
double getDouble(const char* p) {
    const uint64_t bits = qFromLittleEndian<uint64_t>(p);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct Record {
    uint16_t type = 0;
    QByteArrayView data;
    qsizetype next = 0;  // where the next record starts
};

// The record at `at`; false when its header or its data pass the stream's end.
bool recordAt(QByteArrayView stream, qsizetype at, Record& r) {
    if (at < 0 || at + 4 > stream.size()) return false;
    r.type = get16(stream.data() + at);
    const qsizetype size = get16(stream.data() + at + 2);
    if (at + 4 + size > stream.size()) return false;
    r.data = stream.sliced(at + 4, size);
    r.next = at + 4 + size;
    return true;
}

// The records visited and the CONTINUE bytes gathered while a workbook is
// read, with the window's turn after every so many records.
struct Walk {
    XlsReader::Work work;
    std::function<void()> turn;

    void visit() {
        if (++work.records % kRecordsPerTurn == 0 && turn) turn();
    }
};

// A record's data and that of the CONTINUE records after it, read as one:
// plain bytes run on over the record bounds, while the characters of a
// string that go on in the next record follow that record's option byte,
// which says whether they are one byte or two. The CONTINUE records are
// taken one by one as the reading needs them, so a record reads no further
// than its own data can go; an empty one, which carries nothing, ends the
// chain.
class Continued {
public:
    Continued(QByteArrayView stream, const Record& first, qsizetype skip, Walk& walk)
        : stream_(stream), part_(first.data), next_(first.next), walk_(walk) {
        this->skip(skip);
    }

    bool ok() const { return ok_; }
    bool atEnd() { return !settle(); }

    uint8_t u8() {
        if (!settle()) return fail();
        return uint8_t(part_[p_++]);
    }
    uint16_t u16() {
        const uint16_t low = u8();
        return uint16_t(low | (u8() << 8));
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | (uint32_t(u16()) << 16);
    }
    void skip(qint64 n) {
        while (n > 0 && settle()) {
            const qint64 take = qMin<qint64>(n, part_.size() - p_);
            p_ += take;
            n -= take;
        }
        if (n > 0) fail();
    }

    // `count` characters, the first of them one or two bytes wide.
    void chars(int count, bool wide, QString& out) {
        while (count > 0 && ok_) {
            if (p_ == part_.size()) {
                // Goes on in the next record, after its option byte.
                if (!nextPart()) {
                    fail();
                    break;
                }
                wide = part_[0] & 0x01;
                p_ = 1;
                continue;
            }
            const int width = wide ? 2 : 1;
            const qsizetype fit = (part_.size() - p_) / width;
            if (fit == 0) {  // a character split across records
                fail();
                break;
            }
            const int take = int(qMin<qsizetype>(fit, count));
            const char* from = part_.data() + p_;
            if (wide) {
                const qsizetype old = out.size();
                out.resize(old + take);
                qFromLittleEndian<uint16_t>(from, take, out.data() + old);
            } else {
                out.append(QLatin1StringView(from, take));
            }
            p_ += take * width;
            count -= take;
        }
    }

    // A string of a cell or a format: length, option byte, characters.
    bool string(QString& out) {
        const int count = u16();
        const uint8_t flags = u8();
        if (ok_) chars(count, flags & 0x01, out);
        return ok_;
    }

    // A string of a cell written by a writer that splits it across records
    // as plain bytes: inside a character, with no option byte after a
    // record's bounds.
    bool joinedString(QString& out) {
        const int count = u16();
        const bool wide = u8() & 0x01;
        const qsizetype need = qsizetype(count) * (wide ? 2 : 1);
        QByteArray bytes;
        bytes.reserve(need);
        while (ok_ && bytes.size() < need && settle()) {
            const qsizetype take = qMin(need - bytes.size(), part_.size() - p_);
            bytes.append(part_.sliced(p_, take));
            p_ += take;
        }
        if (!ok_ || bytes.size() < need) return fail();
        if (wide) {
            const qsizetype old = out.size();
            out.resize(old + count);
            qFromLittleEndian<uint16_t>(bytes.constData(), count, out.data() + old);
        } else {
            out.append(QLatin1StringView(bytes));
        }
        return true;
    }

    // A string of the shared table: it may carry formatting runs and
    // extended (phonetic) data after its characters.
    bool richString(QString& out) {
        const int count = u16();
        const uint8_t flags = u8();
        const uint32_t runs = (flags & 0x08) ? u16() : 0;
        const uint32_t extended = (flags & 0x04) ? u32() : 0;
        if (!ok_ || extended > 0x7FFFFFFF) return fail();
        chars(count, flags & 0x01, out);
        skip(qint64(runs) * 4);
        skip(extended);
        return ok_;
    }

private:
    // The next CONTINUE record becomes the part read; false at the chain's
    // end.
    bool nextPart() {
        Record r;
        if (!recordAt(stream_, next_, r) || r.type != kContinue || r.data.isEmpty()) return false;
        walk_.visit();
        walk_.work.gathered += r.data.size();
        part_ = r.data;
        p_ = 0;
        next_ = r.next;
        return true;
    }
    // Moves past an exhausted part; false at the end of the chain.
    bool settle() { return p_ < part_.size() || nextPart(); }
    uint8_t fail() {
        ok_ = false;
        return 0;
    }

    QByteArrayView stream_;
    QByteArrayView part_;
    qsizetype next_ = 0;
    qsizetype p_ = 0;
    Walk& walk_;
    bool ok_ = true;
};

// The string of a cell record (LABEL, RSTRING) or of a formula's STRING
// record: as the format splits a string across records, or else as one run
// of bytes over the record bounds, as some writers split it.
bool cellString(QByteArrayView stream, const Record& r, qsizetype skip, Walk& walk, QString& text) {
    if (Continued(stream, r, skip, walk).string(text)) return true;
    text.clear();
    return Continued(stream, r, skip, walk).joinedString(text);
}

double rkValue(uint32_t rk) {
    double value = 0;
    if (rk & 0x02) {
        value = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

enum class Kind : uint8_t { Number, Shared, Own, Bool, Empty };

// Sixteen bytes: a full sheet holds millions of cells.
struct Cell {
    double value = 0;  // the number, or the index of the text, or the boolean
    uint16_t row = 0;
    uint16_t xf = 0;
    uint8_t col = 0;
    Kind kind = Kind::Empty;
    uint32_t index() const { return uint32_t(value); }
};

bool cellBefore(const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
}

}  // namespace

struct XlsReader::Book {
    QByteArray file;  // the whole file, when the stream lies in it in place
    QByteArray copy;  // else the stream gathered from its sectors
    QByteArrayView stream;
    // The shared strings, one after the other in one text: a sheet of a
    // million strings is read (and freed) without a million allocations.
    QString pool;
    struct Span {
        uint32_t at = 0;
        uint32_t length = 0;
    };
    std::vector<Span> strings;
    std::vector<NumberFormat> xfs;
    bool date1904 = false;
    QStringList sheetNames;
    std::vector<uint32_t> sheetOffsets;
    std::vector<bool> sheetHidden;
    // The file ended inside the stream: a record past its end was cut off.
    bool cutShort = false;
    bool decrypted = false;  // its records were decrypted in place
    // What reading it took, and the window's turns; counted on as sheets
    // are read.
    mutable Walk walk;

    // The stream, to be decrypted in place: the file or the copy is ours
    // alone, so taking its data does not move it.
    char* writableStream() {
        QByteArray& owner = copy.isEmpty() ? file : copy;
        const qsizetype at = stream.data() - owner.constData();
        const qsizetype size = stream.size();
        char* data = owner.data() + at;
        stream = QByteArrayView(data, size);
        return data;
    }

    const NumberFormat& format(uint16_t xf) const {
        static const NumberFormat general;
        return xf < xfs.size() ? xfs[xf] : general;
    }
};

struct XlsReader::Sheet {
    std::vector<Cell> cells;          // by row, then column
    std::vector<uint32_t> rowStarts;  // the first cell of each row, and the end
    QStringList own;                  // texts kept in the cell records
    int firstRow = 0;                 // where the table starts
    int firstCol = 0;
};

namespace {

struct Failure {
    XlsReader::Status status;
    QString problem;
};

std::optional<Failure> damaged(const QString& what) {
    return Failure{XlsReader::Status::NotWorkbook, kDamaged + what};
}

std::optional<Failure> pastEnd(const XlsReader::Book& book) {
    return damaged(book.cutShort ? kCutShort : kRecordPastEnd);
}

std::optional<Failure> readGlobals(XlsReader::Book& book) {
    QByteArrayView stream(book.stream);
    Record r;
    if (!recordAt(stream, 0, r)) return Failure{XlsReader::Status::NotWorkbook, kNotXls};
    if (std::find(std::begin(kOldBofs), std::end(kOldBofs), r.type) != std::end(kOldBofs))
        return Failure{XlsReader::Status::OtherVersion, kOtherVersion};
    if (r.type != kBof || r.data.size() < 4)
        return Failure{XlsReader::Status::NotWorkbook, kNotXls};
    if (get16(r.data.data()) != kBiff8)
        return Failure{XlsReader::Status::OtherVersion, kOtherVersion};
    if (get16(r.data.data() + 2) != kGlobalsSubstream) return damaged(kBadRecord);
    QHash<int, NumberFormat> formats;
    std::vector<uint16_t> xfFormats;
    for (qsizetype at = r.next;; at = r.next) {
        book.walk.visit();
        if (!recordAt(stream, at, r)) return pastEnd(book);
        const char* d = r.data.data();
        const qsizetype size = r.data.size();
        if (r.type == kEof) break;
        switch (r.type) {
            case kFilePass: {
                // Decrypted when it is the default password, which a
                // protected structure alone brings; refused otherwise.
                if (book.decrypted) return damaged(kBadRecord);
                const qsizetype dataAt = r.data.data() - stream.data();
                const BiffDecryption done = DecryptWorkbookStream(
                    book.writableStream(), stream.size(), dataAt, size, book.walk.turn);
                if (done != BiffDecryption::Done)
                    return Failure{XlsReader::Status::Encrypted, kEncrypted};
                book.decrypted = true;
                stream = book.stream;
                break;
            }
            case kBoundSheet: {
                if (size < 8) return damaged(kBadRecord);
                const int chars = uint8_t(d[6]);
                const bool wide = d[7] & 0x01;
                if (8 + chars * (wide ? 2 : 1) > size) return damaged(kBadRecord);
                if (d[5] != 0) break;  // a chart or macro sheet
                QString name;
                Continued(stream, r, 8, book.walk).chars(chars, wide, name);
                book.sheetNames.append(name);
                book.sheetOffsets.push_back(get32(d));
                book.sheetHidden.push_back((d[4] & 0x03) != 0);
                break;
            }
            case kSst: {
                if (size < 8) return damaged(kBadStrings);
                const uint32_t count = get32(d + 4);
                Continued table(stream, r, 8, book.walk);
                book.strings.clear();
                book.pool.clear();
                // Each string takes at least three bytes: a hostile count
                // reserves no more than the rest of the stream could hold.
                book.strings.reserve(
                    size_t(qMin<quint64>(count, quint64(stream.size() - r.next + size) / 3)));
                for (uint32_t i = 0; i < count && !table.atEnd(); ++i) {
                    const qsizetype at = book.pool.size();
                    if (!table.richString(book.pool)) return damaged(kBadStrings);
                    book.strings.push_back({uint32_t(at), uint32_t(book.pool.size() - at)});
                }
                break;
            }
            case kFormat: {
                if (size < 5) return damaged(kBadRecord);
                QString pattern;
                if (!Continued(stream, r, 2, book.walk).string(pattern)) return damaged(kBadRecord);
                formats.insert(get16(d), NumberFormatOf(pattern));
                break;
            }
            case kXf:
                if (size < 4) return damaged(kBadRecord);
                xfFormats.push_back(get16(d + 2));
                break;
            case kDateMode:
                if (size < 2) return damaged(kBadRecord);
                book.date1904 = get16(d) == 1;
                break;
            default:
                break;
        }
    }
    book.xfs.reserve(xfFormats.size());
    for (uint16_t f : xfFormats)
        book.xfs.push_back(formats.contains(f) ? formats.value(f) : BuiltInNumberFormat(f));
    for (uint32_t offset : book.sheetOffsets) {
        if (!recordAt(stream, qsizetype(offset), r) || r.type != kBof || r.data.size() < 4 ||
            get16(r.data.data()) != kBiff8)
            return damaged(book.cutShort ? kCutShort : kSheetOutside);
    }
    return std::nullopt;
}

// Reads one sheet's cells, skipping the substreams (embedded charts) inside it.
std::optional<Failure> readSheet(const XlsReader::Book& book, uint32_t offset,
                                 XlsReader::Sheet& sheet) {
    const QByteArrayView stream(book.stream);
    Record r;
    if (!recordAt(stream, qsizetype(offset), r)) return damaged(kSheetOutside);
    // The smallest cell record takes 14 bytes (six per cell in MULRK rows,
    // which are rare): reserving by the rest of the stream spares the
    // copies of a growing table, and untouched room costs no memory.
    sheet.cells.reserve(size_t(
        qMin<qsizetype>((stream.size() - r.next) / 14, qsizetype(kXlsMaxRows) * kXlsMaxCols)));
    int depth = 0;
    qsizetype pendingString = -1;  // the formula cell whose text comes next
    const auto tooWide = [] {
        return Failure{XlsReader::Status::TooLarge,
                       QStringLiteral("工作表超过%1列。").arg(kXlsMaxCols)};
    };
    for (qsizetype at = r.next;; at = r.next) {
        book.walk.visit();
        if (!recordAt(stream, at, r)) return pastEnd(book);
        if (r.type == kBof) {
            ++depth;
            continue;
        }
        if (r.type == kEof) {
            if (depth-- == 0) break;
            continue;
        }
        if (depth > 0) continue;
        const char* d = r.data.data();
        const qsizetype size = r.data.size();
        Cell cell;
        const auto head = [&](qsizetype least) {
            if (size < least) return false;
            cell.row = get16(d);
            cell.xf = get16(d + 4);
            return true;
        };
        const auto column = [&](uint16_t col) {
            if (col >= kXlsMaxCols) return false;
            cell.col = uint8_t(col);
            return true;
        };
        if (r.type == kString) {
            if (pendingString < 0) continue;
            QString text;
            if (!cellString(stream, r, 0, book.walk, text)) return damaged(kBadCell);
            sheet.cells[size_t(pendingString)].kind = Kind::Own;
            sheet.cells[size_t(pendingString)].value = double(sheet.own.size());
            sheet.own.append(std::move(text));
            pendingString = -1;
            continue;
        }
        switch (r.type) {
            case kLabelSst:
                if (!head(10)) return damaged(kBadCell);
                cell.kind = Kind::Shared;
                cell.value = get32(d + 6);
                if (cell.index() >= uint32_t(book.strings.size())) return damaged(kStringPastTable);
                break;
            case kLabel:
            case kRString: {
                if (!head(9)) return damaged(kBadCell);
                QString text;
                if (!cellString(stream, r, 6, book.walk, text)) return damaged(kBadCell);
                cell.kind = Kind::Own;
                cell.value = double(sheet.own.size());
                sheet.own.append(std::move(text));
                break;
            }
            case kNumber:
                if (!head(14)) return damaged(kBadCell);
                cell.kind = Kind::Number;
                cell.value = getDouble(d + 6);
                break;
            case kRk:
                if (!head(10)) return damaged(kBadCell);
                cell.kind = Kind::Number;
                cell.value = rkValue(get32(d + 6));
                break;
            case kBoolErr:
                if (!head(8)) return damaged(kBadCell);
                cell.kind = d[7] ? Kind::Empty : Kind::Bool;
                cell.value = d[6] ? 1 : 0;
                break;
            case kFormula:
                if (!head(20)) return damaged(kBadCell);
                if (get16(d + 12) != 0xFFFF) {
                    cell.kind = Kind::Number;
                    cell.value = getDouble(d + 6);
                } else if (d[6] == 1) {
                    cell.kind = Kind::Bool;
                    cell.value = d[8] ? 1 : 0;
                }  // a text comes in the STRING record next; errors and "" read empty
                break;
            case kMulRk: {
                if (size < 12 || (size - 6) % 6 != 0) return damaged(kBadCell);
                const int first = get16(d + 2);
                const int count = int((size - 6) / 6);
                if (get16(d + size - 2) != first + count - 1) return damaged(kBadCell);
                cell.row = get16(d);
                cell.kind = Kind::Number;
                for (int i = 0; i < count; ++i) {
                    if (!column(uint16_t(first + i))) return tooWide();
                    cell.xf = get16(d + 4 + 6 * i);
                    cell.value = rkValue(get32(d + 6 + 6 * i));
                    sheet.cells.push_back(cell);
                }
                pendingString = -1;
                continue;
            }
            default:
                continue;  // blanks, formats and everything else hold no value
        }
        if (!column(get16(d + 2))) return tooWide();
        pendingString = r.type == kFormula && cell.kind == Kind::Empty && d[6] == 0
                            ? qsizetype(sheet.cells.size())
                            : -1;
        sheet.cells.push_back(cell);
    }
    // Cells mostly come in row order; where a file repeats one, its last
    // record holds.
    std::vector<Cell>& cells = sheet.cells;
    if (!std::is_sorted(cells.begin(), cells.end(), cellBefore))
        std::stable_sort(cells.begin(), cells.end(), cellBefore);
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (kept > 0 && !cellBefore(cells[kept - 1], cells[i]))
            cells[kept - 1] = cells[i];
        else
            cells[kept++] = cells[i];
    }
    cells.resize(kept);
    return std::nullopt;
}

}  // namespace

XlsReader::XlsReader() = default;

XlsReader::~XlsReader() = default;

void XlsReader::close() {
    book_.reset();
    sheet_.reset();
    problem_.clear();
    rows_ = cols_ = 0;
}

bool XlsReader::isOpen() const {
    return book_ != nullptr;
}

XlsReader::Status XlsReader::fail(Status status, const QString& problem) {
    sheet_.reset();
    rows_ = cols_ = 0;
    problem_ = problem;
    return status;
}

XlsReader::Status XlsReader::open(const QString& path) {
    close();
    const QFileInfo info(path);
    if (!info.isFile()) return fail(Status::Missing, QStringLiteral("文件不存在。"));
    if (info.size() > kXlsMaxFileSize)
        return fail(Status::TooLarge, QStringLiteral("文件超过128MB。"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Status::Missing, QStringLiteral("无法读取文件。"));
    // Read, not mapped: a read error on a removable disk is a refusal with
    // its reason rather than a fault that ends the program.
    const qint64 size = file.size();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, qMin(kBytesPerTurn, size - done));
        if (got <= 0)
            return fail(Status::Missing,
                        got < 0 ? QStringLiteral("读取文件出错：%1").arg(file.errorString())
                                : QStringLiteral("读取文件出错：文件在读取时变短了。"));
        done += got;
        if (turn_) turn_();
    }
    return openFile(std::move(bytes));
}

XlsReader::Status XlsReader::openBytes(QByteArrayView file) {
    close();
    if (file.size() > kXlsMaxFileSize)
        return fail(Status::TooLarge, QStringLiteral("文件超过128MB。"));
    return openFile(file.toByteArray());
}

XlsReader::Status XlsReader::openFile(QByteArray bytes) {
    const QByteArrayView file(bytes);
    auto book = std::make_unique<Book>();
    book->walk.turn = turn_;
    const CompoundFileCheck checked(file, turn_);
    if (!checked.sound()) {
        const bool container =
            file.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        if (!container) return fail(Status::NotWorkbook, kNotXls);
        return fail(Status::NotWorkbook,
                    kDamaged + (checked.cutShort() ? kCutShort : kBrokenContainer));
    }
    book->cutShort = checked.cutShort();
    book->stream = CompoundFileStreamInPlace(checked, u"Workbook");
    if (!book->stream.isEmpty()) {
        book->file = std::move(bytes);  // the view stays valid: the data does not move
    } else {
        book->copy = CompoundFileStream(checked, u"Workbook", turn_);
        book->stream = book->copy;
    }
    if (book->stream.isEmpty()) {
        // Excel 5 and 95 named the stream "Book".
        if (!CompoundFileStream(checked, u"Book").isEmpty())
            return fail(Status::OtherVersion, kOtherVersion);
        return fail(Status::NotWorkbook, kNotXls);
    }
    if (const auto failure = readGlobals(*book)) return fail(failure->status, failure->problem);
    book_ = std::move(book);
    return Status::Ok;
}

QStringList XlsReader::sheetNames() const {
    return book_ ? book_->sheetNames : QStringList();
}

XlsReader::Work XlsReader::work() const {
    return book_ ? book_->walk.work : Work();
}

bool XlsReader::sheetHidden(int index) const {
    return book_ && index >= 0 && size_t(index) < book_->sheetHidden.size() &&
           book_->sheetHidden[size_t(index)];
}

XlsReader::Status XlsReader::selectSheet(const QString& name) {
    const int index = sheetNames().indexOf(name);
    return index < 0 ? fail(Status::NoSheet, QStringLiteral("工作簿中没有工作表“%1”。").arg(name))
                     : selectSheet(index);
}

XlsReader::Status XlsReader::selectSheet(int index) {
    sheet_.reset();
    rows_ = cols_ = 0;
    if (!book_ || index < 0 || index >= book_->sheetNames.size())
        return fail(Status::NoSheet, QStringLiteral("工作簿中没有这个工作表。"));
    auto sheet = std::make_unique<Sheet>();
    if (const auto failure = readSheet(*book_, book_->sheetOffsets[size_t(index)], *sheet))
        return fail(failure->status, failure->problem);
    // The table starts at the first row and column any cell is in.
    int firstCol = kXlsMaxCols, lastCol = -1;
    for (const Cell& c : sheet->cells) {
        firstCol = qMin(firstCol, int(c.col));
        lastCol = qMax(lastCol, int(c.col));
    }
    const int firstRow = sheet->cells.empty() ? 0 : sheet->cells.front().row;
    const int rows = sheet->cells.empty() ? 0 : sheet->cells.back().row + 1 - firstRow;
    const int cols = sheet->cells.empty() ? 0 : lastCol + 1 - firstCol;
    sheet->firstRow = firstRow;
    sheet->firstCol = sheet->cells.empty() ? 0 : firstCol;
    sheet->rowStarts.assign(size_t(rows) + 1, 0);
    for (const Cell& c : sheet->cells) ++sheet->rowStarts[size_t(c.row - firstRow) + 1];
    for (size_t r = 1; r < sheet->rowStarts.size(); ++r)
        sheet->rowStarts[r] += sheet->rowStarts[r - 1];
    sheet_ = std::move(sheet);
    rows_ = rows;
    cols_ = cols;
    problem_.clear();
    return Status::Ok;
}

XlsReader::Status XlsReader::cellText(int row, int col, QString& text) const {
    text.clear();
    return appendCellText(row, col, text);
}

XlsReader::Status XlsReader::appendCellText(int row, int col, QString& out) const {
    if (!sheet_ || row < 0 || col < 0 || row >= rows_ || col >= cols_) return Status::CellError;
    const auto begin = sheet_->cells.begin() + sheet_->rowStarts[size_t(row)];
    const auto end = sheet_->cells.begin() + sheet_->rowStarts[size_t(row) + 1];
    Cell key;
    key.row = uint16_t(row + sheet_->firstRow);
    key.col = uint8_t(col + sheet_->firstCol);
    const auto it = std::lower_bound(begin, end, key, cellBefore);
    if (it == end || it->col != key.col) return Status::Ok;
    QStringView text;
    QString shown;
    switch (it->kind) {
        case Kind::Number:
            shown = ShownNumber(it->value, book_->format(it->xf), book_->date1904);
            text = shown;
            break;
        case Kind::Shared: {
            const Book::Span span = book_->strings[it->index()];
            text = QStringView(book_->pool).sliced(span.at, span.length);
            break;
        }
        case Kind::Own:
            text = sheet_->own[it->index()];
            break;
        case Kind::Bool:
            text = it->value != 0 ? u"TRUE" : u"FALSE";
            break;
        case Kind::Empty:
            break;
    }
    // A text shows through the text section of its format, when that has one.
    if (it->kind == Kind::Shared || it->kind == Kind::Own) {
        const NumberFormat& format = book_->format(it->xf);
        if (ShowsTextOtherwise(format)) {
            shown = ShownText(text, format);
            text = shown;
        }
    }
    if (text.size() > kXlsMaxCellChars) return Status::TooLarge;
    out.append(text);
    return Status::Ok;
}

}  // namespace platform
