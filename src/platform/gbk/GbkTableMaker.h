#pragma once
// Both directions of the GBK code page as flat tables, made from Qt's GBK
// converter. The program reads them baked into it at build time (made by
// make_gbk_tables with this maker), so that no start pays for making them.
#include <array>
#include <cstdint>
#include <memory>

namespace platform::gbk {

struct Tables {
    std::array<char16_t, 256> single{};         // single bytes; 0 means lead byte
    std::array<char16_t, 65536> pair{};         // lead << 8 | trail; 0 means invalid
    std::array<uint16_t, 65536> fromUnicode{};  // BMP char to bytes; 0 means none
};

// Tables made now, from the converter.
std::unique_ptr<Tables> MakeTables();

// The tables baked into the program.
extern const char16_t kSingle[256];
extern const char16_t kPair[65536];
extern const uint16_t kFromUnicode[65536];

}  // namespace platform::gbk
