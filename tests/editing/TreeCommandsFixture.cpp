/*
 * Reads one captioned column of a cached list file: the first line supplies the captions, and each
 * later line gives one trimmed item.
 */
#include "TreeCommandsFixture.h"

#include "database/CommaText.h"

QStringList TreeCommands::fileColumn(const QString& name, const QString& caption) const {
    const QStringList lines = listFile(name);
    if (lines.isEmpty()) return {};
    const int column = IndexOfLabel(SplitCommaText(lines[0]), caption);
    QStringList items;
    for (qsizetype i = 1; i < lines.size(); ++i)
        items << TrimmedField(SplitCommaText(lines[i]).value(column));
    return items;
}
