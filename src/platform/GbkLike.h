#pragma once
// LIKE over the database's text, which is GBK bytes. SQLite's own LIKE reads
// text as UTF-8, where most two-byte GBK characters are invalid and all read
// as the same replacement character, so a search for one Chinese name would
// match many others. This matcher walks both texts by GBK characters instead.
#include <string_view>

struct sqlite3;

namespace platform {

// True when text matches pattern: "%" any run of characters, "_" any one
// character (one or two bytes), other characters compared exactly, with
// ASCII letters compared without case as SQLite's LIKE does. A wildcard byte
// inside a two-byte character is part of that character, not a wildcard.
bool GbkLike(std::string_view pattern, std::string_view text);

// Makes the connection's two-argument LIKE use GbkLike; answers SQLite's code.
int InstallGbkLike(sqlite3* db);

}  // namespace platform
