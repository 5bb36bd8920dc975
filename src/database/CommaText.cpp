#include "database/CommaText.h"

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
    field = line.mid(start, at - start).toString();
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

QString JoinCommaText(const QStringList& cells) {
    // Room for the cells and their commas, so the line grows once, not once
    // a cell; only quoted cells can outgrow it.
    qsizetype size = cells.size();
    for (const QString& cell : cells) size += cell.size();
    QString line;
    line.reserve(size);
    AppendCommaText(line, cells);
    return line;
}

void AppendCommaText(QString& text, const QStringList& cells) {
    if (cells.size() == 1 && cells.front().isEmpty()) {
        text.append(QStringLiteral("\"\""));
        return;
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) text.append(kComma);
        AppendBareField(text, cells[i]);
    }
}

QStringList SplitCommaText(QStringView line) {
    QStringList fields;
    fields.reserve(line.count(kComma) + 1);
    qsizetype at = skipBlanks(line, 0);
    while (at < line.size()) {
        QString field;
        at = line[at] == kQuote ? readQuoted(line, at, field) : readBare(line, at, field);
        fields.append(field);
        at = skipBlanks(line, at);
        if (at < line.size() && line[at] == kComma) {
            if (at + 1 == line.size()) fields.append(QString());
            at = skipBlanks(line, at + 1);
        }
    }
    return fields;
}
