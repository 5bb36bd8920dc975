#include "database/CommaText.h"

#include <algorithm>
#include <utility>

#include "platform/StringGrid.h"

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';

// Blanks, tabs and the other control characters that separate fields.
inline bool isSeparatorBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

qsizetype skipBlanks(QStringView line, qsizetype at) {
    while (at < line.size() && isSeparatorBlank(line[at])) ++at;
    return at;
}

// Reads a quoted field starting at the opening quote; returns the position
// after the closing quote (or the end when the quote is never closed).
qsizetype readQuoted(QStringView line, qsizetype at, QString& field) {
    ++at;
    for (;;) {
        const qsizetype quote = line.indexOf(kQuote, at);
        if (quote < 0) {
            field.append(line.mid(at));
            return line.size();
        }
        field.append(line.mid(at, quote - at));
        if (quote + 1 < line.size() && line[quote + 1] == kQuote) {
            field.append(kQuote);
            at = quote + 2;
        } else {
            return quote + 1;
        }
    }
}

qsizetype readBare(QStringView line, qsizetype at, QString& field) {
    const qsizetype start = at;
    while (at < line.size() && line[at] != kComma && !isSeparatorBlank(line[at])) ++at;
    field.append(line.mid(start, at - start));
    return at;
}

}  // namespace

bool FieldNeedsQuotes(QStringView value) {
    for (QChar c : value)
        if (c == kComma || c == kQuote || isSeparatorBlank(c)) return true;
    return false;
}

void AppendQuotedField(QString& line, QStringView value) {
    line.append(kQuote);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != kQuote && c != u'\r' && c != u'\n') continue;
        line.append(value.mid(runStart, i - runStart));
        if (c == kQuote) {
            line.append(kQuote).append(kQuote);
        } else {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') ++i;
            line.append(u' ');
        }
        runStart = i + 1;
    }
    line.append(value.mid(runStart));
    line.append(kQuote);
}

void AppendBareField(QString& line, QStringView value) {
    if (FieldNeedsQuotes(value))
        AppendQuotedField(line, value);
    else
        line.append(value);
}

QString QuotedField(QStringView value) {
    QString line;
    line.reserve(value.size() + 2);
    AppendQuotedField(line, value);
    return line;
}

QString BareField(QStringView value) {
    QString line;
    AppendBareField(line, value);
    return line;
}

namespace {

// The cells of a string list, or of one grid row read in place.
struct ListCells {
    const QStringList& list;
    qsizetype size() const { return list.size(); }
    QStringView operator[](qsizetype i) const { return list[i]; }
};

struct GridRowCells {
    const platform::StringGrid& grid;
    int row;
    qsizetype size() const { return grid.isValidCell(0, row) ? grid.colCount() : 0; }
    QStringView operator[](qsizetype i) const { return grid.cellView(int(i), row); }
};

template <class Cells>
void appendCells(QString& text, const Cells& cells) {
    if (cells.size() == 1 && cells[0].isEmpty()) {
        text.append(QStringLiteral("\"\""));
        return;
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) text.append(kComma);
        AppendBareField(text, cells[i]);
    }
}

// Most rows need no quotes: their cells and commas are copied straight into
// room made once. The others go cell by cell.
template <class Cells>
void appendJoined(QString& text, const Cells& cells) {
    const qsizetype count = cells.size();
    qsizetype size = count > 0 ? count - 1 : 0;
    bool plain = count != 1 || !cells[0].isEmpty();
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView cell = cells[i];
        size += cell.size();
        plain = plain && !FieldNeedsQuotes(cell);
    }
    if (!plain) {
        // A text of many lines grows as it likes; a line of its own is made
        // with room for the cells, the commas and an empty cell's quotes.
        if (text.isEmpty()) text.reserve(size + 2);
        appendCells(text, cells);
        return;
    }
    const qsizetype at = text.size();
    text.resize(at + size);
    QChar* out = text.data() + at;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) *out++ = kComma;
        const QStringView cell = cells[i];
        out = std::copy(cell.begin(), cell.end(), out);
    }
}

}  // namespace

QString JoinCommaText(const QStringList& cells) {
    QString line;
    appendJoined(line, ListCells{cells});
    return line;
}

void AppendCommaText(QString& text, const QStringList& cells) {
    appendJoined(text, ListCells{cells});
}

QString JoinGridRow(const platform::StringGrid& grid, int row) {
    QString line;
    appendJoined(line, GridRowCells{grid, row});
    return line;
}

void AppendGridRow(QString& text, const platform::StringGrid& grid, int row) {
    appendJoined(text, GridRowCells{grid, row});
}

namespace {

// The splitting rule: each field is appended to `text`, then endField()
// is called; it answers false to stop before the rest of the line.
template <class EndField>
void splitFields(QStringView line, QString& text, EndField endField) {
    qsizetype at = skipBlanks(line, 0);
    while (at < line.size()) {
        at = line[at] == kQuote ? readQuoted(line, at, text) : readBare(line, at, text);
        if (!endField()) return;
        at = skipBlanks(line, at);
        if (at < line.size() && line[at] == kComma) {
            if (at + 1 == line.size() && !endField()) return;
            at = skipBlanks(line, at + 1);
        }
    }
}

}  // namespace

QStringList SplitCommaText(QStringView line) {
    QStringList fields;
    fields.reserve(line.count(kComma) + 1);
    QString field;
    splitFields(line, field, [&] {
        fields.append(std::exchange(field, QString()));
        return true;
    });
    return fields;
}

void SplitCommaText(QStringView line, QString& text, std::vector<std::uint32_t>& ends,
                    int maxFields) {
    if (maxFields <= 0) return;
    int count = 0;
    splitFields(line, text, [&] {
        ends.push_back(std::uint32_t(text.size()));
        return ++count < maxFields;
    });
}
