#pragma once
// Pinyin initials of Chinese names, and the plain file name of a user's
// database derived from the user name. Both work on GBK bytes.
#include <QByteArray>
#include <QString>
#include <QStringView>

// Each lookup takes a pointer to a two-byte GBK character and answers the
// pinyin found (zero-terminated) or null; for a single-byte character it
// answers its argument.
const char* PinyinFromCodeTable(const char* ch);    // family-name readings
const char* PinyinFromGb2312Lists(const char* ch);  // GB2312 characters
const char* PinyinFromGbkLists(const char* ch);     // the whole GBK range

// The longest text PinyinInitials takes, in bytes.
inline constexpr int kPinyinInitialsMaxBytes = 47;

// Replaces a zero-terminated GBK text (at most 47 bytes are read) by the
// upper-case initials of its syllables and words; answers the text.
char* PinyinInitials(char* text);

// The initials of a name as stored in an abbreviation column: the name's
// first 47 GBK bytes through PinyinInitials.
QString PinyinInitialsOfName(QStringView name);

// The letter put into a database file name for a character that has none.
inline constexpr char kFileNameReplacement = '_';

// The database file name ("zs.db") of a user, from the first eight bytes of
// the GBK user name.
QString MakeUserDbFileName(const QByteArray& ansiName);
QString MakeUserDbFileName(const QString& userName);
