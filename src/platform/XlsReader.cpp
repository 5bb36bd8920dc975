#include "platform/XlsReader.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

#include "platform/CompoundFileCheck.h"
#include "platform/XlsWriter.h"

namespace platform {

namespace {

constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kEof = 0x000A;
constexpr int kMaxRecordData = 8224;

// Walks the shared string table as the library reads it when it opens the
// file. The library completes a string split across records from the next
// record alone, without checking that record's length: a string that goes
// on over a further record (any text of more than 8,217 characters, as a
// spreadsheet program writes it) makes it read past its buffer and crash.
// Such a table, and one whose string heads pass their record, are refused.
bool sharedStringsFitLibrary(const QByteArray& stream) {
    const auto u16 = [&](qint64 at) {
        return qFromLittleEndian<uint16_t>(stream.constData() + at);
    };
    const auto u32 = [&](qint64 at) {
        return qFromLittleEndian<uint32_t>(stream.constData() + at);
    };
    bool inTable = false;
    quint64 strings = 0, done = 0;
    qint64 pendingChars = 0, pendingSkip = 0;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const uint16_t type = u16(at);
        const qint64 size = u16(at + 2);
        const qint64 data = at + 4;
        at = data + size;
        if (at > stream.size() || type == kEof) break;
        inTable = type == kSst || (inTable && type == kContinue);
        if (!inTable) continue;
        if (size > kMaxRecordData) return false;
        qint64 p = 0;
        if (type == kSst) {
            if (size < 8) return false;
            strings = u32(data + 4);
            done = 0;
            pendingChars = 0;
            p = 8;
        } else if (pendingChars > 0) {
            const bool wide = size > 0 && (uint8_t(stream[data]) & 0x01);
            p = 1 + pendingChars * (wide ? 2 : 1);
            if (p > size) return false;
            p += pendingSkip;
            pendingChars = 0;
            ++done;
        }
        while (done < strings && p < size) {
            if (p + 3 > size) return false;
            const qint64 length = u16(data + p);
            const uint8_t flags = uint8_t(stream[data + p + 2]);
            const qint64 head = 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
            if (p + head > size) return false;
            qint64 skip = 0;
            qint64 field = data + p + 3;
            if (flags & 0x08) skip += qint64(u16(field)) * 4, field += 2;
            if (flags & 0x04) skip += u16(field);
            const int charBytes = (flags & 0x01) ? 2 : 1;
            const qint64 room = size - p - head;
            if (length * charBytes > room) {
                pendingChars = length - room / charBytes;
                pendingSkip = skip;
                break;
            }
            p += head + length * charBytes + skip;
            ++done;
        }
    }
    return true;
}

// The library parses the container without checking it; a file that fails
// our check never reaches it, nor one whose shared strings it cannot read.
bool containerIsSound(const QString& path, bool& stringsFit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray copy = mapped ? QByteArray() : file.readAll();
    const QByteArrayView bytes = mapped ? QByteArrayView(mapped, size) : QByteArrayView(copy);
    if (!CompoundFileIsSound(bytes)) return false;
    QByteArray workbook = CompoundFileStream(bytes, u"Workbook");
    if (workbook.isEmpty()) workbook = CompoundFileStream(bytes, u"Book");
    stringsFit = sharedStringsFitLibrary(workbook);
    return true;
}

}  // namespace

XlsReader::~XlsReader() {
    close();
}

void XlsReader::close() {
    if (handle_) freexl_close(handle_);
    handle_ = nullptr;
    rows_ = cols_ = 0;
}

XlsReader::Status XlsReader::open(const QString& path) {
    close();
    const QFileInfo info(path);
    if (!info.isFile()) return Status::Missing;
    if (info.size() > kXlsMaxFileSize) return Status::TooLarge;
    bool stringsFit = true;
    if (!containerIsSound(path, stringsFit)) return Status::NotWorkbook;
    if (!stringsFit) return Status::TooLarge;
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        // The library asks to be closed even after a failed open.
        if (handle) freexl_close(handle);
        return Status::NotWorkbook;
    }
    handle_ = handle;
    unsigned int password = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        close();
        return Status::Encrypted;
    }
    return Status::Ok;
}

QStringList XlsReader::sheetNames() const {
    QStringList names;
    unsigned int count = 0;
    if (!handle_ || freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return names;
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle_, uint16_t(i), &name) != FREEXL_OK || !name) break;
        names.append(QString::fromUtf8(name));
    }
    return names;
}

XlsReader::Status XlsReader::selectSheet(const QString& name) {
    const int index = sheetNames().indexOf(name);
    return index < 0 ? Status::NoSheet : selectSheet(index);
}

XlsReader::Status XlsReader::selectSheet(int index) {
    rows_ = cols_ = 0;
    if (!handle_ || index < 0 || index > 0xFFFF ||
        freexl_select_active_worksheet(handle_, uint16_t(index)) != FREEXL_OK)
        return Status::NoSheet;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK) return Status::NotWorkbook;
    if (rows > unsigned(kXlsMaxRows) || cols > kXlsMaxCols) return Status::TooLarge;
    rows_ = int(rows);
    cols_ = int(cols);
    return Status::Ok;
}

XlsReader::Status XlsReader::cellText(int row, int col, QString& text) const {
    text.clear();
    if (!handle_ || row < 0 || col < 0 || row >= rows_ || col >= cols_) return Status::CellError;
    FreeXL_CellValue value;
    if (freexl_get_cell_value(handle_, unsigned(row), uint16_t(col), &value) != FREEXL_OK)
        return Status::CellError;
    switch (value.type) {
        case FREEXL_CELL_NULL:
            return Status::Ok;
        case FREEXL_CELL_INT:
            text = QString::number(value.value.int_value);
            return Status::Ok;
        case FREEXL_CELL_DOUBLE:
            text = FormatSpreadsheetNumber(value.value.double_value);
            return Status::Ok;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            if (!value.value.text_value) return Status::CellError;
            text = QString::fromUtf8(value.value.text_value);
            if (text.size() > kXlsMaxCellChars) {
                text.clear();
                return Status::TooLarge;
            }
            return Status::Ok;
        default:
            return Status::CellError;
    }
}

QString FormatSpreadsheetNumber(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == 0) return QStringLiteral("0");  // also -0
    // Whole numbers up to 15 digits show every digit, so a telephone number
    // stored as a number reads back as it was typed.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 15);
}

}  // namespace platform
