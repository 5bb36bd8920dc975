/*
 * Maps the text of a stored status column to one hex character. It reads such a character back as
 * a value made of bits 2, 4 and 8, and sets or moves the changed bit; every stored status is
 * written as "0".
 */
#include "database/StatusDigit.h"

#include <cstdint>

#include "platform/AnsiText.h"

namespace {

// Reads the decimal integer the text begins with, as the C library's atoi.
int32_t leadingInteger(const QString& text) {
    // Skips spaces and tabs, takes one sign, then reads digits up to the first non-digit, e.g. "
    // -12x" gives -12 and "x" gives 0. Reading stops once the value reaches 1000000000.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000000)
        value = value * 10 + (text[i++].unicode() - '0');
    return static_cast<int32_t>(negative ? -value : value);
}

// The low four bits as an upper-case hex digit: 12 gives 'C', 18 gives '2'.
QChar hexDigit(int value) { return QChar(QString::number(value & 0xF, 16).toUpper()[0]); }

}  // namespace

QString StatusToHex(const QString& stored, bool isNull) {
    if (isNull) return QStringLiteral("1");
    // Only the first three characters are read, and the first hex digit of the value is taken.
    // "12" gives "c", which StatusDigitValue upper-cases and reads back as 12.
    const uint32_t value = static_cast<uint32_t>(leadingInteger(stored.left(3)));
    return QString::number(value, 16).left(1);
}

QString StatusToHex(const char* stored) {
    if (!stored) return QStringLiteral("1");
    return StatusToHex(platform::fromAnsi(stored));
}

// The argument is ignored.
QString StoredStatusText(const QString&) { return QStringLiteral("0"); }

int StatusDigitValue(QChar digit) {
    // Case does not matter: 'a' and 'A' both give 10. Odd digits and any other character give 1.
    switch (digit.toUpper().unicode()) {
        case '0': return 0;
        case '2': return 2;
        case '4': return 4;
        case '6': return 6;
        case '8': return 8;
        case 'A': return 10;
        case 'C': return 12;
        case 'E': return 14;
        default: return 1;
    }
}

// '6' and 'A' are changed; '4' and anything reading as 1 are not.
bool StatusIsChanged(QChar digit) { return (StatusDigitValue(digit) & 2) != 0; }

// E.g. '8' gives 'A'.
QChar StatusWithChanged(QChar digit) { return hexDigit(StatusDigitValue(digit) | 2); }

QChar StatusChangedToSent(QChar digit) {
    int value = StatusDigitValue(digit);
    // Clears 2 and sets 4: '2' gives '4' and 'E' gives 'C'. A digit without bit 2 comes back as
    // itself, upper-cased.
    if (value & 2) value = (value & ~2) | 4;
    return hexDigit(value);
}
