#include "database/ExportLines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "database/CommaText.h"
#include "database/StatusDigit.h"
#include "platform/AnsiText.h"

QString CellText(const char* cell) {
    if (!cell) return QString();
    return platform::fromAnsi(QByteArray::fromRawData(cell, qsizetype(std::strlen(cell))));
}

QStringView CellText(const char* cell, QString& scratch) {
    scratch.resize(0);
    if (cell) platform::appendFromAnsi(scratch, cell, qsizetype(std::strlen(cell)));
    return scratch;
}

bool CellIs(const char* cell, const char* text) {
    return cell && std::strcmp(cell, text) == 0;
}

int CountQueryRows(TDBManage& db, const QString& sql) {
    long long rows = -1;
    db.EachRow(QStringLiteral("SELECT count(*) FROM (") + sql + u')',
               [&](TDBManage::RowCells cells) {
                   rows = cells[0] ? std::atoll(cells[0]) : -1;
                   return false;
               });
    return rows > std::numeric_limits<int>::max() ? -1 : int(rows);
}

QString CellText(const DbResult& table, int row, int col) {
    return CellText(table.cell(row, col));
}

bool CellIs(const DbResult& table, int row, int col, const char* text) {
    return CellIs(table.cell(row, col), text);
}

int FindColumn(const DbResult& table, const char* name) {
    for (int c = 0; c < table.cols(); ++c) {
        const char* column = table.cell(0, c);
        if (column && qstricmp(column, name) == 0) return c;
    }
    return -1;
}

std::vector<int> FindLayoutColumns(const DbResult& table, std::span<const LayoutField> layout) {
    std::vector<int> positions;
    positions.reserve(layout.size());
    for (const LayoutField& field : layout) {
        const int found = FindColumn(table, field.column);
        if (found < 0) return {};
        positions.push_back(found);
    }
    return positions;
}

namespace {

void appendLayoutField(QString& line, const char* cell, FieldForm form) {
    switch (form) {
        case FieldForm::Quoted:
            AppendQuotedField(line, CellText(cell));
            break;
        case FieldForm::Bare:
            AppendBareField(line, CellText(cell));
            break;
        case FieldForm::StatusDigit:
            line.append(StatusToHex(cell));
            break;
    }
}

// A byte the comma text treats as a separator or a quote. No byte of a
// double-byte character is one: their bytes are 0x40 and above.
bool isSpecialAnsiByte(char c) {
    return c == ',' || c == '"' || (c >= 1 && c <= 32);
}

// AppendQuotedField over bytes: inner quotes doubled, each line break
// (CR LF, CR or LF) one blank.
void appendQuotedAnsi(QByteArray& line, const char* cell, qsizetype n) {
    line.append('"');
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = cell[i];
        if (c != '"' && c != '\r' && c != '\n') continue;
        line.append(cell + runStart, i - runStart);
        if (c == '"') {
            line.append("\"\"", 2);
        } else {
            if (c == '\r' && i + 1 < n && cell[i + 1] == '\n') ++i;
            line.append(' ');
        }
        runStart = i + 1;
    }
    line.append(cell + runStart, n - runStart);
    line.append('"');
}

void appendAnsiLayoutField(QByteArray& line, const char* cell, FieldForm form) {
    const qsizetype n = cell ? qsizetype(std::strlen(cell)) : 0;
    if (form == FieldForm::StatusDigit || !platform::ansiRoundTrips(cell, n)) {
        QString text;
        appendLayoutField(text, cell, form);
        line.append(platform::toAnsi(text));
    } else if (form == FieldForm::Bare && std::none_of(cell, cell + n, isSpecialAnsiByte)) {
        line.append(cell, n);
    } else {
        appendQuotedAnsi(line, cell, n);
    }
}

}  // namespace

void AppendLayoutLine(QByteArray& line, TDBManage::RowCells cells,
                      std::span<const LayoutField> layout) {
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i > 0) line.append(',');
        appendAnsiLayoutField(line, cells[i], layout[i].form);
    }
}

void AppendLayoutLine(QString& line, const DbResult& table, int row,
                      std::span<const LayoutField> layout, const std::vector<int>& positions) {
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i > 0) line.append(u',');
        appendLayoutField(line, table.cell(row, positions[i]), layout[i].form);
    }
}

void AppendLayoutLine(QString& line, TDBManage::RowCells cells,
                      std::span<const LayoutField> layout) {
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i > 0) line.append(u',');
        appendLayoutField(line, cells[i], layout[i].form);
    }
}

QString LayoutColumnList(std::span<const LayoutField> layout) {
    QString list;
    for (const LayoutField& field : layout) {
        if (!list.isEmpty()) list.append(u", ");
        list.append(QLatin1String(field.column));
    }
    return list;
}
