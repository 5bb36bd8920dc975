#include "platform/AnsiText.h"

#include <QStringDecoder>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gbk/GbkTableMaker.h"

namespace platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Both directions of the code page, baked into the program at build time
// from Qt's GBK converter. Walking bytes ourselves keeps invalid input
// visible (U+FFFD) and unencodable characters as "?", whatever the
// converter would do.
struct GbkTables {
    const char16_t* single;       // single bytes; 0 means lead byte
    const char16_t* pair;         // lead << 8 | trail; 0 means invalid
    const uint16_t* fromUnicode;  // BMP char to bytes; 0 means none
};

const GbkTables& tables() {
    static constexpr GbkTables baked{gbk::kSingle, gbk::kPair, gbk::kFromUnicode};
    return baked;
}

}  // namespace

// Both directions write into a buffer sized for the worst case and cut it to
// length once: the lists of whole cache files pass through here.
QByteArray toAnsi(const QString& text) {
    QByteArray out;
    appendToAnsi(out, text);
    return out;
}

void appendToAnsi(QByteArray& out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* const end = writeAnsi(out.data() + start, text);
    out.truncate(end - out.constData());
}

char* writeAnsi(char* o, QStringView text) {
    const GbkTables& t = tables();
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            ++i;  // one character outside the plane GBK covers
            *o++ = '?';
            continue;
        }
        const uint16_t code = t.fromUnicode[c];
        if (code == 0) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = char(code);
        } else {
            *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
    }
    return o;
}

namespace {

// The character at text[i] (a unit, or a surrogate pair) is one toAnsi
// writes as "?": outside the plane GBK covers, or without bytes in GBK.
bool lacksAt(const GbkTables& t, const char16_t* p, qsizetype i) {
    const char16_t c = p[i];
    return c >= 0x80 && (QChar::isSurrogate(c) || t.fromUnicode[c] == 0);
}

}  // namespace

bool ansiHolds(QStringView text) {
    const GbkTables& t = tables();
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Every imported cell passes here: runs of ASCII are passed eight units
    // at a time.
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) ==
            0xFFFF)
            continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if (lacksAt(t, p, k)) return false;
    }
#endif
    for (; i < n; ++i)
        if (lacksAt(t, p, i)) return false;
    return true;
}

QString charactersAnsiLacks(QStringView text) {
    QString lacking;
    if (ansiHolds(text)) return lacking;
    const GbkTables& t = tables();
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!lacksAt(t, p, i)) continue;
        const qsizetype length =
            QChar::isHighSurrogate(p[i]) && i + 1 < text.size() && QChar::isLowSurrogate(p[i + 1])
                ? 2
                : 1;
        const QStringView character = text.sliced(i, length);
        if (!lacking.contains(character)) lacking += character;
        i += length - 1;
    }
    return lacking;
}

void appendFromAnsi(QString& out, const char* bytes, qsizetype n) {
    const GbkTables& t = tables();
    const qsizetype start = out.size();
    out.resize(start + n);
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + start;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // ASCII is widened sixteen bytes at a time, up to the first byte that
        // is not: the units written past it are written again. The text never
        // has more units than bytes, so the room is there.
        while (i + 16 <= n && p[i] < 0x80) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(chunk, zero));
            const unsigned high = unsigned(_mm_movemask_epi8(chunk));
            const int ascii = high ? __builtin_ctz(high) : 16;
            o += ascii;
            i += ascii;
            if (ascii < 16) break;
        }
        if (i >= n) break;
#endif
        const unsigned char b = p[i];
        if (b < 0x80) {
            *o++ = b;
        } else if (t.single[b]) {
            *o++ = t.single[b];
        } else if (i + 1 < n && t.pair[(b << 8) | p[i + 1]]) {
            *o++ = t.pair[(b << 8) | p[i + 1]];
            ++i;
        } else {
            *o++ = kReplacement;
        }
    }
    out.truncate(o - reinterpret_cast<const char16_t*>(out.constData()));
}

// Walks the bytes as appendFromAnsi does; each character must be one that
// toAnsi writes as the same bytes (not an invalid byte, not the second
// encoding of a character, not a character below 0x80).
bool ansiRoundTrips(const char* bytes, qsizetype n) {
    const GbkTables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) continue;
        if (t.single[b]) {
            if (t.fromUnicode[t.single[b]] != b) return false;
            continue;
        }
        if (i + 1 >= n) return false;
        const unsigned code = unsigned(b) << 8 | p[i + 1];
        const char16_t c = t.pair[code];
        if (c < 0x80 || t.fromUnicode[c] != code) return false;
        ++i;
    }
    return true;
}

QString fromAnsi(const QByteArray& bytes) {
    QString out;
    appendFromAnsi(out, bytes.constData(), bytes.size());
    return out;
}

namespace {

// Bytes of the GB18030 character at p[i]: two for a lead byte and a trail
// byte, four for a four-byte sequence, else one.
qsizetype gb18030Length(const unsigned char* p, qsizetype i, qsizetype n) {
    if (i + 1 >= n) return 1;
    const unsigned char second = p[i + 1];
    if (second >= 0x40 && second <= 0xFE && second != 0x7F) return 2;
    if (second >= 0x30 && second <= 0x39 && i + 3 < n && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE &&
        p[i + 3] >= 0x30 && p[i + 3] <= 0x39)
        return 4;
    return 1;
}

}  // namespace

QString fromGb18030(QByteArrayView bytes) {
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return fromAnsi(bytes.toByteArray());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    // The decoder reads runs between lone 0x80 bytes, which it has no
    // character for; each run ends at a character's end.
    qsizetype from = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b == 0x80) {
            out += QString(decoder.decode(bytes.sliced(from, i - from)));
            out += QChar(0x20AC);
            from = ++i;
        } else {
            i += b == 0xFF ? 1 : gb18030Length(p, i, n);
        }
    }
    out += QString(decoder.decode(bytes.sliced(from)));
    return out;
}

QString fromAnsi(const char* bytes) {
    return fromAnsi(QByteArray(bytes ? bytes : ""));
}

}  // namespace platform
