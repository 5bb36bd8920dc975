#include "support/XlsFiles.h"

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

XlsSheet readXlsSheet(const QString& path, int index) {
    using platform::XlsReader;
    XlsSheet sheet;
    XlsReader reader;
    sheet.status = reader.open(path);
    if (sheet.status == XlsReader::Status::Ok) sheet.status = reader.selectSheet(index);
    if (sheet.status != XlsReader::Status::Ok) return sheet;
    sheet.rows = reader.rowCount();
    sheet.cols = reader.colCount();
    for (int r = 0; r < sheet.rows; ++r) {
        QStringList row;
        for (int c = 0; c < sheet.cols; ++c) {
            QString text;
            const XlsReader::Status status = reader.cellText(r, c, text);
            if (status != XlsReader::Status::Ok && sheet.status == XlsReader::Status::Ok)
                sheet.status = status;
            row.append(text);
        }
        sheet.cells.push_back(row);
    }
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

QString workbookFixture(const QString& name) {
    return QStringLiteral(TC_SOURCE_DIR "/tests/platform/data/workbooks/") + name;
}

XlsRows readCsvRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    XlsRows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.push_back(row);
    }
    return rows;
}

QByteArray workbookStream(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return platform::CompoundFileStream(file.readAll(), u"Workbook");
}
