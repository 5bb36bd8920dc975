/*
 * Writes workbooks through the platform writer and reads them back cell by cell through the
 * reader. It also builds or alters raw workbook streams and compound files byte by byte. Stream
 * walking rests on four-byte record headers (type, then data size); biffRecords lists them, and
 * the encryptor and the CONTINUE-chain builder reuse that list. Compound files come from one
 * internal builder that lays out the header, DIFAT, FAT, directory and a single data chain, in
 * that sector order. Encryption inserts a FILEPASS record after the first BOF, then moves sheet
 * offsets and encrypts record data in place.
 */
#include "support/XlsFiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "platform/BiffDecrypt.h"
#include "platform/CompoundFile.h"
#include "platform/CompoundFileStream.h"

bool writeXlsRows(const QString& path, const XlsRows& rows,
                  const platform::XlsExtraRecords* extras) {
    QList<QByteArray> stream;
    // The column count comes from the first row; an empty list gives a sheet of 0 by 0.
    const int cols = rows.empty() ? 0 : int(rows[0].size());
    // QStringList::value gives an empty string past a row's end, so shorter rows read as blank
    // cells.
    const auto cell = [&rows](int r, int c) { return rows[size_t(r)].value(c); };
    // The workbook is saved only when building succeeded, through short-circuit evaluation.
    return platform::BuildXlsWorkbook(int(rows.size()), cols, cell, stream, {}, extras) &&
           platform::SaveXlsWorkbook(path, stream);
}

XlsSheet readXlsSheet(const QString& path, int index) {
    using platform::XlsReader;
    XlsSheet sheet;
    XlsReader reader;
    sheet.status = reader.open(path);
    // The sheet is selected only after a successful open, so status holds the first failure.
    if (sheet.status == XlsReader::Status::Ok) sheet.status = reader.selectSheet(index);
    // On failure, rows and cols stay 0 and cells stays empty.
    if (sheet.status != XlsReader::Status::Ok) return sheet;
    sheet.rows = reader.rowCount();
    sheet.cols = reader.colCount();
    for (int r = 0; r < sheet.rows; ++r) {
        QStringList row;
        for (int c = 0; c < sheet.cols; ++c) {
            QString text;
            const XlsReader::Status status = reader.cellText(r, c, text);
            // Reading goes on after a failing cell and its text is still appended, so every row
            // has cols entries.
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
    // The match is by bytes alone, not at record boundaries; for example, type 0x0085 with length
    // 12 searches for the bytes 85 00 0C 00.
    qToLittleEndian(type, head);
    qToLittleEndian(length, head + 2);
    return bytes.indexOf(QByteArray(head, 4));
}

std::vector<BiffRecordAt> biffRecords(const QByteArray& stream) {
    std::vector<BiffRecordAt> records;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const BiffRecordAt r{at, qFromLittleEndian<uint16_t>(stream.constData() + at),
                             qFromLittleEndian<uint16_t>(stream.constData() + at + 2)};
        // A record whose data runs past the end stops the walk and is not listed. For example, a
        // 10-byte stream whose first header claims 8 bytes of data gives no records, because 4 + 8
        // > 10.
        if (at + 4 + r.size > stream.size()) break;
        records.push_back(r);
        at += 4 + r.size;
    }
    return records;
}

namespace {

// The data of the SST record and of the CONTINUE records after it.
bool tableRecords(const QByteArray& stream, std::vector<QByteArray>& records) {
    // inTable turns true at the SST record (0x00FC) and stays true only across the CONTINUE
    // records (0x003C) directly after it; the first other record after that ends the table.
    bool inTable = false;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const uint16_t type = qFromLittleEndian<uint16_t>(stream.constData() + at);
        const uint16_t size = qFromLittleEndian<uint16_t>(stream.constData() + at + 2);
        // A truncated record before the table's end fails the whole read.
        if (at + 4 + size > stream.size()) return false;
        inTable = type == 0x00FC || (inTable && type == 0x003C);
        if (inTable) {
            // Data longer than 8,224 bytes breaks the format, so the table is rejected.
            if (size > 8224) return false;
            records.push_back(stream.mid(at + 4, size));
        } else if (!records.empty()) {
            return true;
        }
        at += 4 + size;
    }
    // A stream with no SST record gives false.
    return !records.empty();
}

}  // namespace

