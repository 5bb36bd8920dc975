#pragma once
// A number as a spreadsheet shows it under its number format: the format's
// pattern read once, then any number of values shown through it. Separators
// and the currency of the built-in currency formats follow the Chinese
// (PRC) convention: "," between thousands, "." before decimals, "¥".
#include <QString>
#include <QStringView>
#include <memory>

namespace platform {

struct NumberFormatSections;

// A format read from its pattern; the default one is General. Cheap to copy.
struct NumberFormat {
    std::shared_ptr<const NumberFormatSections> sections;  // null: General
};

// The built-in format of that index, for a workbook that has no FORMAT
// record for it.
NumberFormat BuiltInNumberFormat(int index);
// The format a pattern such as "0.00", "[=1]\"男\";General" or "yyyy-mm-dd"
// describes: up to four sections (positive, negative, zero, text) or
// sections chosen by their conditions.
NumberFormat NumberFormatOf(const QString& pattern);
// The value as the format shows it; date1904 for a workbook that counts its
// days from 1904. Dates read "YYYY-MM-DD", times "HH:MM:SS", both
// "YYYY-MM-DD HH:MM:SS", elapsed time as hours that run past 24.
QString ShownNumber(double value, const NumberFormat& format, bool date1904);

// True when the format shows a text cell otherwise than as its text: it has a
// text section (the fourth, or the only one when it holds "@") that adds
// literals around "@" or leaves the text out.
bool ShowsTextOtherwise(const NumberFormat& format);
// A text cell as the format shows it: through its text section, "@" standing
// for the text (@"先生" shows 张 as 张先生); an empty text section shows
// nothing. A format without one shows the text as it is.
QString ShownText(QStringView text, const NumberFormat& format);

// A number the way a spreadsheet's general format shows it: at most 15
// significant digits, plain where that stays short, an exponent beyond
// (1E+16, 1E-10); a whole number below 2^53 with all its digits.
QString FormatSpreadsheetNumber(double value);

}  // namespace platform
