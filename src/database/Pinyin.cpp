#include "database/Pinyin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/PinyinTables.h"
#include "platform/AnsiText.h"

namespace {

using pinyin_tables::NameReading;

unsigned char byteAt(const char* text, int index) {
    return static_cast<unsigned char>(text[index]);
}

int codeOf(unsigned char lead, unsigned char trail) {
    return (lead << 8) | trail;
}

// For every two-byte code, the offset of the reading of the first list that
// holds it, or -1. Built once per table; gives the same answer as walking
// the lists in order, without the walk.
std::vector<int> firstListIndex(const char* lists, int listCount) {
    std::vector<int> index(0x10000, -1);
    int pos = 0;
    for (int list = 0; list < listCount; ++list) {
        const int reading = pos;
        pos += int(std::strlen(lists + pos)) + 1;
        for (; lists[pos] != 0; pos += 2) {
            int& slot = index[codeOf(byteAt(lists, pos), byteAt(lists, pos + 1))];
            if (slot < 0) slot = reading;
        }
        ++pos;
    }
    return index;
}

const char* lookUpLists(const char* lists, const std::vector<int>& index, const char* ch) {
    const int offset = index[codeOf(byteAt(ch, 0), byteAt(ch, 1))];
    return offset < 0 ? nullptr : lists + offset;
}

char upperAscii(unsigned char byte) {
    return char(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
}

char lowerAscii(unsigned char byte) {
    return char(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
}

// Bytes that would let a user name leave the user folder or that file
// systems refuse; each becomes the replacement letter.
bool unsafeInFileName(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", byte) != nullptr;
}

}  // namespace

const char* PinyinFromCodeTable(const char* ch) {
    const unsigned char lead = byteAt(ch, 0);
    const unsigned char trail = byteAt(ch, 1);
    if (lead < 0xA0 || trail < 0xA0) return ch;
    const NameReading* begin = pinyin_tables::kNameReadings;
    const NameReading* end = begin + pinyin_tables::kNameReadingCount;
    const NameReading* found = std::lower_bound(
        begin, end, codeOf(lead, trail),
        [](const NameReading& e, int code) { return codeOf(e.code[0], e.code[1]) < code; });
    if (found == end || codeOf(found->code[0], found->code[1]) != codeOf(lead, trail))
        return nullptr;
    return found->pinyin;
}

const char* PinyinFromGb2312Lists(const char* ch) {
    if (byteAt(ch, 0) < 0xA0) return ch;
    static const std::vector<int> index =
        firstListIndex(pinyin_tables::kGb2312Lists, pinyin_tables::kGb2312ListsCount);
    return lookUpLists(pinyin_tables::kGb2312Lists, index, ch);
}

const char* PinyinFromGbkLists(const char* ch) {
    if (byteAt(ch, 0) < 0x80) return ch;
    static const std::vector<int> index =
        firstListIndex(pinyin_tables::kGbkLists, pinyin_tables::kGbkListsCount);
    return lookUpLists(pinyin_tables::kGbkLists, index, ch);
}

char* PinyinInitials(char* text) {
    // Nothing past the 47th byte is read, whatever the caller passed.
    const int length = int(strnlen(text, kPinyinInitialsMaxBytes));
    auto at = [&](int i) -> unsigned char { return i < length ? byteAt(text, i) : 0; };
    char out[kPinyinInitialsMaxBytes + 1];
    int count = 0;
    int i = 0;
    while (at(i) != 0) {
        const unsigned char byte = at(i);
        if (byte == ' ') {
            ++i;
        } else if (byte <= 0x80) {
            // An ASCII word gives its first character. The word ends at a blank
            // or at the lead byte of a two-byte character, so a Chinese
            // character right after it keeps its own initial.
            out[count++] = upperAscii(byte);
            for (++i; at(i) != 0 && at(i) < 0x81 && at(i) != ' '; ++i) {
            }
        } else {
            const unsigned char trail = at(i + 1);
            const char ch[2] = {char(byte), char(trail)};
            const char* pinyin = nullptr;
            if (byte <= 0xA0 || trail <= 0xA0) {
                pinyin = PinyinFromGbkLists(ch);
            } else {
                pinyin = PinyinFromCodeTable(ch);
                if (pinyin == nullptr) pinyin = PinyinFromGb2312Lists(ch);
            }
            out[count++] =
                pinyin != nullptr && pinyin[0] != 0 ? upperAscii(byteAt(pinyin, 0)) : ' ';
            i += trail == 0 ? 1 : 2;
        }
    }
    out[count] = 0;
    std::memcpy(text, out, size_t(count) + 1);
    return text;
}

namespace {

// The first 47 GBK bytes of the name, zero-terminated in the buffer. A name
// of plain letters and digits is its own bytes; any other goes through the
// code page. A character gives at least one byte (a pair of surrogates gives
// one "?"), so the first 94 characters hold every byte read.
void ansiPrefix(QStringView name, char (&buffer)[kPinyinInitialsMaxBytes + 1]) {
    const qsizetype plain = std::min<qsizetype>(name.size(), kPinyinInitialsMaxBytes);
    qsizetype i = 0;
    for (; i < plain && name[i].unicode() < 0x80; ++i) buffer[i] = char(name[i].unicode());
    if (i < plain) {
        const QByteArray ansi = platform::toAnsi(name.left(2 * kPinyinInitialsMaxBytes).toString());
        i = std::min<qsizetype>(ansi.size(), kPinyinInitialsMaxBytes);
        std::memcpy(buffer, ansi.constData(), size_t(i));
    }
    buffer[i] = 0;
}

}  // namespace

QString PinyinInitialsOfName(QStringView name) {
    char buffer[kPinyinInitialsMaxBytes + 1];
    ansiPrefix(name, buffer);
    const char* initials = PinyinInitials(buffer);
    return platform::fromAnsi(QByteArray::fromRawData(initials, qsizetype(std::strlen(initials))));
}

QString MakeUserDbFileName(const QByteArray& ansiName) {
    const int taken = int(std::min<qsizetype>(ansiName.size(), 8));
    // constData() is zero-terminated, so reading the byte after a lead byte
    // at the end of the name is safe.
    const char* name = ansiName.constData();
    QByteArray file;
    for (int i = 0; i < taken;) {
        const unsigned char byte = byteAt(name, i);
        if (byte < 0xA0) {
            file.append(unsafeInFileName(byte) ? kFileNameReplacement : char(byte));
            ++i;
            continue;
        }
        const char* pinyin = PinyinFromGb2312Lists(name + i);
        file.append(pinyin != nullptr && pinyin[0] != 0 ? lowerAscii(byteAt(pinyin, 0))
                                                        : kFileNameReplacement);
        i += 2;
    }
    return platform::fromAnsi(file) + QStringLiteral(".db");
}

QString MakeUserDbFileName(const QString& userName) {
    return MakeUserDbFileName(platform::toAnsi(userName));
}
