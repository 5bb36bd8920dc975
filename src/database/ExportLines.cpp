#include "database/ExportLines.h"

#include <QRegularExpression>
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

namespace {

// The query without its last ORDER BY where that names only plain columns,
// each maybe ASC or DESC, and ends the query: it changes no count, and the
// engine counts an ordered query by reading every row's columns out, an
// unordered one without. A quote, bracket or LIMIT after it keeps it.
QString withoutFinalOrder(const QString& sql) {
    static const QRegularExpression order(
        QStringLiteral("\\bORDER\\s+BY\\s+[\\w.]+(\\s+(ASC|DESC))?"
                       "(\\s*,\\s*[\\w.]+(\\s+(ASC|DESC))?)*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = order.match(sql);
    return found.hasMatch() ? sql.left(found.capturedStart()) : sql;
}

}  // namespace

int CountQueryRows(TDBManage& db, const QString& sql) {
    long long rows = -1;
    db.EachRow(QStringLiteral("SELECT count(*) FROM (") + withoutFinalOrder(sql) + u')',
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

// The most bytes a cell of n bytes takes in a line in either form: its text
// has at most n characters, quoted at most 2n + 2, each at most two bytes.
qsizetype ansiFieldRoom(qsizetype n) {
    return 4 * n + 4;
}

// The cell in its form (Quoted or Bare) at `o`: AppendQuotedField's rule over
// bytes (inner quotes doubled, each line break one blank), the bare form
// where no byte asks for quotes. Answers where the bytes end, or null when
// the cell's bytes do not read back the same, so its text must be encoded.
char* writeAnsiBytes(char* o, const char* cell, qsizetype n, FieldForm form) {
    const auto* p = reinterpret_cast<const unsigned char*>(cell);
    unsigned high = 0;
    if (form == FieldForm::Bare) {
        bool special = false;
        for (qsizetype i = 0; i < n; ++i) {
            high |= p[i];
            special |= isSpecialAnsiByte(char(p[i]));
        }
        if (!special) {
            if ((high & 0x80) && !platform::ansiRoundTrips(cell, n)) return nullptr;
            if (n > 0) std::memcpy(o, cell, size_t(n));
            return o + n;
        }
    }
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        high |= c;
        if (c == '"') {
            *o++ = '"';
            *o++ = '"';
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
            *o++ = ' ';
        } else {
            *o++ = char(c);
        }
    }
    *o++ = '"';
    if ((high & 0x80) && !platform::ansiRoundTrips(cell, n)) return nullptr;
    return o;
}

// The cell in its form at `o`, which has ansiFieldRoom of its bytes.
char* writeAnsiField(char* o, const char* cell, qsizetype n, FieldForm form) {
    if (form != FieldForm::StatusDigit)
        if (char* end = writeAnsiBytes(o, cell, n, form)) return end;
    QString text;
    appendLayoutField(text, cell, form);
    return platform::writeAnsi(o, text);
}

}  // namespace

void AppendAnsiField(QByteArray& line, const char* cell, FieldForm form) {
    const qsizetype n = cell ? qsizetype(std::strlen(cell)) : 0;
    if (form == FieldForm::StatusDigit) {
        QString text;
        appendLayoutField(text, cell, form);
        platform::appendToAnsi(line, text);
        return;
    }
    const qsizetype at = line.size();
    line.resize(at + ansiFieldRoom(n));
    line.truncate(writeAnsiField(line.data() + at, cell, n, form) - line.constData());
}

AnsiLineWriter::AnsiLineWriter(QByteArray& line, TDBManage::RowCells cells, int count,
                               qsizetype extra)
    : line_(line), cells_(cells) {
    qsizetype room = extra;
    for (int c = 0; c < count && c < kMaxCells; ++c) {
        sizes_[c] = cells[c] ? qsizetype(std::strlen(cells[c])) : 0;
        room += ansiFieldRoom(sizes_[c]) + 1;
    }
    const qsizetype at = line.size();
    line.resize(at + room);
    at_ = line.data() + at;
}

AnsiLineWriter::~AnsiLineWriter() {
    line_.truncate(at_ - line_.constData());
}

void AnsiLineWriter::field(int col, FieldForm form) {
    at_ = writeAnsiField(at_, cells_[col], sizes_[col], form);
}

void AnsiLineWriter::fieldOrEmpty(int col, bool empty, FieldForm form) {
    at_ = empty ? writeAnsiField(at_, nullptr, 0, form)
                : writeAnsiField(at_, cells_[col], sizes_[col], form);
}

void AnsiLineWriter::bytes(const QByteArray& bytes) {
    std::memcpy(at_, bytes.constData(), size_t(bytes.size()));
    at_ += bytes.size();
}

void AppendLayoutLine(QByteArray& line, TDBManage::RowCells cells,
                      std::span<const LayoutField> layout) {
    // Room for every field is made once for the line: sizing it field by
    // field costs more than writing the fields.
    if (layout.size() > size_t(AnsiLineWriter::kMaxCells)) {
        for (size_t i = 0; i < layout.size(); ++i) {
            if (i > 0) line.append(',');
            AppendAnsiField(line, cells[i], layout[i].form);
        }
        return;
    }
    AnsiLineWriter writer(line, cells, int(layout.size()), 0);
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i > 0) writer.comma();
        writer.field(int(i), layout[i].form);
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
