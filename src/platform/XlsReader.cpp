#include "platform/XlsReader.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "platform/CompoundFileCheck.h"
#include "platform/XlsWriter.h"

namespace platform {

namespace {

// The library parses the container without checking it; a file that fails
// our check never reaches it.
bool containerIsSound(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (const uchar* mapped = size > 0 ? file.map(0, size) : nullptr)
        return CompoundFileIsSound(QByteArrayView(mapped, size));
    return CompoundFileIsSound(file.readAll());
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
    if (!containerIsSound(path)) return Status::NotWorkbook;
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
