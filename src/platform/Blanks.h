#pragma once
#include <QString>

namespace platform {

// Removes leading and trailing characters of code 32 and below, the way the
// system has always trimmed names and settings values (a full-width space is
// kept: it is part of a Chinese text).
QString trimBlanks(const QString& text);

}  // namespace platform
