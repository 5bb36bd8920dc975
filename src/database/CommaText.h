#pragma once
// Comma text: the one line format in which a list row travels as text (cache
// files, copied rows, imported rows, caption headers). Joining and splitting
// live here together so that every writer and reader agrees on the rule.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace platform {
class StringGrid;
}

// A value in the quoted form: double quotes around it, inner ones doubled.
QString QuotedField(QStringView value);
// A value unchanged, unless it holds a comma, a double quote or a character
// of code 1 to 32; such a value is written quoted so that it reads back whole.
QString BareField(QStringView value);
void AppendQuotedField(QString& line, QStringView value);
void AppendBareField(QString& line, QStringView value);

// Both forms write each line break (CR LF, CR or LF) inside a value as one
// blank: a break would split the row across two lines of its file.
bool FieldNeedsQuotes(QStringView value);

// Cells joined by commas, each in the bare form. A single empty cell is
// written as "" so that it reads back as one field, not as an empty line.
QString JoinCommaText(const QStringList& cells);
// The same, appended to a text that may hold many lines.
void AppendCommaText(QString& text, const QStringList& cells);
// One row of a grid, joined as JoinCommaText joins its cells; the cells are
// read where the grid keeps them, not copied out first.
QString JoinGridRow(const platform::StringGrid& grid, int row);
// The same, appended to a text that may hold many lines.
void AppendGridRow(QString& text, const platform::StringGrid& grid, int row);
// Splits one line into its fields; an empty line or one of blanks only gives
// no field, a final comma gives an empty last field.
QStringList SplitCommaText(QStringView line);
// The same fields, at most maxFields of them, one after another appended to
// `text`, the end of each appended to `ends`: a line split without a text
// per field.
void SplitCommaText(QStringView line, QString& text, std::vector<std::uint32_t>& ends,
                    int maxFields);
