/*
 * Trims code points 32 and below from both ends by moving two indices inward and taking the span
 * between them.
 */
#include "platform/Blanks.h"

namespace platform {

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32) ++begin;
    while (end > begin && text[end - 1].unicode() <= 32) --end;
    // When every character is blank, begin meets end and the result is empty.
    return text.mid(begin, end - begin);
}

}  // namespace platform
