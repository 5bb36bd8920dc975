#pragma once
// Reading Excel 97-2003 workbooks through libfreexl, with limits that keep a
// hostile file from costing more than a real one: the file's size, a sheet's
// extent and a cell's length are checked before anything is handed on.
#include <QString>
#include <QStringList>

namespace platform {

// Files larger than this are not opened at all.
inline constexpr qint64 kXlsMaxFileSize = 128 * 1024 * 1024;

class XlsReader {
public:
    enum class Status {
        Ok,
        Missing,      // no such file
        TooLarge,     // file, sheet extent or cell beyond the limits
        NotWorkbook,  // not a workbook, or a broken one
        Encrypted,    // protected by a password
        NoSheet,      // no sheet of that index or name
        CellError,    // a cell could not be read
    };

    XlsReader() = default;
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;
    ~XlsReader();

    // TooLarge also for a workbook holding a text the library cannot read
    // (one spanning more than two records of the shared string table).
    Status open(const QString& path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    QStringList sheetNames() const;
    // Selects a sheet; TooLarge when it passes 65,536 rows or 256 columns.
    Status selectSheet(int index);
    Status selectSheet(const QString& name);
    // The extent of the selected sheet.
    int rowCount() const { return rows_; }
    int colCount() const { return cols_; }
    // The cell as a spreadsheet shows it: texts as they are, whole numbers
    // without decimals, other numbers with up to 15 significant digits,
    // dates and times as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
    // An empty cell gives an empty text. TooLarge for a text past 32,767 characters.
    Status cellText(int row, int col, QString& text) const;

private:
    const void* handle_ = nullptr;
    int rows_ = 0;
    int cols_ = 0;
};

// A number the way a spreadsheet's general format shows it.
QString FormatSpreadsheetNumber(double value);

}  // namespace platform
