#include "support/XlsFiles.h"

#include <freexl.h>

#include <QFile>
#include <QtEndian>
#include <vector>

#include "platform/CompoundFileCheck.h"

bool writeXlsRows(const QString& path, const XlsRows& rows,
                  const platform::XlsExtraRecords* extras) {
    QList<QByteArray> stream;
    const int cols = rows.empty() ? 0 : int(rows[0].size());
    const auto cell = [&rows](int r, int c) { return rows[size_t(r)].value(c); };
    return platform::BuildXlsWorkbook(int(rows.size()), cols, cell, stream, {}, extras) &&
           platform::SaveXlsWorkbook(path, stream);
}

FreexlSheet readWithFreexl(const QString& path) {
    FreexlSheet sheet;
    const void* handle = nullptr;
    sheet.openResult = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (sheet.openResult == FREEXL_OK) {
        freexl_get_info(handle, FREEXL_CFBF_FAT_COUNT, &sheet.fatCount);
        freexl_select_active_worksheet(handle, 0);
        freexl_worksheet_dimensions(handle, &sheet.rows, &sheet.cols);
        for (unsigned int r = 0; r < sheet.rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < sheet.cols; ++c) {
                FreeXL_CellValue v;
                const bool text = freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK &&
                                  (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT);
                row.append(text ? QString::fromUtf8(v.value.text_value) : QStringLiteral("<?>"));
            }
            sheet.cells.push_back(row);
        }
    }
    if (handle) freexl_close(handle);
    return sheet;
}

qsizetype findBiffRecord(const QByteArray& bytes, uint16_t type, uint16_t length) {
    char head[4];
    qToLittleEndian(type, head);
    qToLittleEndian(length, head + 2);
    return bytes.indexOf(QByteArray(head, 4));
}

namespace {

// The data of the SST record and of the CONTINUE records after it.
bool tableRecords(const QByteArray& stream, std::vector<QByteArray>& records) {
    bool inTable = false;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const uint16_t type = qFromLittleEndian<uint16_t>(stream.constData() + at);
        const uint16_t size = qFromLittleEndian<uint16_t>(stream.constData() + at + 2);
        if (at + 4 + size > stream.size()) return false;
        inTable = type == 0x00FC || (inTable && type == 0x003C);
        if (inTable) {
            if (size > 8224) return false;
            records.push_back(stream.mid(at + 4, size));
        } else if (!records.empty()) {
            return true;
        }
        at += 4 + size;
    }
    return !records.empty();
}

}  // namespace

bool decodeSharedStrings(const QByteArray& stream, QStringList& strings) {
    std::vector<QByteArray> records;
    if (!tableRecords(stream, records) || records[0].size() < 8) return false;
    const uint32_t count = qFromLittleEndian<uint32_t>(records[0].constData() + 4);
    size_t k = 0;
    qsizetype p = 8;
    const auto byte = [&](qsizetype at) { return uint8_t(records[k][at]); };
    for (uint32_t i = 0; i < count; ++i) {
        if (p == records[k].size()) {
            if (++k == records.size()) return false;
            p = 0;
        }
        if (p + 3 > records[k].size()) return false;
        int remaining = qFromLittleEndian<uint16_t>(records[k].constData() + p);
        uint8_t flags = byte(p + 2);
        if (flags & 0x0C) return false;  // our writer writes no rich or phonetic text
        p += 3;
        QString text;
        while (remaining > 0) {
            if (p == records[k].size()) {
                // The string goes on in the next record, after its option byte.
                if (++k == records.size() || records[k].isEmpty()) return false;
                flags = byte(0);
                if (flags & 0xFE) return false;
                p = 1;
            }
            const int charBytes = (flags & 0x01) ? 2 : 1;
            const qsizetype fit = (records[k].size() - p) / charBytes;
            if (fit == 0) return false;  // a character split across records
            const int take = int(qMin<qsizetype>(fit, remaining));
            for (int c = 0; c < take; ++c, p += charBytes)
                text.append(charBytes == 2
                                ? QChar(qFromLittleEndian<uint16_t>(records[k].constData() + p))
                                : QChar(byte(p)));
            remaining -= take;
        }
        strings.append(text);
    }
    return true;
}

QByteArray workbookStream(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return platform::CompoundFileStream(file.readAll(), u"Workbook");
}
