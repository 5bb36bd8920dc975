#include <gtest/gtest.h>

#include <QStringDecoder>
#include <algorithm>

#include "platform/AnsiText.h"
#include "platform/gbk/GbkTableMaker.h"

using platform::fromAnsi;
using platform::toAnsi;

struct EncodeCase {
    const char* name;
    QString text;
    QByteArray bytes;
};
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class AnsiEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(AnsiEncode, EncodesAsGbk) {
    EXPECT_EQ(toAnsi(GetParam().text).toHex(), GetParam().bytes.toHex());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiEncode,
    ::testing::Values(EncodeCase{"ascii", "Tom Lee,1", "Tom Lee,1"},
                      EncodeCase{"chinese", QStringLiteral("张三"), QByteArray("\xd5\xc5\xc8\xfd")},
                      EncodeCase{"euro", QStringLiteral("€"), QByteArray("\x80")},
                      EncodeCase{"emoji", QStringLiteral("a😀b"), QByteArray("a?b")},
                      EncodeCase{"unmapped", QStringLiteral("ԱԲ"), QByteArray("??")},
                      EncodeCase{"sub control kept", QString(QChar(0x1a)), QByteArray("\x1a")},
                      EncodeCase{"empty", QString(), QByteArray()}),
    [](const auto& info) {
        QString n = info.param.name;
        return n.replace(' ', '_').toStdString();
    });

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class AnsiDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AnsiDecode, DecodesGbk) {
    EXPECT_EQ(fromAnsi(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiDecode,
    ::testing::Values(DecodeCase{"chinese", QByteArray("\xd5\xc5\xc8\xfd"), QStringLiteral("张三")},
                      DecodeCase{"euro", QByteArray("\x80"), QStringLiteral("€")},
                      DecodeCase{"cut_double_byte", QByteArray("a\xd5"),
                                 QString("a") + QChar(0xFFFD)},
                      DecodeCase{"empty", QByteArray(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiText, InvalidBytesDoNotVanish) {
    // A lead byte followed by a byte that cannot trail it, and a lone lead byte.
    EXPECT_EQ(fromAnsi(QByteArray("\x81 b")), QString(QChar(0xFFFD)) + " b");
    EXPECT_EQ(fromAnsi(QByteArray("x\xa0")), QString("x") + QChar(0xFFFD));
}

TEST(AnsiText, RoundTripOfChineseText) {
    const QString text = QStringLiteral("澜贝翎助 通话记录，“名片”");
    EXPECT_EQ(fromAnsi(toAnsi(text)), text);
}

// Long runs of ASCII around two-byte characters and invalid bytes, each piece
// starting at every offset: the text is the pieces' texts one after another.
TEST(AnsiText, DecodesLongAsciiRunsAroundOtherBytes) {
    const struct {
        QByteArray bytes;
        QString text;
    } pieces[] = {{QByteArray("\xd5\xc5"), QStringLiteral("张")},
                  {QByteArray("\x80"), QStringLiteral("€")},
                  {QByteArray("\x81 "), QString(QChar(0xFFFD)) + u' '},
                  {QByteArray("0123456789abcdefg"), QStringLiteral("0123456789abcdefg")},
                  {QByteArray("\xc8\xfd"), QStringLiteral("三")}};
    for (int lead = 0; lead <= 16; ++lead) {
        QByteArray bytes(lead, 'a');
        QString text(lead, u'a');
        for (const auto& piece : pieces) {
            bytes += piece.bytes + QByteArray(lead % 9 + 1, 'b');
            text += piece.text + QString(lead % 9 + 1, u'b');
        }
        bytes += '\xa0';
        text += QChar(0xFFFD);
        EXPECT_EQ(fromAnsi(bytes), text) << "lead " << lead;
    }
}

// The tables baked into the program at build time are the ones the
// converter on this machine gives, in both directions.
TEST(AnsiText, TheBakedTablesAreTheConvertersOwn) {
    const auto made = platform::gbk::MakeTables();
    EXPECT_TRUE(std::equal(made->single.begin(), made->single.end(), platform::gbk::kSingle));
    EXPECT_TRUE(std::equal(made->pair.begin(), made->pair.end(), platform::gbk::kPair));
    EXPECT_TRUE(std::equal(made->fromUnicode.begin(), made->fromUnicode.end(),
                           platform::gbk::kFromUnicode));
    // Spot checks that neither side is empty: 中 is D6D0 both ways.
    EXPECT_EQ(platform::gbk::kPair[0xD6D0], u'中');
    EXPECT_EQ(platform::gbk::kFromUnicode[u'中'], 0xD6D0);
}

// The tables are made in one pass over all codes: every code of one or two
// bytes reads as Qt's converter reads it alone, and one it cannot read (an
// error or U+FFFD) reads as U+FFFD.
TEST(AnsiText, EveryCodeReadsAsTheConverterReadsItAlone) {
    const auto alone = [](const QByteArray& bytes) {
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        return decoder.hasError() || text.size() != 1 ? QString(QChar(0xFFFD)) : text;
    };
    int differences = 0;
    for (int code = 0x80; code <= 0xFEFE; ++code) {
        const int trail = code & 0xFF;
        if (code >= 0x100 && (code < 0x8140 || trail < 0x40 || trail == 0x7F || trail == 0xFF))
            continue;
        const QByteArray bytes = code < 0x100
                                     ? QByteArray(1, char(code))
                                     : QByteArray().append(char(code >> 8)).append(char(trail));
        const QString read = fromAnsi(bytes);
        // A lead byte alone is cut short: it reads as U+FFFD too.
        if (read != alone(bytes)) ++differences;
    }
    EXPECT_EQ(differences, 0);
}

// What the check calls held is exactly what comes back unchanged from a trip
// through GBK, for every unit of the plane, alone and at each place of a
// longer ASCII run (the run is read eight units at a time).
TEST(AnsiHolds, AgreesWithTheTripThroughGbkForEveryUnit) {
    int differences = 0;
    for (int code = 1; code <= 0xFFFF; ++code) {
        const QString character = QChar(char16_t(code));
        const bool trip = fromAnsi(toAnsi(character)) == character;
        if (platform::ansiHolds(character) != trip) ++differences;
        const QString inRun = QString(code % 11, u'a') + character + QString(9, u'b');
        if (platform::ansiHolds(inRun) != trip) ++differences;
    }
    EXPECT_EQ(differences, 0);
}

struct LacksCase {
    const char* name;
    QString text;
    QString lacking;
};
void PrintTo(const LacksCase& c, std::ostream* os) {
    *os << c.name;
}

class AnsiLacks : public ::testing::TestWithParam<LacksCase> {};

TEST_P(AnsiLacks, NamesEachCharacterGbkLacksOnce) {
    const LacksCase& c = GetParam();
    EXPECT_EQ(platform::charactersAnsiLacks(c.text), c.lacking);
    EXPECT_EQ(platform::ansiHolds(c.text), c.lacking.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiLacks,
    ::testing::Values(LacksCase{"ascii", QStringLiteral("Tom Lee, 139-0000-0000 ?"), QString()},
                      LacksCase{"chinese_and_euro", QStringLiteral("张三 €5 “名片”"), QString()},
                      LacksCase{"hangul", QStringLiteral("김민수"), QStringLiteral("김민수")},
                      LacksCase{"outside_the_plane", QStringLiteral("王𠀀"), QStringLiteral("𠀀")},
                      LacksCase{"emoji_twice_after_a_long_run",
                                QStringLiteral("0123456789笑脸😀 abcdefgh😀"), QStringLiteral("😀")},
                      LacksCase{"signs", QStringLiteral("£¥©®™"), QStringLiteral("£¥©®™")},
                      LacksCase{"lone_surrogates", QString(QChar(0xD83D)) + u'a' + QChar(0xDE00),
                                QString(QChar(0xD83D)) + QChar(0xDE00)},
                      LacksCase{"replacement_character", QString(QChar(0xFFFD)),
                                QString(QChar(0xFFFD))},
                      LacksCase{"empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });
