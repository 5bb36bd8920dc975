#pragma once
// Text leaves and enters the program in the ANSI code page (GBK). Every
// conversion goes through these two functions.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// A character GBK cannot hold becomes "?".
QByteArray toAnsi(const QString& text);
// The same encoding appended to the bytes, for a buffer reused for many texts.
void appendToAnsi(QByteArray& out, QStringView text);
// The same encoding written at `out`, which has room for two bytes a unit of
// the text; answers where the bytes end.
char* writeAnsi(char* out, QStringView text);
// True when GBK holds every character of the text: toAnsi writes no "?"
// in place of one.
bool ansiHolds(QStringView text);
// The characters of the text that GBK lacks, each once, in their order.
QString charactersAnsiLacks(QStringView text);
// Bytes that are not valid GBK decode to U+FFFD rather than vanish.
QString fromAnsi(const QByteArray& bytes);
QString fromAnsi(const char* bytes);
// Text that Chinese Windows programs save: GB18030, which reads GBK's
// characters as GBK does and writes those GBK lacks as four bytes. A byte
// 0x80 standing alone reads as GBK reads it (the euro sign); bytes that are
// not valid decode to U+FFFD.
QString fromGb18030(QByteArrayView bytes);
// The same decoding of n bytes, appended to the text: a text reused for many
// decodings takes no new storage once it is long enough.
void appendFromAnsi(QString& out, const char* bytes, qsizetype n);
// True when toAnsi(fromAnsi(bytes)) gives the same n bytes back: bytes that
// may be copied where their text would be encoded again.
bool ansiRoundTrips(const char* bytes, qsizetype n);

}  // namespace platform
