#pragma once
// A number as a spreadsheet shows it under its number format: the format's
// pattern read once, then any number of values shown through it.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

// How a number format shows a number. A format of texts only (as for
// booleans, "TRUE";"TRUE";"FALSE") shows the text of the number's sign.
enum class Shown : uint8_t { General, Date, DateTime, Time, Elapsed, Zeros, Texts };
struct NumberFormat {
    Shown shown = Shown::General;
    int zeros = 0;
    QStringList texts;  // positive, negative, zero
};

// The built-in format of that index, for a workbook that has no FORMAT
// record for it.
NumberFormat BuiltInNumberFormat(int index);
// The format a pattern such as "0.00" or "yyyy-mm-dd" describes.
NumberFormat NumberFormatOf(const QString& pattern);
// The value as the format shows it; date1904 for a workbook that counts its
// days from 1904.
QString ShownNumber(double value, const NumberFormat& format, bool date1904);

// A number the way a spreadsheet's general format shows it: plain digits
// (at most 15 significant ones) from 1E-15 to 1E+15, an exponent beyond.
QString FormatSpreadsheetNumber(double value);

}  // namespace platform