bool decodeSharedStrings(const QByteArray& stream, QStringList& strings) {
    std::vector<QByteArray> records;
    // The first record must hold at least two 32-bit counts; the one at offset 4 is the number of
    // strings, which start at offset 8.
    if (!tableRecords(stream, records) || records[0].size() < 8) return false;
    const uint32_t count = qFromLittleEndian<uint32_t>(records[0].constData() + 4);
    size_t k = 0;
    qsizetype p = 8;
    const auto byte = [&](qsizetype at) { return uint8_t(records[k][at]); };
    for (uint32_t i = 0; i < count; ++i) {
        // A string that starts exactly where a CONTINUE record starts is read from offset 0, with
        // no option byte before it.
        if (p == records[k].size()) {
            if (++k == records.size()) return false;
            p = 0;
        }
        if (p + 3 > records[k].size()) return false;
        // Each string starts with a 16-bit character count, then an option byte whose bit 0
        // selects two-byte characters.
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
                // A continuation's option byte may carry only bit 0, so the character width can
                // change partway through a string.
                if (flags & 0xFE) return false;
                p = 1;
            }
            const int charBytes = (flags & 0x01) ? 2 : 1;
            // fit counts the whole characters left in this record. For example, 5 bytes left with
            // two-byte characters gives 2 characters; the lone byte left over then makes fit 0,
            // and decoding fails.
            const qsizetype fit = (records[k].size() - p) / charBytes;
            if (fit == 0) return false;  // a character split across records
            const int take = int(qMin<qsizetype>(fit, remaining));
            for (int c = 0; c < take; ++c, p += charBytes)
                text.append(charBytes == 2
                                ? QChar(qFromLittleEndian<uint16_t>(records[k].constData() + p))
                                : QChar(byte(p)));
            remaining -= take;
        }
        // Strings are appended after whatever the list already held.
        strings.append(text);
    }
    return true;
}

QString workbookFixture(const QString& name) {
    // TC_SOURCE_DIR is joined to the folder as an adjacent literal, so it must expand to a string
    // literal.
    return QStringLiteral(TC_SOURCE_DIR "/tests/platform/data/workbooks/") + name;
}

XlsRows readCsvRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The whole file is decoded as UTF-8 and parsed one character at a time; a file that cannot be
    // opened gives no rows.
    const QString text = QString::fromUtf8(file.readAll());
    XlsRows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character; a single quote ends
            // quoting, but later characters still join the same field.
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
    // A last line without a newline still becomes a row, and a trailing newline adds no empty row;
    // for example, "a,b\n" gives the single row {a, b}.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.push_back(row);
    }
    return rows;
}

