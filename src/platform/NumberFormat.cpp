#include "platform/NumberFormat.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// How a section shows its number: through digit placeholders, as General,
// or as a date or a time.
enum class Shown : uint8_t { Number, Date, DateTime, Time, Elapsed };

// One piece of a section, in pattern order.
struct Token {
    enum Kind : uint8_t {
        Literal,
        Integer,
        Fraction,
        Point,
        Exponent,
        ExponentDigit,
        General,
        Numerator,
        Slash,
        Denominator
    };
    Kind kind = Literal;
    QChar placeholder;  // '0', '#' or '?'; for Exponent, '+' or '-'
    QString text;       // a Literal's text
};

enum class Op : uint8_t { None, Eq, Ne, Lt, Le, Gt, Ge };

struct Condition {
    Op op = Op::None;
    double operand = 0;
    bool holds(double v) const {
        switch (op) {
            case Op::None:
                return true;
            case Op::Eq:
                return v == operand;
            case Op::Ne:
                return v != operand;
            case Op::Lt:
                return v < operand;
            case Op::Le:
                return v <= operand;
            case Op::Gt:
                return v > operand;
            case Op::Ge:
                return v >= operand;
        }
        return true;
    }
};

struct Section {
    Shown shown = Shown::Number;
    // The condition the section takes a number on, its own or the one its
    // place among the sections gives it; and whether it shows the sign.
    Condition condition;
    bool explicitCondition = false;
    bool showsSign = true;
    bool text = false;  // holds '@' after the number sections: for text cells
    std::vector<Token> tokens;
    int integers = 0;  // placeholders before the point (of the mantissa)
    int fractions = 0;
    bool grouped = false;  // thousands separators
    int percents = 0;
    int thousandths = 0;  // trailing commas, each dividing by 1000
    double scale = 1;     // what the percents and thousandths make of a number
    bool exponent = false;
    bool numeric = false;   // shows digits of the number at all
    QString integerPlaces;  // the placeholders, in order
    QString fractionPlaces;
    QString numeratorPlaces;
    int exponentZeros = 0;
    bool slash = false;    // a fraction, "# ?/?"
    bool invalid = false;  // no format a spreadsheet takes
    int denominators = 0;  // the denominator's placeholders
    int denominator = 0;   // or its fixed value, "# ?/8"
};

}  // namespace

struct NumberFormatSections {
    std::vector<Section> sections;  // the number sections, in order
    // The section text cells show through, when the format has one: its
    // literals around '@', which stands for the text.
    bool hasText = false;
    std::vector<Token> text;
};

