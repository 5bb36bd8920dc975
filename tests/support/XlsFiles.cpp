#include "support/XlsFiles.h"

#include <QFile>
#include <QtEndian>
#include <vector>

#include "platform/CompoundFileStream.h"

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

namespace {

// `entries` stream entries on one chain of `chainSectors` sectors, the last
// sectors of the file, holding `content` (when given, its size is the
// streams' size).
QByteArray compoundFileOfOneChain(int entries, int chainSectors, const QByteArray& content) {
    constexpr int kSector = 512;
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatMark = 0xFFFFFFFD,
                       kDifatMark = 0xFFFFFFFC;
    const int dirSectors = (entries + 1 + 3) / 4;  // the root and the streams
    // FAT and DIFAT sectors grow with what they map.
    int fatSectors = 1, difatSectors = 0;
    for (;;) {
        const int total = difatSectors + fatSectors + dirSectors + chainSectors;
        const int fat = (total + 127) / 128;
        const int difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const int total = difatSectors + fatSectors + dirSectors + chainSectors;
    const int firstFat = difatSectors, firstDir = firstFat + fatSectors,
              firstData = firstDir + dirSectors;
    QByteArray file(qsizetype(total + 1) * kSector, '\0');
    const auto put32 = [&file](qint64 at, uint32_t v) { qToLittleEndian(v, file.data() + at); };
    const auto put16 = [&file](qint64 at, uint16_t v) { qToLittleEndian(v, file.data() + at); };
    const auto sectorAt = [](qint64 s) { return (s + 1) * kSector; };
    file.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(24, 0x3E);
    put16(26, 3);
    put16(28, 0xFFFE);
    put16(30, 9);
    put16(32, 6);
    put32(44, uint32_t(fatSectors));
    put32(48, uint32_t(firstDir));
    put32(56, 4096);
    put32(60, kEnd);  // no mini FAT
    put32(68, difatSectors > 0 ? 0 : kEnd);
    put32(72, uint32_t(difatSectors));
    // Where FAT sector k is listed: the header, then the DIFAT sectors.
    for (int k = 0; k < fatSectors; ++k) {
        if (k < 109) {
            put32(76 + 4 * k, uint32_t(firstFat + k));
        } else {
            const int d = (k - 109) / 127, i = (k - 109) % 127;
            put32(sectorAt(d) + 4 * i, uint32_t(firstFat + k));
        }
    }
    for (int k = fatSectors; k < 109; ++k) put32(76 + 4 * k, kFree);
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = (d == difatSectors - 1 ? (fatSectors - 109) - 127 * d : 127); i < 127; ++i)
            put32(sectorAt(d) + 4 * i, kFree);
        put32(sectorAt(d) + 4 * 127, d + 1 < difatSectors ? uint32_t(d + 1) : kEnd);
    }
    // The FAT: each sector's next one.
    QByteArray fat(qsizetype(fatSectors) * kSector, '\xFF');
    const auto next = [&fat](int s, uint32_t v) { qToLittleEndian(v, fat.data() + 4 * s); };
    for (int d = 0; d < difatSectors; ++d) next(d, kDifatMark);
    for (int k = 0; k < fatSectors; ++k) next(firstFat + k, kFatMark);
    for (int s = 0; s < dirSectors; ++s)
        next(firstDir + s, s + 1 < dirSectors ? uint32_t(firstDir + s + 1) : kEnd);
    for (int s = 0; s < chainSectors; ++s)
        next(firstData + s, s + 1 < chainSectors ? uint32_t(firstData + s + 1) : kEnd);
    file.replace(sectorAt(firstFat), fat.size(), fat);
    file.replace(sectorAt(firstData), content.size(), content);
    // The directory: the root, then the streams, all on one chain.
    const auto entry = [&](int e, const QString& name, uint8_t type, uint32_t start,
                           uint32_t size) {
        const qint64 at = sectorAt(firstDir + e / 4) + 128 * (e % 4);
        for (int i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i].unicode());
        put16(at + 64, uint16_t(2 * (name.size() + 1)));
        file[at + 66] = char(type);
        put32(at + 68, kFree);
        put32(at + 72, e + 1 <= entries ? uint32_t(e + 1) : kFree);
        put32(at + 76, type == 5 ? 1 : kFree);
        put32(at + 116, start);
        put32(at + 120, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, kEnd, 0);
    for (int e = 1; e <= entries; ++e)
        entry(e, e == 1 ? QStringLiteral("Workbook") : QStringLiteral("S%1").arg(e), 2,
              uint32_t(firstData),
              content.isEmpty() ? uint32_t(chainSectors) * kSector : uint32_t(content.size()));
    return file;
}

}  // namespace

QByteArray sharedChainCompoundFile(int entries, int chainSectors) {
    return compoundFileOfOneChain(entries, chainSectors, {});
}

QByteArray compoundFileStreamLast(const QByteArray& stream) {
    return compoundFileOfOneChain(1, int((stream.size() + 511) / 512), stream);
}

QByteArray xlsLabelCell(int row, int col, const QString& text) {
    QByteArray data = le16(uint16_t(row)) + le16(uint16_t(col)) + le16(platform::kXlsTextXf) +
                      le16(uint16_t(text.size())) + QByteArray(1, '\x01');
    for (QChar c : text) data += le16(c.unicode());
    return platform::BiffRecord(0x0204, data);
}
