#include "database/GridRows.h"

#include "database/CommaText.h"
#include "platform/StringGrid.h"

namespace {

bool isTrimmed(QChar c) {
    return c.unicode() <= 32;
}

}  // namespace

QString TrimmedField(QStringView text) {
    qsizetype first = 0, end = text.size();
    while (first < end && isTrimmed(text[first])) ++first;
    while (end > first && isTrimmed(text[end - 1])) --end;
    return text.mid(first, end - first).toString();
}

int IndexOfLabel(const QStringList& headerFields, const QString& caption) {
    for (int i = 0; i < headerFields.size(); ++i)
        if (TrimmedField(headerFields[i]) == caption) return i;
    return -1;
}

int IndexOfLabel(const QString& header, const QString& caption) {
    return IndexOfLabel(SplitCommaText(header), caption);
}

int IndexOfGridLabel(const platform::StringGrid* grid, const QString& caption) {
    if (!grid) return -1;
    for (int c = 0; c < grid->colCount(); ++c)
        if (TrimmedField(grid->cell(c, 0)) == caption) return c;
    return -1;
}