namespace {

constexpr qsizetype kLongestPattern = 255;

// Serials past this many days either way show as numbers.
constexpr double kLastSerialDay = 1e7;

// The day of serial day `whole`. Days count from 30 December 1899 (1
// January 1904 in the 1904 system), before it too; the 1900 system's day
// 60, a 29 February 1900 that never was, is 28 February 1900 and the days
// before it one earlier than the system meant.
QDate serialDay(qint64 whole, bool date1904) {
    return (date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(whole);
}

// The day and the seconds of a serial date; false for one too far out to
// show.
bool serialDate(double value, bool date1904, QDate& day, int& seconds) {
    if (!(std::fabs(value) < kLastSerialDay)) return false;
    qint64 whole = qint64(std::floor(value));
    qint64 rounded = std::llround((value - double(whole)) * 86400);
    if (rounded >= 86400) {
        ++whole;
        rounded -= 86400;
    }
    seconds = int(rounded);
    day = serialDay(whole, date1904);
    return day.isValid();
}

// Hours, minutes and seconds, "HH:MM:SS"; the hours run past 24.
QString timeText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// Hours past 24 as they run on, then minutes and seconds: 1.5 days read
// 36:00:00.
QString elapsedText(double value) {
    const double total = std::round(std::fabs(value) * 86400);
    if (!(total < 1e15)) return FormatSpreadsheetNumber(value);
    const qint64 seconds = qint64(total);
    return value < 0 && seconds > 0 ? u'-' + timeText(seconds) : timeText(seconds);
}

// The bracketed condition "[<=100]" read into `c`; false for anything else.
bool readCondition(const QString& inside, Condition& c) {
    static const std::pair<const char16_t*, Op> ops[] = {{u"<>", Op::Ne}, {u"<=", Op::Le},
                                                         {u">=", Op::Ge}, {u"=", Op::Eq},
                                                         {u"<", Op::Lt},  {u">", Op::Gt}};
    for (const auto& [text, op] : ops) {
        const QString sign = QString::fromUtf16(text);
        if (!inside.startsWith(sign)) continue;
        bool ok = false;
        const double operand = inside.mid(sign.size()).trimmed().toDouble(&ok);
        if (!ok) return false;
        c = {op, operand};
        return true;
    }
    return false;
}

void addLiteral(Section& s, const QString& text) {
    if (!s.tokens.empty() && s.tokens.back().kind == Token::Literal)
        s.tokens.back().text += text;
    else
        s.tokens.push_back({Token::Literal, QChar(), text});
}

// Reads one section of a pattern, from `i` up to its ';' or the end.
Section readSection(const QString& pattern, qsizetype& i) {
    Section s;
    QString codes;  // lower-case codes outside literals, to tell dates
    bool point = false;
    // Commas after the last placeholder divide by a thousand each.
    int commas = 0;
    const auto endIntegers = [&] {
        if (s.integers + s.fractions > 0)
            s.thousandths += commas;
        else if (commas > 0)
            addLiteral(s, QString(commas, u','));
        commas = 0;
    };
    for (; i < pattern.size() && pattern[i] != u';'; ++i) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        if (c == u'"') {
            qsizetype close = pattern.indexOf(u'"', i + 1);
            if (close < 0) close = pattern.size();
            addLiteral(s, pattern.mid(i + 1, close - i - 1));
            i = close;
        } else if (c == u'\\') {
            if (i + 1 < pattern.size()) addLiteral(s, pattern[++i]);
        } else if (c == u'_') {
            // Room as wide as the next character: a space in text.
            if (i + 1 < pattern.size()) ++i;
            addLiteral(s, QStringLiteral(" "));
        } else if (c == u'*') {
            ++i;  // a fill to the cell's width: nothing in text
        } else if (c == u'[') {
            qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0) close = pattern.size();
            const QString inside = pattern.mid(i + 1, close - i - 1);
            const QString low = inside.toLower();
            Condition condition;
            if (!low.isEmpty() && low.count(low[0]) == low.size() &&
                (low[0] == u'h' || low[0] == u'm' || low[0] == u's')) {
                codes += u'[';  // elapsed hours, minutes or seconds
            } else if (readCondition(inside, condition)) {
                s.condition = condition;
                s.explicitCondition = true;
            } else if (inside.startsWith(u'$')) {
                // A currency and locale, [$¥-804]: the symbol shows, the
                // locale does not.
                const qsizetype dash = inside.indexOf(u'-');
                const QString symbol = inside.mid(1, dash < 0 ? -1 : dash - 1);
                if (!symbol.isEmpty()) addLiteral(s, symbol);
            }
            // Colours and other tags show nothing.
            i = close;
        } else if (pattern.mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
            s.tokens.push_back({Token::General, QChar(), {}});
            s.numeric = true;
            i += 6;
        } else if (c == u'@') {
            s.text = true;
            s.numeric = true;
            s.tokens.push_back({Token::General, QChar(), {}});
        } else if (c == u'0' || c == u'#' || c == u'?') {
            s.numeric = true;
            if (s.exponent) {
                s.tokens.push_back({Token::ExponentDigit, c, {}});
            } else if (s.slash) {
                s.tokens.push_back({Token::Denominator, c, {}});
                ++s.denominators;
            } else if (point) {
                commas = 0;  // a comma among the decimals shows nothing
                s.tokens.push_back({Token::Fraction, c, {}});
                ++s.fractions;
            } else {
                if (commas > 0 && s.integers > 0)
                    s.grouped = true;
                else if (commas > 0)
                    addLiteral(s, QString(commas, u','));
                commas = 0;
                s.tokens.push_back({Token::Integer, c, {}});
                ++s.integers;
            }
        } else if (c == u'/' && !s.slash && !point && !s.exponent && s.integers > 0) {
            s.slash = true;
            s.tokens.push_back({Token::Slash, c, {}});
            // A denominator of digits other than placeholders is fixed.
            qsizetype end = i + 1;
            if (end < pattern.size() && pattern[end] >= u'1' && pattern[end] <= u'9')
                while (end < pattern.size() && pattern[end] >= u'0' && pattern[end] <= u'9') ++end;
            if (end > i + 1) {
                s.denominator = qBound(1, pattern.mid(i + 1, end - i - 1).toInt(), 999999);
                i = end - 1;
            }
        } else if (c == u',' && !s.exponent && !s.slash) {
            ++commas;
        } else if (c == u'.' && !point && !s.exponent) {
            endIntegers();
            point = true;
            s.tokens.push_back({Token::Point, c, {}});
        } else if (lower == u'e' && !s.exponent && i + 1 < pattern.size() &&
                   (pattern[i + 1] == u'+' || pattern[i + 1] == u'-') &&
                   s.integers + s.fractions > 0) {
            endIntegers();
            s.exponent = true;
            s.tokens.push_back({Token::Exponent, pattern[++i], {}});
        } else {
            if (c == u'%') ++s.percents;
            if (lower.isLetter() && c.unicode() < 0x80) codes += lower;
            addLiteral(s, c);
        }
    }
    endIntegers();
    if (s.slash) {
        // The placeholders just before the slash are the numerator's; any
        // before those, apart from them, the whole number's.
        auto k = std::find_if(s.tokens.begin(), s.tokens.end(),
                              [](const Token& t) { return t.kind == Token::Slash; });
        while (k != s.tokens.begin() && (k - 1)->kind == Token::Integer) {
            --k;
            k->kind = Token::Numerator;
            --s.integers;
        }
        s.grouped = false;
        s.thousandths = 0;
    }
    for (const Token& t : s.tokens) {
        if (t.kind == Token::Integer) s.integerPlaces += t.placeholder;
        if (t.kind == Token::Fraction) s.fractionPlaces += t.placeholder;
        if (t.kind == Token::Numerator) s.numeratorPlaces += t.placeholder;
        if (t.kind == Token::ExponentDigit && t.placeholder == u'0') ++s.exponentZeros;
    }
    s.scale = std::pow(100.0, s.percents) / std::pow(1000.0, s.thousandths);
    // A point with no digits about it is only a character.
    if (s.integers + s.fractions == 0)
        for (Token& t : s.tokens)
            if (t.kind == Token::Point) t = {Token::Literal, QChar(), QStringLiteral(".")};

