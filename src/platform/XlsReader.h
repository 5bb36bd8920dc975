#pragma once
// Our own reader of Excel 97-2003 workbooks (BIFF8 inside a compound file),
// beside our writer. It reads what an import needs: the sheet list, the
// shared strings, the cells of one sheet with their cached formula results,
// and the number formats that show their numbers.
// Every length and index is checked against its record before use; a file
// that cannot be read is refused with a reason, never read half.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/NumberFormat.h"

namespace platform {

// Files larger than this are not opened at all.
inline constexpr qint64 kXlsMaxFileSize = 128 * 1024 * 1024;

class XlsReader {
public:
    enum class Status {
        Ok,
        Missing,       // no such file
        TooLarge,      // file, sheet extent or cell beyond the limits
        NotWorkbook,   // not a workbook, or a damaged one
        OtherVersion,  // a workbook of another version than Excel 97-2003
        Encrypted,     // protected by a password of its own
        NoSheet,       // no sheet of that index or name
        CellError,     // no such cell
    };

    XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;
    ~XlsReader();

    // `turn` (may be empty) runs now and then while a file is opened and its
    // sheets read, where the window gets its turn; it may raise to stop.
    void setTurn(std::function<void()> turn) { turn_ = std::move(turn); }

    Status open(const QString& path);
    // The same for a file's bytes already in memory.
    Status openBytes(QByteArrayView file);
    void close();
    bool isOpen() const;
    // Why the last open or selectSheet failed, in words for the user; empty
    // after a success.
    QString problem() const { return problem_; }

    // The worksheets, in the workbook's order (chart and macro sheets are
    // not listed).
    QStringList sheetNames() const;
    // Whether the sheet of that index is hidden (or very hidden) in the
    // workbook's window.
    bool sheetHidden(int index) const;
    // Reads a sheet's cells; NotWorkbook when its records are damaged,
    // TooLarge when a cell lies past 256 columns.
    Status selectSheet(int index);
    Status selectSheet(const QString& name);
    // The extent of the selected sheet: from the first row and the first
    // column that hold a cell to the last ones; rows and columns count from
    // there (row 0 is the table's first row, wherever the sheet has it).
    int rowCount() const { return rows_; }
    int colCount() const { return cols_; }
    // The cell as a spreadsheet shows it: texts as they are, formulas as
    // their stored result (an error reads empty), booleans TRUE or FALSE,
    // numbers as ShownNumber shows them under their cell's format. An empty
    // cell gives an empty text. TooLarge for a text past 32,767 characters.
    Status cellText(int row, int col, QString& text) const;
    // The same text appended to `out` (nothing appended unless Ok), so that a
    // row reads into one text without a text per cell.
    Status appendCellText(int row, int col, QString& out) const;

    // The work reading the open workbook took so far: the records visited
    // and the bytes of CONTINUE records gathered into the records before
    // them.
    struct Work {
        qint64 records = 0;
        qint64 gathered = 0;
    };
    Work work() const;

    struct Book;
    struct Sheet;

private:
    Status fail(Status status, const QString& problem);
    Status openFile(QByteArray bytes);

    std::unique_ptr<Book> book_;
    std::unique_ptr<Sheet> sheet_;
    std::function<void()> turn_;
    QString problem_;
    int rows_ = 0;
    int cols_ = 0;
};

}  // namespace platform
