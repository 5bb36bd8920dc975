/*
 * Tests the user password helpers through their results alone: empty passwords, salted argon2id
 * hashes, the old key-bound scramble, and wiping. A hashed password verifies whatever key is
 * passed. The old scrambled form verifies only with the key it was made with, and it compares the
 * whole typed password, not just the part before a zero byte. The table test pins the scramble
 * byte by byte, and the last test checks that wiping reaches every implicitly shared copy but
 * never writes to read-only literal data.
 */
#include <gtest/gtest.h>

#include "platform/AnsiText.h"
#include "shell/UserPassword.h"

using shell::HashPassword;
using shell::IsHashedPassword;
using shell::OldScramble;
using shell::PasswordMatches;
using shell::WipePassword;

namespace {

// Key for the old scramble; one test passes a different key to show that the old form is bound to
// this one.
const QByteArray kKey = "C:\\Prog\\tc.exe";

TEST(UserPassword, EmptyPasswordIsStoredEmptyAndMatchesOnlyEmpty) {
    EXPECT_TRUE(HashPassword("").isEmpty());
    EXPECT_TRUE(PasswordMatches("", "", kKey));
    EXPECT_FALSE(PasswordMatches("x", "", kKey));
}

TEST(UserPassword, HashedFormHasPrefixFreshSaltAndVerifies) {
    const QString first = HashPassword(QStringLiteral("密码12"));
    const QString second = HashPassword(QStringLiteral("密码12"));
    EXPECT_TRUE(first.startsWith("$argon2id$")) << first.toStdString();
    EXPECT_TRUE(IsHashedPassword(first));
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.contains(QStringLiteral("密码12")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("密码12"), first, kKey));
    // An empty key still verifies here, because only the old form depends on the key.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("密码12"), second, {}));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("密码1"), first, kKey));
    EXPECT_FALSE(PasswordMatches("", first, kKey));
}

struct ScrambleCase {
    const char* label;
    QByteArray password;
    QByteArray key;
    QByteArray expected;
};
void PrintTo(const ScrambleCase& c, std::ostream* os) {
    *os << c.label;
}

class OldScrambleTable : public ::testing::TestWithParam<ScrambleCase> {};

TEST_P(OldScrambleTable, XorWithComplementOfTheKey) {
    EXPECT_EQ(OldScramble(GetParam().password, GetParam().key), GetParam().expected);
}

// HighBytes traced: 0xC3 ^ ~0x80 = 0xC3 ^ 0x7F = 0xBC, and 0xDC ^ ~0x01 = 0xDC ^ 0xFE = 0x22.
INSTANTIATE_TEST_SUITE_P(Cases, OldScrambleTable,
                         ::testing::Values(
                             // 'a' ^ ~'C' = 0x61 ^ 0xBC, 'b' ^ ~':' = 0x62 ^ 0xC5
                             ScrambleCase{"TwoBytes", "ab", "C:", "\xDD\xA7"},
                             ScrambleCase{"ShorterThanKey", "a", "C:\\", "\xDD"},
                             // 0xBE ^ ~'A' is zero: the scramble ends before it.
                             ScrambleCase{"StopsAtZero", "a\xBEz", "CAx", "\xDD"},
                             ScrambleCase{"HighBytes", "\xC3\xDC", "\x80\x01", "\xBC\x22"},
                             ScrambleCase{"LongerThanKeyIsUndefined", "abc", "C:", ""},
                             ScrambleCase{"Empty", "", "C:", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(UserPassword, OldFormVerifiesOnlyFromTheSameProgramPath) {
    const QByteArray typed = "\xC3\xDC\xC2\xEB";  // "密码" in GBK
    const QString stored = QString::fromLatin1(OldScramble(typed, kKey));
    // The scramble gives one byte per input byte, so there are four; a zero byte would have cut it
    // short.
    ASSERT_EQ(stored.size(), 4);
    EXPECT_FALSE(IsHashedPassword(stored));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("密码"), stored, kKey));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("密"), stored, kKey));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("密码码"), stored, kKey));
    EXPECT_FALSE(PasswordMatches("", stored, kKey));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("密码"), stored, "D:\\Other\\tc.exe"));
}

// ':' is the second key byte; a password byte equal to its complement makes
// the scramble's zero byte, where the old form ended.
TEST(UserPassword, AZeroByteInTheOldFormEndsNoComparison) {
    const QByteArray stop(1, char(~kKey[1]));
    const QString stored = QString::fromLatin1(OldScramble("a", kKey));
    // The scramble stops at the zero byte, so the longer password scrambles to exactly what "a"
    // does.
    ASSERT_EQ(OldScramble("a" + stop + "z", kKey), stored.toLatin1());
    EXPECT_TRUE(PasswordMatches("a", stored, kKey));
    // A match still needs the whole typed text, so longer passwords that share the stored bytes
    // are refused.
    EXPECT_FALSE(PasswordMatches(platform::fromAnsi("a" + stop + "z"), stored, kKey));
    EXPECT_FALSE(PasswordMatches(platform::fromAnsi("a" + stop + "y"), stored, kKey));
}

TEST(UserPassword, WipingOverwritesTheBufferEveryCopyShares) {
    QString typed = QString::fromUtf8("密码12");
    const QString fieldCopy = typed;
    WipePassword(typed);
    EXPECT_TRUE(typed.isEmpty());
    // The copy shares the buffer, so it now holds the four QChars of the typed text as zeros,
    // while the wiped variable itself is empty.
    EXPECT_EQ(fieldCopy, QString(4, QChar(0)));

    // Appending gives a seven-byte buffer, which the copy on the next line shares.
    QByteArray bytes = QByteArray("secret").append('!');
    const QByteArray bytesCopy = bytes;
    WipePassword(bytes);
    EXPECT_EQ(bytesCopy, QByteArray(7, '\0'));

    // Read-only text is left alone rather than written to.
    QString literal = QStringLiteral("literal");
    WipePassword(literal);
    EXPECT_EQ(QStringLiteral("literal"), "literal");
}

}  // namespace
