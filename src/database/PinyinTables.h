#pragma once
// The generated pinyin tables (tools/gen_pinyin_tables.py). Only Pinyin.cpp
// reads them.

namespace pinyin_tables {

// A family-name character (two GBK bytes) with its reading as a name,
// upper case and zero-padded: nine bytes per entry, sorted by code.
struct NameReading {
    unsigned char code[2];
    char pinyin[7];
};
static_assert(sizeof(NameReading) == 9);

extern const int kNameReadingCount;
extern const NameReading kNameReadings[];

// Lists of one reading each, in alphabetical order: the reading, a zero
// byte, the two-byte codes of its characters, a zero byte.
extern const int kGb2312ListsCount;
extern const char kGb2312Lists[];  // GB2312 characters, lower-case readings
extern const int kGbkListsCount;
extern const char kGbkLists[];  // every GBK character, upper-case readings

}  // namespace pinyin_tables
