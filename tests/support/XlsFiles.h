#pragma once
// Workbooks for tests: written with our writer, read through our reader
// alone (not through the import), and altered byte by byte.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <vector>

#include "platform/XlsReader.h"
#include "platform/XlsWriter.h"

using XlsRows = std::vector<QStringList>;

// Writes the rows (each as wide as the first) as a workbook; false on failure.
bool writeXlsRows(const QString& path, const XlsRows& rows,
                  const platform::XlsExtraRecords* extras = nullptr);

// A sheet as the reader gives it, every cell as text; the status is the
// first one that was not Ok.
struct XlsSheet {
    platform::XlsReader::Status status = platform::XlsReader::Status::Ok;
    int rows = 0;
    int cols = 0;
    XlsRows cells;
};
XlsSheet readXlsSheet(const QString& path, int sheet = 0);

// The position of the first record of that type in the file's bytes, -1 when
// there is none (records are found by their four-byte header).
qsizetype findBiffRecord(const QByteArray& bytes, uint16_t type, uint16_t length);

// A record of a workbook stream: where its header starts, its type and the
// size of its data.
struct BiffRecordAt {
    qsizetype at = 0;
    uint16_t type = 0;
    qsizetype size = 0;
};
// The records of a workbook stream in order, up to one its end cuts off.
std::vector<BiffRecordAt> biffRecords(const QByteArray& stream);

// The shared strings of a workbook stream, decoded as the format defines
// them: records of at most 8,224 bytes, a string split across records going
// on after the next record's own option byte. False when the table breaks
// the format.
bool decodeSharedStrings(const QByteArray& stream, QStringList& strings);

// A workbook made by an office suite (tests/platform/data/workbooks).
QString workbookFixture(const QString& name);

// The rows of a CSV file as an office suite writes it: UTF-8, fields
// separated by commas, quoted when they hold a comma, a quote or a line break.
XlsRows readCsvRows(const QString& path);

// The workbook stream of a file written by our writer.
QByteArray workbookStream(const QString& path);

// Little-endian bytes of a record field, as a workbook stores them.
inline QByteArray le16(uint16_t v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray le32(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A hostile compound file: `entries` stream entries (the first named
// "Workbook") that all claim one chain of `chainSectors` sectors, with as
// many FAT and DIFAT sectors as that needs. A check that follows every
// entry's chain does entries x chainSectors steps on it.
QByteArray sharedChainCompoundFile(int entries, int chainSectors);
// A compound file of one stream "Workbook" (of at least 4,096 bytes) in its
// last sectors, so that cutting the file cuts the stream.
QByteArray compoundFileStreamLast(const QByteArray& stream);

// A LABEL cell record: the text kept in the cell, in UTF-16.
QByteArray xlsLabelCell(int row, int col, const QString& text);

// How a workbook stream is encrypted behind its FILEPASS record.
enum class XlsCipher { Xor, Rc4, Rc4CryptoApi40, Rc4CryptoApi128 };
// The workbook stream (as our writer writes it) encrypted with `password` as
// a spreadsheet encrypts it: a FILEPASS record after the first BOF, the
// sheets' offsets moved past it, and every later record's data encrypted
// but for the records and fields kept in the clear. Written from the format
// for the tests: only the XOR array and the RC4 cipher, tested on their
// own, come from the reader's side.
QByteArray encryptXlsStream(const QByteArray& stream, XlsCipher cipher, const QByteArray& password);
// A compound file of that stream, as "Workbook".
QByteArray xlsFileOfStream(const QByteArray& stream);

// Where a hostile chain of empty CONTINUE records follows.
enum class XlsChain {
    AfterLabel,          // a LABEL cell of the sheet
    AfterSharedStrings,  // the shared strings, whose count then claims 4 billion
};
// A workbook stream of one small sheet with `continues` empty CONTINUE
// records (four bytes each) after that record; the sheet's offset moved past
// them.
QByteArray continueChainStream(XlsChain chain, int continues);