QByteArray workbookStream(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A file that cannot be read gives an empty array; otherwise the result is whatever
    // CompoundFileStream extracts under the name Workbook.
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
    // Each directory sector holds four 128-byte entries, and the +1 counts the root; for example,
    // 4 streams need (4+1+3)/4 = 2 sectors.
    const int dirSectors = (entries + 1 + 3) / 4;  // the root and the streams
    // FAT and DIFAT sectors grow with what they map.
    int fatSectors = 1, difatSectors = 0;
    // The loop repeats until the counts stop changing: each FAT sector maps 128 sectors, including
    // the FAT and DIFAT sectors themselves. For example, 1 entry and 200 chain sectors gives a
    // total of 202, so 2 FAT sectors; the new total of 203 still needs 2, so the loop ends.
    for (;;) {
        const int total = difatSectors + fatSectors + dirSectors + chainSectors;
        const int fat = (total + 127) / 128;
        const int difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const int total = difatSectors + fatSectors + dirSectors + chainSectors;
    // The sectors are laid out in this order: DIFAT from 0, then FAT, then directory, then the
    // data chain last, so the stream ends at the end of the file.
    const int firstFat = difatSectors, firstDir = firstFat + fatSectors,
              firstData = firstDir + dirSectors;
    // The extra sector holds the 512-byte header, which is why sector s starts at byte (s+1) times
    // 512.
    QByteArray file(qsizetype(total + 1) * kSector, '\0');
    const auto put32 = [&file](qint64 at, uint32_t v) { qToLittleEndian(v, file.data() + at); };
    const auto put16 = [&file](qint64 at, uint16_t v) { qToLittleEndian(v, file.data() + at); };
    const auto sectorAt = [](qint64 s) { return (s + 1) * kSector; };
    // After the compound file signature come minor version 0x3E, major version 3, byte order FFFE,
    // a sector shift of 9 (512-byte sectors) and a mini sector shift of 6.
    file.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(24, 0x3E);
    put16(26, 3);
    put16(28, 0xFFFE);
    put16(30, 9);
    put16(32, 6);
    put32(44, uint32_t(fatSectors));
    put32(48, uint32_t(firstDir));
    // The mini stream cutoff is 4,096, so streams of at least that size lie in regular sectors.
    put32(56, 4096);
    put32(60, kEnd);  // no mini FAT
    // DIFAT sectors come first, so when there are any, the first one is sector 0.
    put32(68, difatSectors > 0 ? 0 : kEnd);
    put32(72, uint32_t(difatSectors));
    // Where FAT sector k is listed: the header, then the DIFAT sectors.
    for (int k = 0; k < fatSectors; ++k) {
        // For example, FAT sector 245 is listed in DIFAT sector (245-109)/127 = 1, at slot 136 mod
        // 127 = 9.
        if (k < 109) {
            put32(76 + 4 * k, uint32_t(firstFat + k));
        } else {
            const int d = (k - 109) / 127, i = (k - 109) % 127;
            put32(sectorAt(d) + 4 * i, uint32_t(firstFat + k));
        }
    }
    for (int k = fatSectors; k < 109; ++k) put32(76 + 4 * k, kFree);
    for (int d = 0; d < difatSectors; ++d) {
        // Only the last DIFAT sector has unused slots; they start after the FAT sectors it lists.
        // Slot 127 links to the next DIFAT sector or ends the chain.
        for (int i = (d == difatSectors - 1 ? (fatSectors - 109) - 127 * d : 127); i < 127; ++i)
            put32(sectorAt(d) + 4 * i, kFree);
        put32(sectorAt(d) + 4 * 127, d + 1 < difatSectors ? uint32_t(d + 1) : kEnd);
    }
    // The FAT: each sector's next one.
    QByteArray fat(qsizetype(fatSectors) * kSector, '\xFF');
    // The FAT starts all free (0xFF bytes). Then DIFAT and FAT sectors get their marks, and the
    // directory and data chains are linked sector to sector.
    const auto next = [&fat](int s, uint32_t v) { qToLittleEndian(v, fat.data() + 4 * s); };
    for (int d = 0; d < difatSectors; ++d) next(d, kDifatMark);
    for (int k = 0; k < fatSectors; ++k) next(firstFat + k, kFatMark);
    for (int s = 0; s < dirSectors; ++s)
        next(firstDir + s, s + 1 < dirSectors ? uint32_t(firstDir + s + 1) : kEnd);
    for (int s = 0; s < chainSectors; ++s)
        next(firstData + s, s + 1 < chainSectors ? uint32_t(firstData + s + 1) : kEnd);
    file.replace(sectorAt(firstFat), fat.size(), fat);
    // Content shorter than the chain leaves the rest of the chain zero; empty content writes
    // nothing.
    file.replace(sectorAt(firstData), content.size(), content);
    // The directory: the root, then the streams, all on one chain.
    const auto entry = [&](int e, const QString& name, uint8_t type, uint32_t start,
                           uint32_t size) {
        const qint64 at = sectorAt(firstDir + e / 4) + 128 * (e % 4);
        for (int i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i].unicode());
        // The name length is in bytes and includes the terminating zero character; for example,
        // "Workbook" gives 18.
        put16(at + 64, uint16_t(2 * (name.size() + 1)));
        file[at + 66] = char(type);
        put32(at + 68, kFree);
        // The entries form a chain of right siblings, ending in the last stream; entry 1 is both
        // the root's right sibling and its child.
        put32(at + 72, e + 1 <= entries ? uint32_t(e + 1) : kFree);
        put32(at + 76, type == 5 ? 1 : kFree);
        put32(at + 116, start);
        put32(at + 120, size);
    };
    // The root has no mini stream, so its start is end-of-chain and its size is 0.
    entry(0, QStringLiteral("Root Entry"), 5, kEnd, 0);
    // Every stream entry starts at the same sector. Without content, each claims the whole chain;
    // for example, 8 sectors gives 4,096 bytes.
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
    // The stream is rounded up to whole sectors; for example, a 4,100-byte stream takes 9 sectors.
    return compoundFileOfOneChain(1, int((stream.size() + 511) / 512), stream);
}

