#pragma once
// Text leaves and enters the program in the ANSI code page (GBK). Every
// conversion goes through these two functions.
#include <QByteArray>
#include <QString>

namespace platform {

// A character GBK cannot hold becomes "?".
QByteArray toAnsi(const QString& text);
// Bytes that are not valid GBK decode to U+FFFD rather than vanish.
QString fromAnsi(const QByteArray& bytes);
QString fromAnsi(const char* bytes);

}  // namespace platform