    // Date and time codes, as "yyyy-mm-dd" or "[h]:mm:ss".
    codes.remove(QStringLiteral("ampm"));  // AM/PM, its slash not among the codes
    // "aaa" and "aaaa" name the day of the week, as "ddd" and "dddd" do.
    const bool date =
        codes.contains(u'y') || codes.contains(u'd') || codes.contains(QStringLiteral("aaa"));
    const bool time = codes.contains(u'h') || codes.contains(u's') || codes.contains(u'[');
    if (codes.contains(u'[') && !date)
        s.shown = Shown::Elapsed;
    else if (date && time)
        s.shown = Shown::DateTime;
    else if (date || (codes.contains(u'm') && !time))
        s.shown = Shown::Date;
    else if (time)
        s.shown = Shown::Time;
    // Day, month or year codes among digit placeholders ("0.00 km") make no
    // format; the number shows as General.
    s.invalid = s.shown == Shown::Date && s.integers + s.fractions > 0;
    return s;
}

// A number's decimal digits, rounded to 15 significant ones as a spreadsheet
// keeps them: value = 0.digits x 10^point.
struct Decimal {
    QString digits;  // no leading zero; empty for zero
    int point = 0;
};

Decimal decimalOf(double size) {
    if (size == 0 || !std::isfinite(size)) return {};
    char text[32];  // d.dddddddddddddde+XXX
    const auto end =
        std::to_chars(text, text + sizeof text, size, std::chars_format::scientific, 14).ptr;
    const char* e = std::find(text, end, 'e');
    int digits = int(e - text) - 1;  // the first, then those after the point
    while (digits > 1 && text[digits] == '0') --digits;
    Decimal d;
    d.digits.reserve(digits);
    d.digits += QLatin1Char(text[0]);
    if (digits > 1) d.digits += QLatin1StringView(text + 2, digits - 1);
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    d.point = exponent + 1;
    return d;
}