QByteArray xlsLabelCell(int row, int col, const QString& text) {
    // The data holds row, column, format index and character count, then option byte 1 for
    // two-byte characters; the count is in UTF-16 code units.
    QByteArray data = le16(uint16_t(row)) + le16(uint16_t(col)) + le16(platform::kXlsTextXf) +
                      le16(uint16_t(text.size())) + QByteArray(1, '\x01');
    for (QChar c : text) data += le16(c.unicode());
    return platform::BiffRecord(0x0204, data);
}

namespace {

QByteArray passwordUtf16(const QByteArray& password) {
    QByteArray out;
    // Each byte is widened by appending a zero high byte; bytes above 0x7F are kept as the low
    // byte.
    for (char c : password) out += QByteArray(1, c) + QByteArray(1, '\0');
    return out;
}

QByteArray digest(QCryptographicHash::Algorithm algorithm, const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, algorithm);
}

QByteArray rc4(const QByteArray& key, QByteArray data) {
    platform::Rc4 cipher(key);
    // data is taken by value, so the caller's array is left unchanged.
    cipher.apply(reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data;
}

// Sixteen bytes that differ from file to file in a real workbook.
QByteArray fixedBytes(char first) {
    QByteArray out;
    // The bytes are deterministic: first, first+7, first+14 and so on, wrapping within char.
    for (int i = 0; i < 16; ++i) out.append(char(first + 7 * i));
    return out;
}

}  // namespace

