#pragma once
// Workbooks for tests: written with our writer, read straight through
// libfreexl (not through the program's reader), and altered byte by byte.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/XlsWriter.h"

using XlsRows = std::vector<QStringList>;

// Writes the rows (each as wide as the first) as a workbook; false on failure.
bool writeXlsRows(const QString& path, const XlsRows& rows,
                  const platform::XlsExtraRecords* extras = nullptr);

// The first sheet as libfreexl gives it, text cells as texts, other cells "<?>".
struct FreexlSheet {
    int openResult = 0;
    unsigned int fatCount = 0;
    unsigned int rows = 0;
    unsigned short cols = 0;
    XlsRows cells;
};
FreexlSheet readWithFreexl(const QString& path);

// The position of the first record of that type in the file's bytes, -1 when
// there is none (records are found by their four-byte header).
qsizetype findBiffRecord(const QByteArray& bytes, uint16_t type, uint16_t length);

// The shared strings of a workbook stream, decoded as the format defines
// them: records of at most 8,224 bytes, a string split across records going
// on after the next record's own option byte. False when the table breaks
// the format.
bool decodeSharedStrings(const QByteArray& stream, QStringList& strings);

// The workbook stream of a file written by our writer.
QByteArray workbookStream(const QString& path);