// The digits before and after the point with `fractions` decimals, rounded
// half away from zero; `before` has no leading zero ("" for none).
void fixedDigits(Decimal d, int fractions, QString& before, QString& after) {
    const int keep = d.point + fractions;
    if (keep < 0) {
        d = {};
    } else if (keep < d.digits.size()) {
        const bool up = d.digits[keep] >= u'5';
        d.digits.truncate(keep);
        if (up) {
            int k = keep - 1;
            for (; k >= 0 && d.digits[k] == u'9'; --k) d.digits[k] = u'0';
            if (k >= 0) {
                d.digits[k] = QChar(d.digits[k].unicode() + 1);
            } else {
                d.digits.prepend(u'1');
                ++d.point;
            }
        }
    }
    QString all = d.digits;
    int point = d.point;
    if (point < 0) {
        all.prepend(QString(-point, u'0'));
        point = 0;
    }
    if (all.size() < point + fractions) all += QString(point + fractions - all.size(), u'0');
    before = all.left(point);
    while (before.startsWith(u'0')) before.remove(0, 1);
    after = all.mid(point, fractions);
}

// What a placeholder shows where the number has no digit for it.
QString emptyPlace(QChar placeholder) {
    return placeholder == u'0'   ? QStringLiteral("0")
           : placeholder == u'?' ? QStringLiteral(" ")
                                 : QString();
}

// `digits` right-aligned in `places` placeholders; the first takes any
// digits more than there are places.
QString rightAligned(const QString& digits, const QString& places) {
    QString out;
    const qsizetype count = places.size();
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype fromRight = count - 1 - k;
        if (k == 0) out += digits.left(qMax<qsizetype>(0, digits.size() - count));
        out += fromRight < digits.size() ? QString(digits[digits.size() - 1 - fromRight])
                                         : emptyPlace(places[k]);
    }
    return out;
}

// The fraction nearest to `x` (not below zero) whose denominator is at most
// `most`: the last convergent of its continued fraction within that bound,
// or the semiconvergent after it where that comes nearer.
void nearestFraction(double x, qint64 most, qint64& numerator, qint64& denominator) {
    qint64 p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double whole = std::floor(rest);
        if (whole > double(most) * 2 + 1) break;
        const qint64 a = qint64(whole);
        const qint64 q2 = a * q1 + q0;
        if (q2 > most) break;
        const qint64 p2 = a * p1 + p0;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        if (rest == whole) break;
        rest = 1 / (rest - whole);
    }
    if (q1 == 0) {  // x is beyond any fraction of that bound
        numerator = std::llround(x * double(most));
        denominator = most;
        return;
    }
    numerator = p1;
    denominator = q1;
    const qint64 k = (most - q0) / q1;
    if (k > 0) {
        const qint64 p = p0 + k * p1;
        const qint64 q = q0 + k * q1;
        if (std::fabs(x - double(p) / double(q)) < std::fabs(x - double(p1) / double(q1))) {
            numerator = p;
            denominator = q;
        }
    }
}