QByteArray encryptXlsStream(const QByteArray& stream, XlsCipher cipher,
                            const QByteArray& password) {
    const QByteArray salt = fixedBytes('\x11');
    const QByteArray verifier = fixedBytes('\x5A');
    QByteArray filePass;
    // The RC4 key of each 1,024-byte block of the stream.
    std::function<QByteArray(uint32_t)> blockKey;
    switch (cipher) {
        case XlsCipher::Xor:
            filePass = le16(0) + le16(platform::XorObfuscationKey(password)) +
                       le16(platform::XorPasswordVerifier(password));
            break;
        case XlsCipher::Rc4: {
            // The key starts as the first 5 bytes of MD5 over the UTF-16 password. That value plus
            // the salt, repeated 16 times, is hashed again and cut to 5 bytes. Each block's key is
            // MD5 of that plus the block number.
            const QByteArray h0 = digest(QCryptographicHash::Md5, passwordUtf16(password)).left(5);
            QByteArray repeated;
            for (int i = 0; i < 16; ++i) repeated += h0 + salt;
            const QByteArray h1 = digest(QCryptographicHash::Md5, repeated).left(5);
            blockKey = [h1](uint32_t block) {
                return digest(QCryptographicHash::Md5, h1 + le32(block));
            };
            // The verifier and its hash are encrypted as one run with block 0's key, so the hash
            // continues on the same keystream.
            const QByteArray sealed =
                rc4(blockKey(0), verifier + digest(QCryptographicHash::Md5, verifier));
            filePass = le16(1) + le16(1) + le16(1) + salt + sealed;
            break;
        }
        case XlsCipher::Rc4CryptoApi40:
        case XlsCipher::Rc4CryptoApi128: {
            const int keyBits = cipher == XlsCipher::Rc4CryptoApi40 ? 40 : 128;
            // The base hash is SHA-1 over the salt and the UTF-16 password. Each block's key is
            // SHA-1 of it plus the block number, cut to 5 or 16 bytes; a 40-bit key is padded with
            // 11 zero bytes to 16.
            const QByteArray h0 = digest(QCryptographicHash::Sha1, salt + passwordUtf16(password));
            blockKey = [h0, keyBits](uint32_t block) {
                QByteArray key =
                    digest(QCryptographicHash::Sha1, h0 + le32(block)).left(keyBits / 8);
                return keyBits == 40 ? key + QByteArray(11, '\0') : key;
            };
            const QByteArray sealed =
                rc4(blockKey(0), verifier + digest(QCryptographicHash::Sha1, verifier));
            QByteArray provider;
            for (QChar c : QStringLiteral("Microsoft Enhanced Cryptographic Provider v1.0"))
                provider += le16(c.unicode());
            provider += le16(0);
            // The header carries the key size in bits, and the provider name is written in UTF-16
            // with a terminating zero.
            const QByteArray header = le32(0x04) + le32(0) + le32(0x6801) + le32(0x8004) +
                                      le32(uint32_t(keyBits)) + le32(1) + le32(0) + le32(0) +
                                      provider;
            // The 16-byte verifier and its 20-byte hash are each stored behind their own size,
            // both cut from the one sealed run.
            filePass = le16(1) + le16(4) + le16(2) + le32(0x04) + le32(uint32_t(header.size())) +
                       header + le32(16) + salt + sealed.left(16) + le32(20) + sealed.mid(16);
            break;
        }
    }
    QByteArray out = stream;
    // The stream must start with its BOF record; FILEPASS goes right after that record's data.
    const qsizetype afterBof = 4 + qFromLittleEndian<uint16_t>(out.constData() + 2);
    const QByteArray record = le16(0x002F) + le16(uint16_t(filePass.size())) + filePass;
    out.insert(afterBof, record);
    const std::array<uint8_t, 16> array = platform::XorObfuscationArray(password);
    // The keystream of the block being encrypted, for RC4.
    qsizetype padBlock = -1;
    QByteArray pad;
    // For RC4, the keystream is made again whenever p enters a new 1,024-byte block, counted over
    // the whole stream including BOF. The byte is XORed with the keystream at p mod 1024; for
    // example, byte 2,050 uses block 2 at index 2.
    const auto encrypt = [&](qsizetype at, qsizetype size, qsizetype recordSize) {
        for (qsizetype p = at; p < at + size; ++p) {
            auto byte = uint8_t(out[p]);
            if (cipher == XlsCipher::Xor) {
                // The byte is rotated left by 5 bits, then XORed with the array entry at (position
                // + record size) mod 16; for example, a byte at 100 in a 12-byte record uses entry
                // 0.
                byte = uint8_t((byte << 5) | (byte >> 3)) ^ array[size_t((p + recordSize) % 16)];
            } else {
                if (p / 1024 != padBlock) {
                    padBlock = p / 1024;
                    pad = rc4(blockKey(uint32_t(padBlock)), QByteArray(1024, '\0'));
                }
                byte ^= uint8_t(pad[p % 1024]);
            }
            out[p] = char(byte);
        }
    };
    // The data of these record types stays in the clear; every other record's data is encrypted,
    // and all headers stay in the clear.
    const std::vector<uint16_t> clear = {0x0809, 0x002F, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138};
    // The BOF and FILEPASS records before are among those in the clear.
    for (const auto& [at, type, size] : biffRecords(out)) {
        if (type == 0x0085) {  // the sheet's offset, moved, stays in the clear
            const uint32_t offset = qFromLittleEndian<uint32_t>(out.constData() + at + 4);
            // The offset moves by FILEPASS's full size, header included. The first 4 data bytes
            // stay in the clear, and the whole record's size still enters the XOR index.
            qToLittleEndian(uint32_t(offset + record.size()), out.data() + at + 4);
            encrypt(at + 8, size - 4, size);
        } else if (std::find(clear.begin(), clear.end(), type) == clear.end()) {
            encrypt(at + 4, size, size);
        }
    }
    return out;
}

