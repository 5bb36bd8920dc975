/*
 * Tests the conversion of text into pinyin initials and of user names into database file names,
 * along with the generated tables behind those conversions. UTF-8 test text goes through
 * platform::toAnsi into GBK bytes, and initials() hands those bytes to PinyinInitials in a
 * zero-filled buffer. PinyinInitialsOfName and MakeUserDbFileName take a QString directly. The
 * lookup tests compare three sources for the same character: the family-name code table, the
 * lower-case GB2312 lists and the upper-case GBK lists. The table tests walk the raw list data
 * through listsOf. Parameterized suites name each case through caseName or surnameCaseName, so a
 * failure shows which input broke.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/Pinyin.h"
#include "database/PinyinTables.h"
#include "platform/AnsiText.h"

namespace {

// The 64-byte buffer starts zeroed, so PinyinInitials always finds a terminating zero after the
// copied bytes. Callers must pass fewer than 64 bytes.
std::string initials(const QByteArray& ansi) {
    char buffer[64] = {};
    std::memcpy(buffer, ansi.constData(), size_t(ansi.size()));
    return PinyinInitials(buffer);
}

// Returns the ANSI bytes as a std::string, so c_str() gives the zero-terminated two-byte code that
// the lookup functions take.
std::string gbk(const char* utf8) {
    return platform::toAnsi(QString::fromUtf8(utf8)).toStdString();
}

// Every list of a generated table as (reading, codes).
QList<QPair<QByteArray, QSet<QByteArray>>> listsOf(const char* lists, int count) {
    QList<QPair<QByteArray, QSet<QByteArray>>> result;
    // Each list in the table is a zero-terminated reading followed by two-byte codes, and one more
    // zero byte ends the codes. pos walks that layout without any separate index.
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        // The QByteArray constructor stops at the reading's zero byte. The extra 1 below steps
        // past that zero to reach the first code. For example, a reading of two letters at pos 0
        // moves pos to 3.
        QByteArray reading(lists + pos);
        pos += reading.size() + 1;
        QSet<QByteArray> codes;
        // Codes are read in pairs until a zero byte appears where a code would start. A code whose
        // first byte is zero would therefore end the list early.
        for (; lists[pos] != 0; pos += 2) codes.insert(QByteArray(lists + pos, 2));
        // Skips the zero that closes the codes, so pos lands on the next reading.
        ++pos;
        result.append({reading, codes});
    }
    return result;
}

// The meaning of expected depends on the suite. It is the wanted output for most suites, but
// NameInitials reads it with atoi as a repeat count.
struct TextCase {
    const char* name;
    const char* text;  // UTF-8
    const char* expected;
};
// Lets gtest print the case name in failure messages instead of the raw text bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

}  // namespace

class PinyinInitialsOf : public ::testing::TestWithParam<TextCase> {};

// The text is converted to GBK first because PinyinInitials reads code-page bytes, not UTF-16.
TEST_P(PinyinInitialsOf, Text) {
    const TextCase c = GetParam();
    EXPECT_EQ(initials(platform::toAnsi(QString::fromUtf8(c.text))), c.expected);
}

// From the expected strings: an ASCII run gives only its first character upper-cased, digits
// included. A blank separates runs and gives nothing itself. A two-byte symbol without a reading
// gives a blank. GBK characters outside GB2312 still give their initial.
INSTANTIATE_TEST_SUITE_P(
    Examples, PinyinInitialsOf,
    ::testing::Values(TextCase{"ZhangSan", "张三", "ZS"}, TextCase{"WangXiaoMing", "王小明", "WXM"},
                      TextCase{"ChangJiangAsName", "长江", "ZJ"},
                      TextCase{"NameWithDigits", "李明2018", "LM2"},
                      TextCase{"AsciiWords", "Tom Lee", "TL"},
                      TextCase{"ChineseThenAscii", "中国 abc", "ZGA"}, TextCase{"Empty", "", ""},
                      TextCase{"TrailingBlank", "AB ", "A"}, TextCase{"BlanksOnly", "   ", ""},
                      TextCase{"FullWidthSymbol", "（张", " Z"},
                      TextCase{"OutsideGb2312", "鐵", "T"}, TextCase{"GbkLeadBelowA0", "張", "Z"},
                      TextCase{"AsciiWordThenChinese", "abc张三", "AZS"},
                      TextCase{"AsciiWordThenGbkCharacter", "ab丂", "AK"},
                      TextCase{"LowerCaseAscii", "x-ray 1st", "X1"}),
    caseName);

// A trailing lead byte is followed only by the buffer's zero. It yields one blank, and nothing
// after it is read.
TEST(PinyinInitials, LeadByteWithoutTrailGivesBlankAndEnds) {
    EXPECT_EQ(initials(QByteArray("A\xD5")), "A ");
    EXPECT_EQ(initials(QByteArray("\xD5")), " ");
}

TEST(PinyinInitials, ReadsNoMoreThan47Bytes) {
    // 30 words of one letter and a blank: only the first 47 bytes count.
    QByteArray text;
    // Each word is two bytes. Words start at even offsets 0 to 46, so the first 47 bytes hold 24
    // initial letters, which is why the size is 24.
    for (int i = 0; i < 30; ++i) text += char('a' + i % 26) + QByteArray(" ");
    char buffer[80] = {};
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    const std::string result = PinyinInitials(buffer);
    EXPECT_EQ(result.size(), 24u);
    EXPECT_EQ(result.substr(0, 3), "ABC");
}

TEST(PinyinInitials, OfNameCutsAtFortySevenBytes) {
    // 24 Chinese characters are 48 bytes: the last one is cut in half.
    QString name;
    // Each character is two GBK bytes. Bytes 0 to 45 hold 23 whole characters, and byte 46 is a
    // lone lead byte, which turns into the trailing blank.
    for (int i = 0; i < 24; ++i) name += QString::fromUtf8("张");
    const QString result = PinyinInitialsOfName(name);
    EXPECT_EQ(result, QString(23, QChar('Z')) + QChar(' '));
}

// A name's initials are those of its first 47 GBK bytes, however its
// characters are encoded: plain letters, two-byte characters, or characters
// outside the code page, which become one "?" each.
class NameInitials : public ::testing::TestWithParam<TextCase> {};

QString repeated(const char* utf8, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += QString::fromUtf8(utf8);
    return text;
}

// The expected value is derived rather than written out: the name's GBK bytes are cut to
// kPinyinInitialsMaxBytes and passed through PinyinInitials. The cut therefore falls wherever the
// encoding puts it. With 45 letters, 张 fills bytes 45 and 46, giving "AZ". With 46 letters, 张 is
// split and gives "A ".
TEST_P(NameInitials, AreThoseOfTheFirst47Bytes) {
    const TextCase c = GetParam();
    // The trailing "张三" ensures a two-byte character sits at or across the cut for every prefix
    // length.
    const QString name = repeated(c.text, std::atoi(c.expected)) + QStringLiteral("张三");
    const std::string expected = initials(platform::toAnsi(name).left(kPinyinInitialsMaxBytes));
    EXPECT_EQ(PinyinInitialsOfName(name).toStdString(), expected);
}

// The text of each case is repeated as many times as its number says, then
// "张三" follows.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, NameInitials,
    ::testing::Values(TextCase{"Letters47", "a", "47"}, TextCase{"Letters46", "a", "46"},
                      TextCase{"Letters45", "a", "45"}, TextCase{"Words60", "b ", "30"},
                      TextCase{"Chinese23", "王", "23"},
                      TextCase{"OutsideCodePage46", "\xF0\x9F\x98\x80", "46"},
                      TextCase{"OutsideCodePage47", "\xF0\x9F\x98\x80", "47"},
                      TextCase{"LettersThenOutside", "a\xF0\x9F\x98\x80", "20"}),
    caseName);

// Common family names with the initial of their reading as a name.
struct SurnameCase {
    const char* surname;
    char initial;
};

// "U738B_W": the character's code and the initial it must give.
std::string surnameCaseName(const SurnameCase& c) {
    // gtest parameter names may hold only letters, digits and underscores, so the character is
    // written as its UTF-16 code in upper-case hex.
    const QString surname = QString::fromUtf8(c.surname);
    return "U" + QString::number(surname.at(0).unicode(), 16).toUpper().toStdString() + "_" +
           c.initial;
}

void PrintTo(const SurnameCase& c, std::ostream* out) {
    *out << c.surname << " -> " << c.initial;
}

class FamilyName : public ::testing::TestWithParam<SurnameCase> {};

// Each surname is a single character, so the whole result must be exactly one initial.
TEST_P(FamilyName, GivesInitialOfNameReading) {
    const SurnameCase c = GetParam();
    EXPECT_EQ(PinyinInitialsOfName(QString::fromUtf8(c.surname)), QString(QChar(c.initial)));
}

INSTANTIATE_TEST_SUITE_P(
    Common, FamilyName,
    ::testing::Values(SurnameCase{"王", 'W'}, SurnameCase{"李", 'L'}, SurnameCase{"张", 'Z'},
                      SurnameCase{"刘", 'L'}, SurnameCase{"陈", 'C'}, SurnameCase{"杨", 'Y'},
                      SurnameCase{"黄", 'H'}, SurnameCase{"赵", 'Z'}, SurnameCase{"吴", 'W'},
                      SurnameCase{"周", 'Z'}, SurnameCase{"徐", 'X'}, SurnameCase{"孙", 'S'},
                      SurnameCase{"马", 'M'}, SurnameCase{"朱", 'Z'}, SurnameCase{"胡", 'H'},
                      SurnameCase{"郭", 'G'}, SurnameCase{"何", 'H'}, SurnameCase{"高", 'G'},
                      SurnameCase{"林", 'L'}, SurnameCase{"罗", 'L'}, SurnameCase{"郑", 'Z'},
                      SurnameCase{"梁", 'L'}, SurnameCase{"谢", 'X'}, SurnameCase{"宋", 'S'},
                      SurnameCase{"唐", 'T'}, SurnameCase{"许", 'X'}, SurnameCase{"韩", 'H'},
                      SurnameCase{"冯", 'F'}, SurnameCase{"邓", 'D'}, SurnameCase{"曹", 'C'},
                      SurnameCase{"彭", 'P'}, SurnameCase{"曾", 'Z'}, SurnameCase{"肖", 'X'},
                      SurnameCase{"田", 'T'}, SurnameCase{"董", 'D'}, SurnameCase{"袁", 'Y'},
                      SurnameCase{"潘", 'P'}, SurnameCase{"于", 'Y'}, SurnameCase{"蒋", 'J'},
                      SurnameCase{"蔡", 'C'}, SurnameCase{"余", 'Y'}, SurnameCase{"杜", 'D'},
                      SurnameCase{"叶", 'Y'}, SurnameCase{"程", 'C'}, SurnameCase{"苏", 'S'},
                      SurnameCase{"魏", 'W'}, SurnameCase{"吕", 'L'}, SurnameCase{"丁", 'D'},
                      SurnameCase{"任", 'R'}, SurnameCase{"沈", 'S'},
                      // Read Wèi as a family name (Yù only in the double name 尉迟).
                      SurnameCase{"尉", 'W'}),
    [](const auto& info) { return surnameCaseName(info.param); });

// Family names whose reading as a name differs from the first reading the
// GB2312 lists give: the name table must correct them.
class CorrectedFamilyName : public ::testing::TestWithParam<SurnameCase> {};

// Looks up the same GBK code in both sources. The name table must give the wanted initial, and the
// first GB2312 list holding the character must not, which proves the override is needed.
TEST_P(CorrectedFamilyName, NameTableOverridesFirstListMatch) {
    const SurnameCase c = GetParam();
    const std::string ch = gbk(c.surname);
    const char* name = PinyinFromCodeTable(ch.c_str());
    const char* list = PinyinFromGb2312Lists(ch.c_str());
    ASSERT_NE(name, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(name[0], c.initial);
    // The lists hold lower-case readings, so the initial is shifted to lower case before
    // comparing.
    EXPECT_NE(list[0], c.initial + ('a' - 'A'));
    // PinyinInitials must follow the name table, not the first list match.
    EXPECT_EQ(initials(QByteArray::fromStdString(ch)), std::string(1, c.initial));
}

INSTANTIATE_TEST_SUITE_P(Named, CorrectedFamilyName,
                         ::testing::Values(SurnameCase{"查", 'Z'}, SurnameCase{"长", 'Z'},
                                           SurnameCase{"仇", 'Q'}, SurnameCase{"单", 'S'},
                                           SurnameCase{"翟", 'Z'}, SurnameCase{"解", 'X'},
                                           SurnameCase{"乐", 'Y'}, SurnameCase{"沈", 'S'},
                                           SurnameCase{"叶", 'Y'}, SurnameCase{"曾", 'Z'},
                                           SurnameCase{"瞿", 'Q'}),
                         [](const auto& info) { return surnameCaseName(info.param); });

// Characters that are not family names, such as 啊, give nullptr. Input that is not a two-byte
// character comes back as the same pointer, so callers can tell it apart by comparing addresses.
TEST(PinyinLookups, CodeTableHoldsFamilyNamesOnly) {
    EXPECT_STREQ(PinyinFromCodeTable(gbk("长").c_str()), "ZHANG");
    EXPECT_STREQ(PinyinFromCodeTable(gbk("查").c_str()), "ZHA");
    EXPECT_STREQ(PinyinFromCodeTable(gbk("艾").c_str()), "AI");
    EXPECT_EQ(PinyinFromCodeTable(gbk("啊").c_str()), nullptr);
    const char ascii[] = "ab";
    EXPECT_EQ(PinyinFromCodeTable(ascii), ascii);
}

// A character under several readings answers the first list that holds it, so 长 gives "chang" even
// though "zhang" lists it too. Codes outside GB2312 give nullptr here but are found in the
// upper-case GBK lists. A lead byte below the lists' range returns the input pointer.
TEST(PinyinLookups, ListsAnswerFirstListHolding) {
    EXPECT_STREQ(PinyinFromGb2312Lists(gbk("长").c_str()), "chang");
    EXPECT_STREQ(PinyinFromGb2312Lists(gbk("查").c_str()), "cha");
    EXPECT_STREQ(PinyinFromGb2312Lists(gbk("啊").c_str()), "a");
    EXPECT_EQ(PinyinFromGb2312Lists(gbk("（").c_str()), nullptr);
    EXPECT_EQ(PinyinFromGb2312Lists(gbk("鐵").c_str()), nullptr);
    EXPECT_STREQ(PinyinFromGbkLists(gbk("鐵").c_str()), "TIE");
    EXPECT_STREQ(PinyinFromGbkLists(gbk("长").c_str()), "CHANG");
    const char lowLead[] = "\x9F\x41";
    EXPECT_EQ(PinyinFromGb2312Lists(lowLead), lowLead);
    const char ascii[] = "x";
    EXPECT_EQ(PinyinFromGbkLists(ascii), ascii);
}

TEST(PinyinTables, NameTableIsSortedByCode) {
    using pinyin_tables::kNameReadings;
    // The lower bound catches a table that was generated empty or truncated.
    ASSERT_GT(pinyin_tables::kNameReadingCount, 400);
    for (int i = 1; i < pinyin_tables::kNameReadingCount; ++i) {
        const auto& a = kNameReadings[i - 1].code;
        const auto& b = kNameReadings[i].code;
        // Each two-byte code is compared as a 16-bit value, first byte high. The strict comparison
        // also rules out a code appearing twice.
        EXPECT_LT((a[0] << 8) | a[1], (b[0] << 8) | b[1]) << i;
    }
}

// Readings must be strictly ascending and lower case, and no list may be empty.
TEST(PinyinTables, Gb2312ListsCoverEveryCharacterUnderEachReading) {
    const auto lists = listsOf(pinyin_tables::kGb2312Lists, pinyin_tables::kGb2312ListsCount);
    QSet<QByteArray> all;
    QByteArray previous;
    QSet<QByteArray> holdingChang;
    const QByteArray chang = QByteArray::fromStdString(gbk("长"));
    for (const auto& [reading, codes] : lists) {
        EXPECT_LT(previous, reading);
        EXPECT_FALSE(codes.isEmpty()) << reading.constData();
        EXPECT_EQ(reading, reading.toLower());
        previous = reading;
        // The set union counts a character listed under several readings once. The test then
        // requires exactly 6763 distinct codes in total.
        all.unite(codes);
        if (codes.contains(chang)) holdingChang.insert(reading);
    }
    EXPECT_EQ(all.size(), 6763);
    // 长 must appear under exactly these two readings. The CorrectedFamilyName cases rely on such
    // multiple listings.
    EXPECT_EQ(holdingChang, (QSet<QByteArray>{"chang", "zhang"}));
}

// The GBK lists must also hold GB2312 characters such as 张, not only the extra GBK ones such as 丂.
TEST(PinyinTables, GbkListsAreUpperCaseAndHoldGb2312Too) {
    const auto lists = listsOf(pinyin_tables::kGbkLists, pinyin_tables::kGbkListsCount);
    QSet<QByteArray> all;
    for (const auto& [reading, codes] : lists) {
        EXPECT_EQ(reading, reading.toUpper());
        all.unite(codes);
    }
    EXPECT_GT(all.size(), 20000);
    EXPECT_TRUE(all.contains(QByteArray::fromStdString(gbk("张"))));
    EXPECT_TRUE(all.contains(QByteArray::fromStdString(gbk("丂"))));
}

class UserDbFileName : public ::testing::TestWithParam<TextCase> {};

TEST_P(UserDbFileName, FromName) {
    const TextCase c = GetParam();
    EXPECT_EQ(MakeUserDbFileName(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
}

// From these cases: Chinese characters give lower-case initials from the lists alone, so 长江 gives
// "cj" and the name table is not used. ASCII is kept as typed, blanks included. Output stops once
// 8 bytes are reached. A character starting at the 8th byte adds one initial, while one starting
// after it is dropped. Slashes, file-system reserved characters and characters without a reading
// become "_".
INSTANTIATE_TEST_SUITE_P(
    Examples, UserDbFileName,
    ::testing::Values(TextCase{"ZhangSan", "张三", "zs.db"},
                      TextCase{"NameWithDigits", "李明2018", "lm2018.db"},
                      TextCase{"LongAscii", "administrator", "administ.db"},
                      TextCase{"ChangJiangUsesListsOnly", "长江", "cj.db"},
                      TextCase{"BlankKept", "Tom Lee", "Tom Lee.db"},
                      TextCase{"CharacterAtEighthByteTakenWhole", "abcdefg张三", "abcdefgz.db"},
                      TextCase{"CharacterAfterEighthByteDropped", "abcdefgh张", "abcdefgh.db"},
                      TextCase{"FullWidthSymbolReplaced", "（张", "_z.db"},
                      TextCase{"OutsideGb2312Replaced", "鐵", "_.db"},
                      TextCase{"SlashCannotLeaveFolder", "../x", ".._x.db"},
                      TextCase{"FileSystemReservedReplaced", "a\\b:c*", "a_b_c_.db"}),
    caseName);

TEST(UserDbFileName, LowLeadBytesAreCopiedOneByOne) {
    // 0x81 is copied; the following 0xB0 0xA1 is read as a character of its own.
    const QByteArray name("\x81\xB0\xA1");
    // The literal is split in two because "\x81a" would read the "a" as a further hex digit of the
    // escape.
    EXPECT_EQ(MakeUserDbFileName(name), platform::fromAnsi(QByteArray("\x81"
                                                                      "a")) +
                                            ".db");
    EXPECT_EQ(MakeUserDbFileName(QByteArray("\x81\x40")), QString::fromUtf8("丂.db"));
}

// Mixed full-width symbols and a character must give the same name on every call, and the symbols
// each become "_".
TEST(UserDbFileName, SameNameAlwaysGivesSameFile) {
    const QString name = QString::fromUtf8("（王）");
    EXPECT_EQ(MakeUserDbFileName(name), MakeUserDbFileName(name));
    EXPECT_EQ(MakeUserDbFileName(name), QString::fromUtf8("_w_.db"));
}