// A fraction section, "# ?/?": the whole number, then the nearest fraction
// whose denominator has as many digits as its placeholders (or the fixed
// one); a fraction of nothing shows blanks.
QString fractionText(const Section& s, double size, bool& zero) {
    const QString& wholes = s.integerPlaces;
    const QString& numerators = s.numeratorPlaces;
    const bool hasWhole = !wholes.isEmpty();
    const double limit = 9.0e15;
    if (!(size < limit)) return FormatSpreadsheetNumber(size);
    double whole = hasWhole ? std::floor(size) : 0;
    const double part = size - whole;
    qint64 numerator = 0;
    qint64 denominator = 1;
    if (s.denominator > 0) {
        denominator = s.denominator;
        numerator = std::llround(part * double(denominator));
    } else {
        const qint64 most = qint64(std::pow(10.0, qBound(1, s.denominators, 7))) - 1;
        nearestFraction(part, most, numerator, denominator);
    }
    if (hasWhole && numerator >= denominator) {
        whole += 1;
        numerator = 0;
    }
    zero = whole == 0 && numerator == 0;
    const bool blankFraction = hasWhole && numerator == 0;
    const QString wholeDigits = whole > 0       ? QString::number(whole, 'f', 0)
                                : blankFraction ? QStringLiteral("0")
                                                : QString();
    QString out;
    bool wholeDone = false;
    bool numeratorDone = false;
    int denominatorAt = 0;
    const QString denominatorDigits = QString::number(denominator);
    for (const Token& t : s.tokens) {
        switch (t.kind) {
            case Token::Integer:
                if (!wholeDone) out += rightAligned(wholeDigits, wholes);
                wholeDone = true;
                break;
            case Token::Numerator:
                if (!numeratorDone)
                    out += blankFraction ? QString(numerators.size(), u' ')
                                         : rightAligned(QString::number(numerator), numerators);
                numeratorDone = true;
                break;
            case Token::Slash:
                out += blankFraction ? u' ' : u'/';
                if (s.denominator > 0)
                    out +=
                        blankFraction ? QString(denominatorDigits.size(), u' ') : denominatorDigits;
                break;
            case Token::Denominator: {
                const int k = denominatorAt++;
                if (blankFraction)
                    out += u' ';
                else if (k == 0 && denominatorDigits.size() > s.denominators)
                    out += denominatorDigits;
                else if (k < denominatorDigits.size() && denominatorDigits.size() <= s.denominators)
                    out += denominatorDigits[k];
                else if (denominatorDigits.size() <= s.denominators)
                    out += emptyPlace(t.placeholder);
                break;
            }
            case Token::Literal:
                out += t.text;
                break;
            default:
                break;
        }
    }
    return out;
}

// The section's digits for a number not below zero; `zero` tells whether
// every digit it shows is 0.
QString numberText(const Section& s, double size, bool& zero) {
    if (s.slash) return fractionText(s, size, zero);
    size *= s.scale;
    QString before;
    QString after;
    int exponent = 0;
    if (s.exponent) {
        const Decimal d = decimalOf(size);
        const int integers = qMax(1, s.integers);
        // "##0.0E+0" keeps the exponent a multiple of its integer places.
        const bool engineering = s.integers > 1 && s.integerPlaces.contains(u'#');
        const auto place = [&](int lead) {
            if (d.digits.isEmpty()) return 0;
            if (engineering) return int(std::floor(double(lead - 1) / integers)) * integers;
            return lead - integers;
        };
        int lead = d.point;
        exponent = place(lead);
        fixedDigits({d.digits, d.point - exponent}, s.fractions, before, after);
        if (before.size() > integers) {
            // Rounding carried into a new place: 9.99 read 1.00E+01.
            exponent = place(lead + 1);
            fixedDigits({d.digits, d.point - exponent}, s.fractions, before, after);
        }
    } else {
        fixedDigits(decimalOf(size), s.fractions, before, after);
    }
    zero = before.isEmpty() && after.count(u'0') == after.size();

    // Trailing zeros of the decimals show only for '0' placeholders.
    int lastDecimal = s.fractions - 1;
    while (lastDecimal >= 0 && after[lastDecimal] == u'0' && s.fractionPlaces[lastDecimal] != u'0')
        --lastDecimal;
    // The integer digits shown, for the thousands separators to count.
    const qsizetype length = before.size();
    int remaining = int(qMax<qsizetype>(0, length - s.integers));
    for (int k = 0; k < s.integers; ++k)
        if (s.integers - 1 - k < length || s.integerPlaces[k] == u'0') ++remaining;

    QString out;
    out.reserve(32);
    const auto digit = [&](QChar c) {
        out += c;
        if (s.grouped && --remaining > 0 && remaining % 3 == 0) out += u',';
    };
    int integer = 0;
    int fraction = 0;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
            case Token::Literal:
                out += t.text;
                break;
            case Token::Integer: {
                const int fromRight = s.integers - 1 - integer++;
                if (fromRight == s.integers - 1)
                    for (qsizetype k = 0; k + s.integers < length; ++k) digit(before[k]);
                if (fromRight < length)
                    digit(before[length - 1 - fromRight]);
                else if (t.placeholder == u'0')
                    digit(u'0');
                else if (t.placeholder == u'?')
                    out += u' ';
                break;
            }
            case Token::Point:
                if (s.integers == 0) out += before;
                out += u'.';
                break;
            case Token::Fraction: {
                const int k = fraction++;
                if (k <= lastDecimal)
                    out += after[k];
                else if (t.placeholder == u'?')
                    out += u' ';
                break;
            }
            case Token::Exponent:
                out += u'E';
                if (exponent < 0)
                    out += u'-';
                else if (t.placeholder == u'+')
                    out += u'+';
                out += QString::number(std::abs(exponent)).rightJustified(s.exponentZeros, u'0');
                break;
            case Token::ExponentDigit:
            case Token::Numerator:  // a fraction's, shown by fractionText
            case Token::Slash:
            case Token::Denominator:
                break;
            case Token::General:
                out += FormatSpreadsheetNumber(size);
                if (size != 0) zero = false;
                break;
        }
    }
    return out;
}