QByteArray xlsFileOfStream(const QByteArray& stream) {
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QByteArray padded = stream;
    // Streams shorter than the platform minimum are padded with zeros up to it; longer ones are
    // written unchanged.
    if (padded.size() < platform::kCompoundMinStreamSize)
        padded.append(QByteArray(platform::kCompoundMinStreamSize - padded.size(), '\0'));
    platform::WriteCompoundFile(file, "Workbook", {padded});
    return file.data();
}

QByteArray continueChainStream(XlsChain chain, int continues) {
    QList<QByteArray> pieces;
    // The sheet is a fixed 2 by 2 of Chinese text, so the shared string table holds two-byte
    // characters.
    const XlsRows rows = {{"姓名", "手机"}, {"张三", "139"}};
    platform::BuildXlsWorkbook(
        2, 2, [&rows](int r, int c) { return rows[size_t(r)].value(c); }, pieces);
    QByteArray stream;
    for (const QByteArray& piece : pieces) stream += piece;
    // Each empty CONTINUE is a bare 4-byte header with size 0, so n records add 4n bytes.
    const QByteArray empties = (le16(0x003C) + le16(0)).repeated(continues);
    const std::vector<BiffRecordAt> records = biffRecords(stream);
    if (chain == XlsChain::AfterLabel) {
        // Before the sheet's EOF, the last one: the sheet's offset stays.
        auto eof = records.rbegin();
        while (eof->type != 0x000A) ++eof;
        // The label and the CONTINUE records go in front of the last EOF, found by scanning from
        // the end; every sheet's BOF lies before it.
        stream.insert(eof->at, xlsLabelCell(1, 0, QStringLiteral("甲")) + empties);
        return stream;
    }
    size_t sst = 0;
    while (sst < records.size() && records[sst].type != 0x00FC) ++sst;
    size_t end = sst + 1;
    while (end < records.size() && records[end].type == 0x003C) ++end;
    // The string count at SST data offset 4 (stream offset +8) is set to its maximum, and the
    // CONTINUE records go after the SST's own CONTINUE records.
    qToLittleEndian<uint32_t>(0xFFFFFFFF, stream.data() + records[sst].at + 8);
    // Positions in records come from before this insert; they stay valid for the records before
    // it.
    stream.insert(records[end].at, empties);
    for (const BiffRecordAt& r : records) {
        // Only the sheet offsets found before the SST are moved, by the inserted size; for
        // example, 10 empty records add 40.
        if (r.type != 0x0085 || r.at > records[sst].at) continue;
        const uint32_t offset = qFromLittleEndian<uint32_t>(stream.constData() + r.at + 4);
        qToLittleEndian<uint32_t>(offset + uint32_t(empties.size()), stream.data() + r.at + 4);
    }
    return stream;
}
