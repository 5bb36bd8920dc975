#include "platform/gbk/GbkTableMaker.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <vector>

namespace platform::gbk {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// What the converter may write for a byte it cannot read, besides U+FFFD.
constexpr char16_t kSubstitute = 0x1A;

QByteArray bytesOf(int code) {
    return code < 0x100 ? QByteArray(1, char(code))
                        : QByteArray().append(char(code >> 8)).append(char(code & 0xFF));
}

QString decodeOnce(const QByteArray& bytes) {
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    QString s = decoder.decode(bytes);
    return decoder.hasError() ? QString(QChar(kReplacement)) : s;
}

char16_t decodedAlone(int code) {
    const QString one = decodeOnce(bytesOf(code));
    return one.size() == 1 ? one[0].unicode() : kReplacement;
}

// The character of each code, 0 where it has none: one decode of all codes,
// each closed by a line end, in place of one converter per code; where the
// converter does not answer one character and the line end for each, code
// by code.
std::vector<char16_t> decodeAll(const std::vector<int>& codes) {
    QByteArray all;
    all.reserve(qsizetype(3 * codes.size()));
    for (int code : codes) {
        if (code >= 0x100) all += char(code >> 8);
        all += char(code & 0xFF);
        all += '\n';
    }
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(all);
    std::vector<char16_t> out(codes.size(), 0);
    const bool paired = text.size() == qsizetype(2 * codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        const bool whole = paired && text[qsizetype(2 * i + 1)] == QLatin1Char('\n');
        const char16_t c = whole ? text[qsizetype(2 * i)].unicode() : decodedAlone(codes[i]);
        if (c != kReplacement && c != kSubstitute) out[i] = c;
    }
    return out;
}

}  // namespace

std::unique_ptr<Tables> MakeTables() {
    auto t = std::make_unique<Tables>();
    for (int b = 0; b < 0x80; ++b) t->single[b] = char16_t(b);
    std::vector<int> codes;
    for (int b = 0x80; b < 0x100; ++b) codes.push_back(b);
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) codes.push_back((lead << 8) | trail);
    const std::vector<char16_t> decoded = decodeAll(codes);
    for (size_t i = 0; i < codes.size(); ++i)
        (codes[i] < 0x100 ? t->single[codes[i]] : t->pair[codes[i]]) = decoded[i];
    for (int b = 0xFF; b >= 0x80; --b)
        if (t->single[b]) t->fromUnicode[t->single[b]] = uint16_t(b);
    for (int code = 0xFFFF; code > 0x80FF; --code)
        if (t->pair[code] && !t->fromUnicode[t->pair[code]])
            t->fromUnicode[t->pair[code]] = uint16_t(code);
    // Lowest codes win for characters with two encodings.
    for (int code = 0x8140; code <= 0xFEFE; ++code)
        if (t->pair[code] && t->fromUnicode[t->pair[code]] > code)
            t->fromUnicode[t->pair[code]] = uint16_t(code);
    return t;
}

}  // namespace platform::gbk