// The section a value shows through.
const Section* sectionFor(const NumberFormatSections& f, double value) {
    for (const Section& s : f.sections)
        if (s.condition.holds(value)) return &s;
    return nullptr;
}

QString dateText(double value, Shown shown, bool date1904) {
    if (shown == Shown::Elapsed) return elapsedText(value);
    // A date alone is the day the serial falls in: a second short of
    // midnight is still that day.
    if (shown == Shown::Date) {
        if (!(std::fabs(value) < kLastSerialDay)) return FormatSpreadsheetNumber(value);
        const QDate day = serialDay(qint64(std::floor(value)), date1904);
        return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd"))
                             : FormatSpreadsheetNumber(value);
    }
    QDate day;
    int seconds = 0;
    if (!serialDate(value, date1904, day, seconds)) return FormatSpreadsheetNumber(value);
    if (shown == Shown::Time) return timeText(seconds);
    return day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + timeText(seconds);
}

}  // namespace

// The built-in formats by index, as a Chinese (PRC) spreadsheet has them;
// the ones not named here show as General.
NumberFormat BuiltInNumberFormat(int index) {
    // Read once; a workbook names them in every XF record.
    static const QHash<int, NumberFormat> formats = [] {
        QHash<int, NumberFormat> p;
        const auto add = [&](std::initializer_list<int> indexes, const char16_t* pattern) {
            const NumberFormat format = NumberFormatOf(QString::fromUtf16(pattern));
            for (int i : indexes) p.insert(i, format);
        };
        add({1}, u"0");
        add({2}, u"0.00");
        add({3}, u"#,##0");
        add({4}, u"#,##0.00");
        add({5}, u"\"¥\"#,##0;\"¥\"-#,##0");
        add({6}, u"\"¥\"#,##0;[Red]\"¥\"-#,##0");
        add({7}, u"\"¥\"#,##0.00;\"¥\"-#,##0.00");
        add({8}, u"\"¥\"#,##0.00;[Red]\"¥\"-#,##0.00");
        add({9}, u"0%");
        add({10}, u"0.00%");
        add({11}, u"0.00E+00");
        add({12}, u"# ?/?");
        add({13}, u"# ?\?/?\?");
        add({14, 15, 16, 17, 27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 55, 56, 57, 58},
            u"yyyy-mm-dd");
        add({18, 19, 20, 21, 32, 33, 34, 35, 45, 47}, u"hh:mm:ss");
        add({22}, u"yyyy-mm-dd hh:mm:ss");
        add({37}, u"#,##0_);(#,##0)");
        add({38}, u"#,##0_);[Red](#,##0)");
        add({39}, u"#,##0.00_);(#,##0.00)");
        add({40}, u"#,##0.00_);[Red](#,##0.00)");
        add({41}, u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ");
        add({42}, u"_ \"¥\"* #,##0_ ;_ \"¥\"* -#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ ");
        add({43}, u"_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ");
        add({44}, u"_ \"¥\"* #,##0.00_ ;_ \"¥\"* -#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ ");
        add({46}, u"[h]:mm:ss");
        add({48}, u"##0.0E+0");
        return p;
    }();
    return formats.value(index);
}

NumberFormat NumberFormatOf(const QString& pattern) {
    // Spreadsheets take patterns of up to 255 characters; a longer one, which
    // only a made-up file holds, would cost its length on every cell.
    if (pattern.trimmed().isEmpty() || pattern.size() > kLongestPattern) return {};
    auto f = std::make_shared<NumberFormatSections>();
    for (qsizetype i = 0; i <= pattern.size(); ++i) {
        Section s = readSection(pattern, i);
        // A text section (the fourth, or a last one holding '@', the only
        // one too) is for text cells; a number never shows through it.
        if (f->sections.size() == 3 || (s.text && i >= pattern.size())) {
            f->hasText = true;
            f->text = std::move(s.tokens);
            break;
        }
        if (s.invalid) return {};
        f->sections.push_back(std::move(s));
    }
    std::vector<Section>& all = f->sections;
    // A text section of '@' alone shows the text as it is.
    if (f->hasText && f->text.size() == 1 && f->text[0].kind == Token::General) {
        f->hasText = false;
        f->text.clear();
    }
    const bool general =
        all.empty() || (all.size() == 1 && all[0].tokens.size() == 1 &&
                        all[0].tokens[0].kind == Token::General && !all[0].explicitCondition);
    if (general && !f->hasText) return {};
    // A section without a condition of its own takes one by its place: the
    // first the numbers from zero up (above zero when a zero section
    // follows), the second those below zero when a third follows. A second
    // section without a condition of its own and the third show the number
    // without its sign, as a first one does whose own condition takes only
    // numbers below zero.
    const size_t count = all.size();
    for (size_t k = 0; k < count; ++k) {
        Section& s = all[k];
        Condition& c = s.condition;
        if (!s.explicitCondition) {
            if (k == 0)
                c.op = count == 1 ? Op::None : count == 2 ? Op::Ge : Op::Gt;
            else if (k == 1)
                c.op = count == 2 ? Op::None : Op::Lt;
            else
                c.op = Op::None;
            c.operand = 0;
        }
        if (k == 0)
            s.showsSign =
                !(s.explicitCondition && (c.op == Op::Lt || c.op == Op::Le) && c.operand == 0);
        else
            s.showsSign = k == 1 && s.explicitCondition;
    }
    return {std::move(f)};
}

QString ShownNumber(double value, const NumberFormat& format, bool date1904) {
    if (!format.sections || !std::isfinite(value)) return FormatSpreadsheetNumber(value);
    const Section* s = sectionFor(*format.sections, value);
    if (!s) return FormatSpreadsheetNumber(value);
    if (s->shown != Shown::Number) return dateText(value, s->shown, date1904);
    bool zero = true;
    const QString text = numberText(*s, std::fabs(value), zero);
    // A number rounded to nothing shows no sign, and neither does a section
    // of text alone.
    return value < 0 && s->showsSign && s->numeric && !zero ? u'-' + text : text;
}

bool ShowsTextOtherwise(const NumberFormat& format) {
    return format.sections && format.sections->hasText;
}

QString ShownText(QStringView text, const NumberFormat& format) {
    if (!ShowsTextOtherwise(format)) return text.toString();
    QString out;
    for (const Token& t : format.sections->text) {
        if (t.kind == Token::Literal)
            out += t.text;
        else if (t.kind == Token::General)
            out += text;
    }
    return out;
}

QString FormatSpreadsheetNumber(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == 0) return QStringLiteral("0");  // also -0
    const double size = std::fabs(value);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Every digit of a whole number a double holds exactly, so that a
    // telephone number stored as a number reads back as it was typed.
    if (size < 9007199254740992.0 && size == std::floor(size))
        return sign + QString::number(size, 'f', 0);
    const Decimal d = decimalOf(size);
    const int lead = d.point - 1;  // the exponent of the first digit
    const int decimals = int(d.digits.size()) - d.point;
    // Plain down to 1E-4 whatever its length, below that while it stays
    // within 16 decimals and 1E-9; an exponent beyond either way.
    const bool plain = lead < 15 && (lead >= -4 || (lead >= -9 && decimals <= 16));
    if (plain) {
        QString before;
        QString after;
        fixedDigits(d, qMax(0, decimals), before, after);
        return sign + (before.isEmpty() ? QStringLiteral("0") : before) +
               (after.isEmpty() ? QString() : u'.' + after);
    }
    QString mantissa = d.digits.left(1);
    if (d.digits.size() > 1) mantissa += u'.' + d.digits.mid(1);
    return sign + mantissa + u'E' + (lead < 0 ? u'-' : u'+') +
           QString::number(std::abs(lead)).rightJustified(2, u'0');
}

}  // namespace platform
