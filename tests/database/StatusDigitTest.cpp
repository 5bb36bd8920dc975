/*
 * Tests the status digit helpers: a digit's value, its changed bit (value 2), marking a digit
 * changed, turning changed into sent, and converting stored status text to a digit. In the table,
 * even hex digits keep their value in either letter case. Odd digits, F, non-hex characters and
 * blank all read as 1; they become '3' when marked changed and stay '1' when sent.
 */
#include <gtest/gtest.h>

#include "database/StatusDigit.h"

struct DigitCase {
    char digit;
    int value;
    char withChanged;
    char changedToSent;
};
void PrintTo(const DigitCase& c, std::ostream* os) {
    *os << "digit " << c.digit;
}

class StatusDigit : public ::testing::TestWithParam<DigitCase> {};

TEST_P(StatusDigit, ValueAndTransitions) {
    const DigitCase c = GetParam();
    EXPECT_EQ(StatusDigitValue(QChar(c.digit)), c.value);
    EXPECT_EQ(StatusIsChanged(QChar(c.digit)), (c.value & 2) != 0);
    EXPECT_EQ(StatusWithChanged(QChar(c.digit)), QChar(c.withChanged));
    // Sent clears the changed bit and sets 4: '2' becomes '4' and 'E' becomes 'C', while '0' and
    // '8' stay as they are.
    EXPECT_EQ(StatusChangedToSent(QChar(c.digit)), QChar(c.changedToSent));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusDigit,
    ::testing::Values(
        DigitCase{'0', 0, '2', '0'}, DigitCase{'2', 2, '2', '4'}, DigitCase{'4', 4, '6', '4'},
        DigitCase{'6', 6, '6', '4'}, DigitCase{'8', 8, 'A', '8'}, DigitCase{'A', 10, 'A', 'C'},
        DigitCase{'a', 10, 'A', 'C'}, DigitCase{'C', 12, 'E', 'C'}, DigitCase{'c', 12, 'E', 'C'},
        DigitCase{'E', 14, 'E', 'C'}, DigitCase{'e', 14, 'E', 'C'}, DigitCase{'1', 1, '3', '1'},
        DigitCase{'3', 1, '3', '1'}, DigitCase{'F', 1, '3', '1'}, DigitCase{'f', 1, '3', '1'},
        DigitCase{'x', 1, '3', '1'}, DigitCase{' ', 1, '3', '1'}),
    [](const auto& info) { return "digit_" + std::to_string(int(info.param.digit)); });

TEST(StatusDigit, UnknownRowNeverCountsAsChanged) {
    const QChar once = StatusWithChanged(QChar('7'));
    // '7' reads as 1 and is marked changed as '3', whose value 1 carries no changed bit.
    EXPECT_EQ(once, QChar('3'));
    EXPECT_FALSE(StatusIsChanged(once));
}

TEST(StatusToHex, StoredStatusBecomesDigit) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"}, {"12", "c"}, {"10", "a"}, {"16", "1"},  {"100", "6"}, {"1234", "7"},
        {"", "0"},  {"-1", "f"}, {" 8", "8"}, {"abc", "0"}, {"8x", "8"}};
    // Stored 12 gives 'c'; empty or non-numeric text gives '0', '8x' uses its leading 8, and -1
    // gives 'f'.
    for (auto [stored, digit] : cases) EXPECT_EQ(StatusToHex(stored), digit) << stored;
    EXPECT_EQ(StatusToHex(nullptr), "1");
    EXPECT_EQ(StatusToHex(QString(), true), "1");
}

TEST(StatusToHex, StoredTwelveEditedAndSaved) {
    QChar digit = StatusToHex("12")[0];
    digit = StatusWithChanged(digit);
    EXPECT_EQ(digit, QChar('E'));
    EXPECT_EQ(StatusChangedToSent(digit), QChar('C'));
    // Stored 12 becomes 'c', then 'E' when edited and 'C' when saved; the text stored for 'E' is
    // "0".
    EXPECT_EQ(StoredStatusText("E"), "0");
}
