#include "platform/NumberFormat.h"

#include <QDate>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// One section of a format pattern: its codes in lower case, with quoted
// text, escaped characters and bracketed colours or locales left out, and
// the literal text it shows.
struct Section {
    QString codes;
    QString literal;
};

std::vector<Section> formatSections(const QString& pattern) {
    std::vector<Section> sections(1);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        Section& section = sections.back();
        if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            if (close < 0) break;
            section.literal += pattern.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == u'\\') {
            if (i + 1 < pattern.size()) section.literal += pattern[i + 1];
            ++i;
        } else if (c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0) break;
            const QString inside = pattern.mid(i + 1, close - i - 1).toLower();
            // Elapsed hours, minutes or seconds.
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() &&
                (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's'))
                section.codes += u'[';
            i = close;
        } else if (c == u';') {
            sections.emplace_back();
        } else {
            section.codes += c.toLower();
        }
    }
    return sections;
}

// Serials past this many days either way show as numbers.
constexpr double kLastSerialDay = 1e7;

// The day and the seconds of a serial date; false for one too far out to
// show. Days count from 30 December 1899 (1 January 1904 in the 1904
// system), before it too; the 1900 system's day 60, a 29 February 1900 that
// never was, is 28 February 1900 and the days before it one earlier than
// the system meant.
bool serialDate(double value, bool date1904, QDate& day, int& seconds) {
    if (!(std::fabs(value) < kLastSerialDay)) return false;
    qint64 whole = qint64(std::floor(value));
    qint64 rounded = std::llround((value - double(whole)) * 86400);
    if (rounded >= 86400) {
        ++whole;
        rounded -= 86400;
    }
    seconds = int(rounded);
    day = (date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(whole);
    return day.isValid();
}

// Hours past 24 as they run on, then minutes and seconds: 1.5 days read
// 36:00:00.
QString elapsedText(double value) {
    const double total = std::round(std::fabs(value) * 86400);
    if (!(total < 1e15)) return FormatSpreadsheetNumber(value);
    const qint64 seconds = qint64(total);
    return QStringLiteral("%1%2:%3:%4")
        .arg(value < 0 && seconds > 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString timeText(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

}  // namespace

// The built-in formats that have no FORMAT record, by index; the ones not
// named here show as General.
NumberFormat BuiltInNumberFormat(int index) {
    if (index == 1) return {Shown::Zeros, 1, {}};
    if ((index >= 14 && index <= 17) || (index >= 27 && index <= 31) || index == 36 ||
        (index >= 50 && index <= 58))
        return {Shown::Date, 0, {}};
    if (index == 46) return {Shown::Elapsed, 0, {}};  // [h]:mm:ss
    if ((index >= 18 && index <= 21) || (index >= 32 && index <= 35) || index == 45 || index == 47)
        return {Shown::Time, 0, {}};
    if (index == 22) return {Shown::DateTime, 0, {}};
    return {};
}

NumberFormat NumberFormatOf(const QString& pattern) {
    const std::vector<Section> sections = formatSections(pattern);
    const QString& plain = sections[0].codes;
    if (plain.isEmpty() && !sections[0].literal.isEmpty()) {
        NumberFormat texts{Shown::Texts, 0, {}};
        for (size_t i = 0; i < 3; ++i)
            texts.texts << (i < sections.size() && sections[i].codes.isEmpty()
                                ? sections[i].literal
                                : sections[0].literal);
        return texts;
    }
    if (plain.isEmpty() || plain == u"general") return {};
    if (plain.count(u'0') == plain.size()) return {Shown::Zeros, int(plain.size()), {}};
    const bool date = plain.contains(u'y') || plain.contains(u'd');
    const bool time = plain.contains(u'h') || plain.contains(u's') || plain.contains(u'[');
    if (plain.contains(u'[') && !date) return {Shown::Elapsed, 0, {}};
    if (date && time) return {Shown::DateTime, 0, {}};
    if (date || (plain.contains(u'm') && !time)) return {Shown::Date, 0, {}};
    if (time) return {Shown::Time, 0, {}};
    return {};
}

QString ShownNumber(double value, const NumberFormat& format, bool date1904) {
    if (format.shown == Shown::Texts) return format.texts[value > 0 ? 0 : value < 0 ? 1 : 2];
    if (format.shown == Shown::Zeros) {
        const double rounded = std::round(value);
        if (!(std::fabs(rounded) < 1e15)) return FormatSpreadsheetNumber(value);
        const qint64 whole = qint64(rounded);
        const QString digits =
            QString::number(whole < 0 ? -whole : whole).rightJustified(format.zeros, u'0');
        return whole < 0 ? u'-' + digits : digits;
    }
    if (format.shown == Shown::General) return FormatSpreadsheetNumber(value);
    if (format.shown == Shown::Elapsed) return elapsedText(value);
    QDate day;
    int seconds = 0;
    if (!serialDate(value, date1904, day, seconds)) return FormatSpreadsheetNumber(value);
    if (format.shown == Shown::Time) return timeText(seconds);
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    return format.shown == Shown::Date ? date : date + u' ' + timeText(seconds);
}

QString FormatSpreadsheetNumber(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == 0) return QStringLiteral("0");  // also -0
    const double size = std::fabs(value);
    // Plain digits from 1E-15 up to 1E+15 (every digit of a whole number, so
    // a telephone number stored as a number reads back as it was typed), at
    // most 15 significant ones; an exponent beyond, as 1E+20 or 2.5E-16.
    if (size > 1e-15 && size <= 1e15) {
        if (value == std::floor(value)) return QString::number(value, 'f', 0);
        const int exponent = int(std::floor(std::log10(size)));
        QString plain = QString::number(value, 'f', qMax(0, 14 - exponent));
        if (plain.contains(u'.')) {
            while (plain.endsWith(u'0')) plain.chop(1);
            if (plain.endsWith(u'.')) plain.chop(1);
        }
        return plain == u"-0" ? QStringLiteral("0") : plain;
    }
    QString text = QString::number(value, 'e', 14);  // d.dddddddddddddde+XX
    const qsizetype e = text.indexOf(u'e');
    QString mantissa = text.left(e);
    while (mantissa.endsWith(u'0')) mantissa.chop(1);
    if (mantissa.endsWith(u'.')) mantissa.chop(1);
    return mantissa + u'E' + text.mid(e + 1);
}

}  // namespace platform
