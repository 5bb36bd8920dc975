// The number-format formatter: a pattern and a value give the text a
// spreadsheet shows. The expected texts are what LibreOffice Calc shows for
// the same cells.
#include <gtest/gtest.h>

#include "platform/NumberFormat.h"

using platform::FormatSpreadsheetNumber;
using platform::NumberFormatOf;
using platform::ShownNumber;

namespace {

// One row of the pattern table. The generator lambda at the end of the instantiation turns name
// into the test's own name, so each name must be unique and hold only letters, digits and
// underscores. Pattern and shown are UTF-8 and are decoded before use, so the Chinese literals
// compare as characters.
struct FormatCase {
    const char* name;
    // Spreadsheet format syntax: sections split by ';', optional [condition], [colour] or [$...]
    // tags, and literals in double quotes or after a backslash.
    const char* pattern;
    double value;
    // Compared exactly, so trailing spaces left by '?' and '_' count: '0_)' with 5 gives '5 '.
    const char* shown;
};
// gtest finds this overload by argument-dependent lookup and prints only the name when a case
// fails, instead of the struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state; each instance receives one FormatCase from the Patterns list below.
class NumberFormatShown : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormatShown, AsTheSheetShowsIt) {
    // A copy of the row: three pointers to string literals and a double, so nothing in it dangles.
    const FormatCase c = GetParam();
    // False selects the 1900 date system; the 1904 test further down passes true. The text after
    // << is added to the message only on a mismatch, naming the pattern and the value.
    EXPECT_EQ(ShownNumber(c.value, NumberFormatOf(QString::fromUtf8(c.pattern)), false),
              QString::fromUtf8(c.shown))
        << c.pattern << " with " << c.value;
}

