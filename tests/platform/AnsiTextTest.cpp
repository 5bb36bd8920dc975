#include <gtest/gtest.h>

#include "platform/AnsiText.h"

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
