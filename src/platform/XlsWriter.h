#pragma once
// Our own writer of Excel 97-2003 workbooks (BIFF8 inside a compound file):
// one worksheet "Sheet1" of text cells, every text kept in UTF-16 in the
// shared string table, so no character is lost to the ANSI code page.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/BiffRecords.h"

namespace platform {

// What one BIFF8 sheet holds.
inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxCols = 256;
// The longest text a cell holds; a longer one is refused by the writer.
inline constexpr int kXlsMaxCellChars = 32767;

// Cell formats: 0 to 14 are style formats, 15 the one text cells use;
// formats that a caller adds start at 16.
inline constexpr int kXlsTextXf = 15;
inline constexpr int kXlsFirstExtraXf = 16;

// Record types a caller adding records needs.
inline constexpr uint16_t kBiffFormat = biff::kFormat;
inline constexpr uint16_t kBiffXf = biff::kXf;

// One record: type, length, data.
QByteArray BiffRecord(uint16_t type, const QByteArray& data);
// An XF record of a cell using number format `formatIndex`.
QByteArray BiffCellXf(uint16_t formatIndex);

// A sheet made of cell records as they stand, and the extent they need.
struct XlsRawSheet {
    QString name;
    QByteArray cells;
    int rows = 0;
    int cols = 0;
};

// Additions to the standard workbook, for content that is not text (numbers,
// dates) and for other sheet layouts: formats before the cell formats, cell
// formats after the standard ones, cell records after the text cells with
// the extent (rows, columns) they need, another name for the written sheet,
// and sheets placed before it.
struct XlsExtraRecords {
    QByteArray formats;
    QByteArray xfs;
    QByteArray cells;
    int rows = 0;
    int cols = 0;
    QString sheetName;
    QList<XlsRawSheet> sheetsBefore;
};

// The text of the cell at (row, col); a null text writes no cell there.
using XlsCellText = std::function<QString(int row, int col)>;

// Builds the workbook stream of a sheet of `rows` x `cols` cells, calling
// rowDone after each row. Texts go to the shared string table while it holds
// fewer than 2^20 strings (more are lost on some readers), then into their cells.
// A text longer than a record holds goes on in CONTINUE records. False, with
// nothing built, when the sheet passes what BIFF8 holds, a cell is longer than
// kXlsMaxCellChars, or a text past the table's 2^20 strings is too long for a
// cell record of its own (4,107 characters of UTF-16).
bool BuildXlsWorkbook(int rows, int cols, const XlsCellText& cell, QList<QByteArray>& stream,
                      const std::function<void()>& rowDone = {},
                      const XlsExtraRecords* extras = nullptr);

// Writes the stream as a workbook file: under a temporary name beside the
// target, renamed over it only when complete. False when anything fails;
// then no temporary file stays, an earlier file is untouched and *error says
// what failed.
bool SaveXlsWorkbook(const QString& path, const QList<QByteArray>& stream,
                     QString* error = nullptr);

}  // namespace platform