// Rounding is half away from zero on the shown digits: 2.675 gives 2.68 though the nearest double
// lies just below 2.675, and -2.5 gives -3. Each comma after the last placeholder divides by 1000:
// 1234567 becomes 1234.567, shown as 1,235, and two commas give 1.234567, shown as 1.2. A section
// picked by its own condition, or the else section after a first condition, shows the magnitude
// without a sign, so -5 through [<0]0;0 shows 5. In # ?/?, 0.333 lands on the nearest one-digit
// fraction, 1/3.
INSTANTIATE_TEST_SUITE_P(
    Patterns, NumberFormatShown,
    ::testing::Values(
        // Literals: quoted, escaped, and the characters taken as they are.
        FormatCase{"leading_zero_placeholders", "0##########", 1062345678, "01062345678"},
        FormatCase{"quoted_zero", "\"0\"0000000000", 1062345678, "01062345678"},
        FormatCase{"escaped_zero", "\\00000000000", 1062345678, "01062345678"},
        FormatCase{"escaped_zero_then_hash", "\\0#", 1062345678, "01062345678"},
        FormatCase{"quoted_area_code", "\"010-\"00000000", 62345678, "010-62345678"},
        FormatCase{"bare_hyphen", "000-00000000", 2162345678, "021-62345678"},
        FormatCase{"bare_hyphen_negative", "0-0", -12, "-1-2"},
        FormatCase{"space_between_digits", "0 0", 12345, "1234 5"},
        FormatCase{"parentheses_and_colon", "(0):0", 123, "(12):3"},
        FormatCase{"dollar_and_plus", "$+0", 5, "$+5"},
        FormatCase{"padding_is_a_space", "0_)", 5, "5 "},
        FormatCase{"two_paddings", "0_)_)", 5, "5  "},
        FormatCase{"fill_after_shows_nothing", "0*-", 5, "5"},
        FormatCase{"fill_before_shows_nothing", "*-0", 5, "5"},
        FormatCase{"text_then_general", "\"Tel \"General", 123, "Tel 123"},
        FormatCase{"text_alone_positive", "\"abc\"", 5, "abc"},
        FormatCase{"text_alone_negative_has_no_sign", "\"abc\"", -5, "abc"},
        // Sections and conditions.
        FormatCase{"condition_first", "[=1]\"男\";[=2]\"女\";General", 1, "男"},
        FormatCase{"condition_second", "[=1]\"男\";[=2]\"女\";General", 2, "女"},
        FormatCase{"condition_neither", "[=1]\"男\";[=2]\"女\";General", 3, "3"},
        FormatCase{"condition_neither_negative", "[=1]\"男\";[=2]\"女\";General", -3, "3"},
        FormatCase{"zero_section", "00000000000;-00000000000;\"无\"", 0, "无"},
        FormatCase{"negative_section", "00000000000;-00000000000;\"无\"", -5, "-00000000005"},
        FormatCase{"positive_section", "00000000000;-00000000000;\"无\"", 1062345678,
                   "01062345678"},
        FormatCase{"negative_in_parentheses", "0;(0)", -5, "(5)"},
        FormatCase{"empty_zero_section", "0;-0;;@", 0, ""},
        FormatCase{"first_condition_below_zero_drops_sign", "[<0]0;0", -5, "5"},
        FormatCase{"first_condition_below_zero_with_text", "[<0]\"n\"0;0", -5, "n5"},
        FormatCase{"second_condition_keeps_sign", "0;[<0]0", -5, "-5"},
        FormatCase{"else_section_drops_sign", "[>100]\"big\";0", -5, "5"},
        FormatCase{"else_section_of_big", "[>100]\"big\";0", 101, "big"},
        FormatCase{"booleans", "\"TRUE\";\"TRUE\";\"FALSE\"", 0, "FALSE"},
        // Placeholders, the point and rounding.
        FormatCase{"two_decimals_round_half_up", "0.00", 2.675, "2.68"},
        FormatCase{"whole_rounds_half_up", "0", 2.5, "3"},
        FormatCase{"whole_rounds_half_away", "0", -2.5, "-3"},
        FormatCase{"rounded_to_zero_has_no_sign", "0.00", -0.001, "0.00"},
        FormatCase{"hashes_drop_the_leading_zero", "#.##", 0.5, ".5"},
        FormatCase{"hash_alone_for_zero", "#", 0, ""},
        FormatCase{"point_without_decimals", "0.", 5, "5."},
        FormatCase{"question_marks_pad", "?.??", 1.5, "1.5 "},
        FormatCase{"only_decimals", ".00", 1.5, "1.50"},
        FormatCase{"fifteen_digits_kept", "0", 1234567890123456789.0, "1234567890123460000"},
        FormatCase{"tiny_to_three_places", "0.000", 1e-20, "0.000"},
        // Thousands, percent and exponent.
        FormatCase{"thousands", "#,##0", 1234567, "1,234,567"},
        FormatCase{"thousands_small", "#,##0", 5, "5"},
        FormatCase{"thousands_padded", "0,000", 5, "0,005"},
        FormatCase{"thousands_negative", "#,##0.00", -1234.5, "-1,234.50"},
        FormatCase{"scaled_by_thousand", "#,##0,", 1234567, "1,235"},
        FormatCase{"scaled_by_million", "0.0,,", 1234567, "1.2"},
        FormatCase{"percent", "0.0%", 0.125, "12.5%"},
        FormatCase{"exponent", "0.00E+00", 12345, "1.23E+04"},
        FormatCase{"exponent_of_zero", "0.00E+00", 0, "0.00E+00"},
        FormatCase{"exponent_below_one", "0.00E-00", 0.00012, "1.20E-04"},
        FormatCase{"exponent_carry", "0.00E+00", 9.999, "1.00E+01"},
        FormatCase{"engineering", "##0.0E+0", 12345, "12.3E+3"},
        // Fractions.
        FormatCase{"fraction_with_whole", "# ?/?", 1.5, "1 1/2"},
        FormatCase{"fraction_alone", "# ?/?", 0.5, " 1/2"},
        FormatCase{"fraction_of_nothing", "# ?/?", 2, "2    "},
        FormatCase{"fraction_rounds_up_to_whole", "# ?/?", 2.99, "3    "},
        FormatCase{"fraction_of_zero", "# ?/?", 0, "0    "},
        FormatCase{"fraction_nearest", "# ?/?", 0.333, " 1/3"},
        FormatCase{"fraction_negative", "# ?/?", -1.25, "-1 1/4"},
        FormatCase{"fraction_improper", "?/?", 1.5, "3/2"},
        FormatCase{"fraction_two_digits", "# ?\?/?\?", 3.14159, "3 14/99"},
        FormatCase{"fraction_in_eighths", "# ?/8", 0.3, " 2/8"},
        FormatCase{"fraction_in_hundredths", "0/100", 0.25, "25/100"},
        FormatCase{"fraction_zero_whole", "0 ?/?", 0.25, "0 1/4"},
        FormatCase{"fraction_exact", "# ?/?", 0.75, " 3/4"},
        FormatCase{"fraction_too_small", "?/?", 0.001, "0/1"},
        FormatCase{"fraction_three_digits", "# ?\?\?/?\?\?", 0.333333, "   1/3  "},
        FormatCase{"fraction_semiconvergent", "# ?\?/?\?", 0.7071, " 70/99"},
        // Colours and locales show nothing; a currency tag shows its symbol.
        FormatCase{"colour", "[Red]0.0", 3, "3.0"}, FormatCase{"locale", "[$-804]0", 5, "5"},
        FormatCase{"currency_tag", "[$¥-804]#,##0.00", 1234.5, "¥1,234.50"},
        FormatCase{"text_placeholder", "@", 12.5, "12.5"},
        FormatCase{"general_word", "General", 1.5e-10, "1.5E-10"},
        FormatCase{"empty_pattern_is_general", "", 0.5, "0.5"},
        // Dates and times.
        FormatCase{"date_of_the_serial", "yyyy-mm-dd", 45306.99999999, "2024-01-15"},
        FormatCase{"date_and_time_rounds_to_the_second", "yyyy-mm-dd hh:mm:ss", 45306.99999999,
                   "2024-01-16 00:00:00"},
        FormatCase{"chinese_date", "yyyy\"年\"m\"月\"d\"日\"", 45000, "2023-03-15"},
        FormatCase{"time_with_am_pm", "h:mm AM/PM", 0.75, "18:00:00"},
        FormatCase{"month_and_year", "mmm yy", 45000, "2023-03-15"},
        FormatCase{"month_code_beside_digits_is_no_format", "0 m", 5.5, "5.5"},
        FormatCase{"month_code_in_a_word_is_no_format", "0.00 km", 5, "5"},
        FormatCase{"other_letter_beside_digits", "#,##0 x", 1234, "1,234 x"},
        FormatCase{"quoted_letters_beside_digits", "0 \"km\"", 5, "5 km"},
        FormatCase{"elapsed", "[h]:mm:ss", 1.5, "36:00:00"},
        // Day names read as the date, with the time when the format has one.
        FormatCase{"day_name", "aaaa", 45306, "2024-01-15"},
        FormatCase{"short_day_name", "aaa", 45306, "2024-01-15"},
        FormatCase{"day_name_upper_case", "AAAA", 45306, "2024-01-15"},
        FormatCase{"day_name_with_locale", "[$-804]aaaa", 45306, "2024-01-15"},
        FormatCase{"day_name_upper_with_locale", "[$-804]AAAA", 45306, "2024-01-15"},
        FormatCase{"day_name_and_time", "aaaa hh:mm", 45306.5, "2024-01-15 12:00:00"},
        // A format of one section holding '@' is for text: a number shows as
        // General.
        FormatCase{"text_section_alone_number", "\"Tel: \"@", 62345678, "62345678"},
        FormatCase{"text_after_text_section_alone", "@\"先生\"", 5.5, "5.5"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text cell through its format: the text section (the fourth, or the only
// one when it holds '@') shows the literals around '@'; an empty one hides
// the text; a format without one leaves the text as it is.
TEST(NumberFormatText, ShowsTheTextThroughTheTextSection) {
    // With four sections the fourth governs text. ';;;' and '0;-0;0;' have an empty fourth
    // section, which hides the text, while '0;-0;0' has only three and leaves the text as it is.
    // '0;@"!"' is two sections whose second holds '@', and that section still applies to the text.
    const struct {
        const char* pattern;
        const char* text;
        const char* shown;
    } cases[] = {{"@\"先生\"", "张", "张先生"},
                 {"\"Tel: \"@", "62345678", "Tel: 62345678"},
                 {"[$-804]\"（\"@\"）\"", "研发部", "（研发部）"},
                 {"0;-0;0;\"编号\"@", "A1", "编号A1"},
                 {"0;-0;0;\"无\"", "A1", "无"},
                 {"0;@\"!\"", "A1", "A1!"},
                 {";;;", "张", ""},
                 {"0;-0;0;", "张", ""},
                 {"@", "张", "张"},
                 {"0.00", "张", "张"},
                 {"0;-0;0", "张", "张"},
                 {"yyyy-mm-dd", "张", "张"},
                 {"", "张", "张"}};
    // Each pattern is parsed once and its text checked; EXPECT lets the loop go on after a
    // mismatch, and the message names the pattern and the text.
    for (const auto& c : cases) {
        const auto format = NumberFormatOf(QString::fromUtf8(c.pattern));
        // ShownText takes no date-system flag, since no number is formatted.
        EXPECT_EQ(platform::ShownText(QString::fromUtf8(c.text), format),
                  QString::fromUtf8(c.shown))
            << c.pattern << " with " << c.text;
    }
}

// A pattern longer than a spreadsheet takes shows as General.
TEST(NumberFormatPatterns, PastTheLongestShowAsGeneral) {
    // 255 characters: a '0' then 254 spaces. That length is still taken as the pattern, so 2.5
    // rounds to 3 and the spaces follow it as literal text.
    const QString longest = QStringLiteral("0") + QString(254, u' ');
    EXPECT_EQ(ShownNumber(2.5, NumberFormatOf(longest), false),
              QStringLiteral("3") + QString(254, u' '));
    // One more space makes 256 characters; the whole pattern is then dropped for General, which
    // shows 2.5 as it is, without rounding or the spaces.
    EXPECT_EQ(ShownNumber(2.5, NumberFormatOf(longest + u' '), false), "2.5");
}

// The built-in formats a workbook names by index alone.
TEST(NumberFormatBuiltIn, ShowsLikeItsPattern) {
    // Indices as a workbook gives them; only those listed are checked. The values show how they
    // differ: 9 shows 0.125 as 13%, rounded to a whole percent, while 10 keeps two decimals,
    // 12.50%, and 5 puts the currency sign before the minus, ¥-1,234.
    const struct {
        int index;
        double value;
        const char* shown;
    } cases[] = {{0, 0.5, "0.5"},
                 {1, 2.5, "3"},
                 {2, 3.14159, "3.14"},
                 {3, 1234567, "1,234,567"},
                 {4, -1234.5, "-1,234.50"},
                 {5, -1234, "¥-1,234"},
                 {7, 1234.5, "¥1,234.50"},
                 {9, 0.125, "13%"},
                 {10, 0.125, "12.50%"},
                 {11, 12345, "1.23E+04"},
                 {12, 1.5, "1 1/2"},
                 {13, 3.14159, "3 14/99"},
                 {14, 45000, "2023-03-15"},
                 {20, 0.75, "18:00:00"},
                 {22, 45000.5, "2023-03-15 12:00:00"},
                 {46, 2.25, "54:00:00"},
                 {48, 12345, "12.3E+3"},
                 {49, 12.5, "12.5"}};
    // BuiltInNumberFormat turns the index into a format; the 1900 date system is used, as in the
    // pattern table.
    for (const auto& c : cases)
        EXPECT_EQ(ShownNumber(c.value, platform::BuiltInNumberFormat(c.index), false),
                  QString::fromUtf8(c.shown))
            << "format " << c.index << " with " << c.value;
}

// The 1904 date system counts from another day.
TEST(NumberFormatDates, The1904SystemShowsTheSerialsOwnDayToo) {
    // Upper-case YYYY-MM-DD is read as the lower-case date codes are.
    const auto format = NumberFormatOf(QStringLiteral("YYYY-MM-DD"));
    // True selects the 1904 system, whose day zero is later, so 45306 falls on 2028-01-16. With a
    // date-only format the fraction .99999999 does not carry into the next day: the whole serial
    // 45306 on the next line gives the same day.
    EXPECT_EQ(ShownNumber(45306.99999999, format, true), "2028-01-16");
    EXPECT_EQ(ShownNumber(45306, format, true), "2028-01-16");
    // The same serial in the 1900 system gives 2024-01-15, the day of its whole part, as in
    // date_of_the_serial; only a format with seconds rounds it up to midnight of the 16th.
    EXPECT_EQ(ShownNumber(45306.99999999, format, false), "2024-01-15");
}

// General shows at most 15 significant digits, plain while that stays short.
TEST(NumberFormatGeneral, ShowsSmallAndLargeNumbersAsTheSheetDoes) {
    // Worked rows: 0.1 + 0.2 is 0.30000000000000004 as a double, and 15 significant digits leave
    // 0.3; 1/3 keeps fifteen 3s. 6.66666666666e-05 has 12 significant digits and stays plain,
    // while 6.666666666666e-05 with 13 switches to the exponent form. 1234567890123456 shows all
    // 16 digits, but 9007199254740992 and 1234567890123456.8 go to exponent form with 15. 1e-09
    // stays plain and 1e-10 does not.
    const struct {
        double value;
        const char* shown;
    } cases[] = {{1e-05, "0.00001"},
                 {1.5e-09, "0.0000000015"},
                 {1.23456e-07, "0.000000123456"},
                 {1e-10, "1E-10"},
                 {-1.5e-10, "-1.5E-10"},
                 {9.9e-10, "9.9E-10"},
                 {1e-09, "0.000000001"},
                 {1.2345678e-09, "0.0000000012345678"},
                 {1.23456789e-09, "1.23456789E-09"},
                 {0.0001234567891234, "0.0001234567891234"},
                 {0.0001234567891234567, "0.000123456789123457"},
                 {6.66666666666e-05, "0.0000666666666666"},
                 {6.666666666666e-05, "6.666666666666E-05"},
                 {6.666666666666667e-05, "6.66666666666667E-05"},
                 {1.0 / 3, "0.333333333333333"},
                 {-2.0 / 3, "-0.666666666666667"},
                 {0.1 + 0.2, "0.3"},
                 {12345.678901234567, "12345.6789012346"},
                 {123456789012345.67, "123456789012346"},
                 {1234567890123456, "1234567890123456"},
                 {-1234567890123456, "-1234567890123456"},
                 {8999999999999999, "8999999999999999"},
                 {9007199254740992, "9.00719925474099E+15"},
                 {1234567890123456.8, "1.23456789012346E+15"},
                 {1e16, "1E+16"},
                 {1e300, "1E+300"},
                 {1.5e-300, "1.5E-300"},
                 {0, "0"}};
    // FormatSpreadsheetNumber takes the value alone and shows it as General; the streamed value
    // names a failing row.
    for (const auto& c : cases)
        EXPECT_EQ(FormatSpreadsheetNumber(c.value), QString::fromUtf8(c.shown)) << c.value;
}

}  // namespace
