#pragma once
// Steps shared by the list exports: reading result cells exactly as stored,
// writing a row by a layout of columns and forms, and turning the rows of
// one result table into the lines of a list.
#include <QString>
#include <QStringList>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "database/Dbmanage.h"
#include "database/ExportProgress.h"
#include "database/ListFile.h"

// A cell as the table holds it, converted from ANSI; a null cell gives the
// empty text. Unlike DbResult::text, the text "(NULL)" stays as it is.
QString CellText(const DbResult& table, int row, int col);
// The cell's text compared with an ASCII text.
bool CellIs(const DbResult& table, int row, int col, const char* text);
// The same for a cell of a row's cells (null an SQL NULL).
QString CellText(const char* cell);
// The same text, decoded into `scratch` (its earlier text dropped), which a
// long export reuses for every cell instead of taking new storage for each.
QStringView CellText(const char* cell, QString& scratch);
// Inline: the lists compare cells with short fixed texts many times a row.
inline bool CellIs(const char* cell, const char* text) {
    return cell && std::strcmp(cell, text) == 0;
}

// How a column's value is written into a line.
enum class FieldForm { Quoted, Bare, StatusDigit };

struct LayoutField {
    const char* column;
    FieldForm form;
};

// The position of a column found by name with letter case ignored, or -1.
int FindColumn(const DbResult& table, const char* name);
// The positions of the layout's columns in the table, found by name with
// letter case ignored; empty when one of them is missing.
std::vector<int> FindLayoutColumns(const DbResult& table, std::span<const LayoutField> layout);
// One row in the layout: its fields joined by commas.
void AppendLayoutLine(QString& line, const DbResult& table, int row,
                      std::span<const LayoutField> layout, const std::vector<int>& positions);
// The same for a row read with the layout's columns in the layout's order.
void AppendLayoutLine(QString& line, TDBManage::RowCells cells,
                      std::span<const LayoutField> layout);
// The same line in the ANSI code page: the bytes toAnsi gives for the text
// line, made without decoding and encoding again the cells that need neither.
void AppendLayoutLine(QByteArray& line, TDBManage::RowCells cells,
                      std::span<const LayoutField> layout);
// One cell in its form, appended to a line made in the ANSI code page: the
// bytes toAnsi gives for the cell's text in that form, copied straight from
// the cell where its bytes read back the same.
void AppendAnsiField(QByteArray& line, const char* cell, FieldForm form);
// A line in the ANSI code page written field by field into room made once
// for the whole row, so a long export checks no growth per cell: the bytes
// AppendAnsiField gives. The line is cut to what was written when it ends.
class AnsiLineWriter {
public:
    static constexpr int kMaxCells = 64;
    // Room for the first `count` cells (at most kMaxCells), each in either
    // form with a comma, and `extra` bytes more for fixed words.
    AnsiLineWriter(QByteArray& line, TDBManage::RowCells cells, int count, qsizetype extra);
    ~AnsiLineWriter();
    AnsiLineWriter(const AnsiLineWriter&) = delete;
    AnsiLineWriter& operator=(const AnsiLineWriter&) = delete;
    void field(int col, FieldForm form);
    // The cell, or an empty one when `empty`.
    void fieldOrEmpty(int col, bool empty, FieldForm form);
    void comma() { *at_++ = ','; }
    // Fixed bytes, within the extra room.
    void bytes(const QByteArray& bytes);

private:
    QByteArray& line_;
    TDBManage::RowCells cells_;
    qsizetype sizes_[kMaxCells] = {};
    char* at_ = nullptr;
};
// The layout's columns as a SELECT names them, in the layout's order.
QString LayoutColumnList(std::span<const LayoutField> layout);

// The common steps of an export over one result: nothing when no table came
// back; when it has rows and fits, the header and one line per row (with the
// progress started, stepped per row); the table released; the progress reset
// whenever a table came back. Answers the rows the query reported.
template <class FormatRow>
int AppendResultLines(DbResult table, QStringList& list, bool fits, const QString& header,
                      bool withProgress, FormatRow formatRow) {
    if (table.isNull()) return 0;
    const int rows = table.rows();
    ExportProgress* progress = withProgress ? exportProgress() : nullptr;
    if (rows > 0 && fits) {
        list.reserve(list.size() + rows + 1);
        list.append(header);
        if (progress) progress->ProgressStart(rows);
        // One buffer formats every row; each line is kept at its own length,
        // not at the buffer's, which for a million rows is hundreds of MB.
        QString line;
        line.reserve(256);
        for (int r = 1; r <= rows; ++r) {
            line.resize(0);
            formatRow(line, table, r);
            list.append(QString(line.constData(), line.size()));
            if (progress) progress->ProgressStep();
        }
    }
    table = DbResult();
    if (progress) progress->ProgressReset();
    return rows;
}

// The rows a query gives, counted by the engine without reading them out;
// -1 when it cannot be counted.
int CountQueryRows(TDBManage& db, const QString& sql);

// The export of a query's rows straight into a list file as they are read,
// so that neither the result nor its lines are held whole: the header before
// the first row, then one line per row, each row's cells formatted by
// formatRow, into the line's text or, given a QByteArray, its ANSI bytes.
// Rows of other than cols columns give no lines. The progress, when
// a receiver is registered, is stepped per row and reset, and told the rows
// counted first when it shows its steps, as for a whole result. Answers the
// rows written; 0 when none were, or when the query failed part way (the file
// then holds a part and must not be committed).
template <class FormatRow>
int StreamQueryLines(TDBManage& db, const QString& sql, int cols, const QString& header,
                     ListFileWriter& file, FormatRow formatRow) {
    ExportProgress* progress = exportProgress();
    if (progress && progress->ShowsSteps()) {
        const int total = CountQueryRows(db, sql);
        if (total < 0) return 0;
        if (total > 0) progress->ProgressStart(total);
    }
    int rows = 0;
    const bool read = db.EachRowWithColumns(sql, [&](int width, TDBManage::RowCells cells) {
        if (width != cols) return false;
        if (rows++ == 0) {
            file.line().append(header);
            file.endLine();
        }
        if constexpr (std::is_invocable_v<FormatRow&, QByteArray&, TDBManage::RowCells>) {
            formatRow(file.ansiLine(), cells);
            file.endAnsiLine();
        } else {
            formatRow(file.line(), cells);
            file.endLine();
        }
        if (progress) progress->ProgressStep();
        return true;
    });
    if (progress) progress->ProgressReset();
    return read ? rows : 0;
}
