#include "platform/GbkLike.h"

#include <sqlite3.h>

namespace platform {

namespace {

// Bytes of the character at text[at]: 2 for a GBK lead byte followed by a
// trail byte, 4 for a four-byte GB18030 sequence, else 1 (ASCII, or a stray
// byte taken alone so that matching always moves on).
size_t charLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x81 || lead == 0xFF || at + 1 >= text.size()) return 1;
    const unsigned char second = byte(at + 1);
    if (second >= 0x40 && second <= 0xFE && second != 0x7F) return 2;
    if (second >= 0x30 && second <= 0x39 && at + 3 < text.size()) {
        const unsigned char third = byte(at + 2);
        const unsigned char fourth = byte(at + 3);
        if (third >= 0x81 && third <= 0xFE && fourth >= 0x30 && fourth <= 0x39) return 4;
    }
    return 1;
}

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameChar(std::string_view a, size_t at, size_t aLength, std::string_view b, size_t bt,
              size_t bLength) {
    if (aLength != bLength) return false;
    if (aLength == 1) return foldAscii(a[at]) == foldAscii(b[bt]);
    return a.substr(at, aLength) == b.substr(bt, bLength);
}

void likeFunction(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const int patternBytes = sqlite3_value_bytes(args[0]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    const int textBytes = sqlite3_value_bytes(args[1]);
    if (!pattern || !text) return;  // NULL, as LIKE answers for a NULL operand
    sqlite3_result_int(context, GbkLike(std::string_view(pattern, size_t(patternBytes)),
                                        std::string_view(text, size_t(textBytes)))
                                    ? 1
                                    : 0);
}

}  // namespace

// Greedy matching with one back-tracking point: after a "%" fails further on,
// the text position after it moves on by one character and matching resumes.
bool GbkLike(std::string_view pattern, std::string_view text) {
    size_t p = 0;
    size_t t = 0;
    size_t starPattern = std::string_view::npos;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            starPattern = ++p;
            starText = t;
            continue;
        }
        const size_t tLength = charLength(text, t);
        if (p < pattern.size()) {
            const size_t pLength = charLength(pattern, p);
            const bool any = pLength == 1 && pattern[p] == '_';
            if (any || sameChar(pattern, p, pLength, text, t, tLength)) {
                p += pLength;
                t += tLength;
                continue;
            }
        }
        if (starPattern == std::string_view::npos) return false;
        starText += charLength(text, starText);
        t = starText;
        p = starPattern;
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

int InstallGbkLike(sqlite3* db) {
    return sqlite3_create_function_v2(db, "like", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, likeFunction, nullptr, nullptr, nullptr);
}

}  // namespace platform
