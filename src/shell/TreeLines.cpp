/*
 * Turns category lists into paired tab-indented tree lines, repairs over-deep indentation, reads
 * tree text back into depth and text pairs, compares two such lists by depth alone and works out
 * where a node moves among its siblings. A category list is located by the captions in its header
 * line, and every later row is split with the same comma-text rules. These functions work on
 * strings only and keep no state between calls.
 */
#include "shell/TreeLines.h"

#include <algorithm>

#include "database/CommaText.h"
#include "database/GridRows.h"

namespace shell {

namespace {

// Each field holds the column index of its caption in the header, or -1 when the caption is
// absent; highest() is the smallest field count minus one that a row needs, so with name 0, id 1
// and level 3, a row must have 4 fields.
struct ColumnPositions {
    int name = -1;
    int id = -1;
    int level = -1;
    bool found() const { return name >= 0 && id >= 0 && level >= 0; }
    int highest() const { return std::max({name, id, level}); }
};

ColumnPositions locate(const QString& header, const CategoryColumns& columns) {
    const QStringList captions = SplitCommaText(header);
    return {IndexOfLabel(captions, columns.name), IndexOfLabel(captions, columns.id),
            IndexOfLabel(captions, columns.level)};
}

// Trims the field and parses it in base 10: " 2 " gives 2 and "x" gives nothing. An empty field
// becomes 0 only when emptyLevelIsZero is set; otherwise it fails like any other text.
std::optional<int> levelOf(const QString& field, const CategoryColumns& columns) {
    QString level = TrimmedField(field);
    if (level.isEmpty() && columns.emptyLevelIsZero) level = QStringLiteral("0");
    bool ok = false;
    const int value = level.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

void AppendCategoryLines(const QStringList& fileLines, const CategoryColumns& columns,
                         TreeLines& tree, const TreeMessage& badLevel) {
    // An empty file or a header that lacks any of the three captions appends nothing and reports
    // nothing.
    if (fileLines.isEmpty()) return;
    const ColumnPositions at = locate(fileLines[0], columns);
    if (!at.found()) return;
    // Row i can end up at most at depth i once the indentation is repaired,
    // so deeper indents change nothing and only a huge level would cost memory.
    const qint64 deepest = fileLines.size();
    for (qsizetype i = 1; i < fileLines.size(); ++i) {
        const QStringList fields = SplitCommaText(fileLines[i]);
        if (fields.size() <= at.highest()) continue;
        const QString name = TrimmedField(fields[at.name]);
        if (name.isEmpty()) continue;
        const std::optional<int> level = levelOf(fields[at.level], columns);
        if (!level) {
            // With a callback, the same message is shown for every row whose level fails to parse.
            if (badLevel) badLevel(columns.badLevelMessage);
            continue;
        }
        // The sum is taken in qint64 so that a level of INT_MAX cannot overflow. Level -1 gives no
        // tabs, level 2 gives 3, and a level of 1000000 in a 50-line file gives 50.
        const QString tabs(std::clamp<qint64>(qint64(*level) + 1, 0, deepest), QLatin1Char('\t'));
        tree.append(tabs + name, tabs + TrimmedField(fields[at.id]));
    }
}

// Counts tabs, blanks and any other character with code 32 or below, such as carriage returns.
int IndentOf(QStringView line) {
    int n = 0;
    while (n < line.size() && line[n].unicode() <= 32) ++n;
    return n;
}

// previous starts at 0, so a first line may sit at depth 1. The comparison uses the repaired
// depth, so indents 0, 3, 5 become 0, 1, 2. A repaired line's leading characters are replaced by
// tabs only.
void RepairTreeIndent(QStringList& lines, const TreeMessage& report) {
    int previous = 0;
    for (QString& line : lines) {
        int depth = IndentOf(line);
        if (depth > previous + 1) {
            const QString trimmed = TrimmedField(line);
            depth = previous + 1;
            line = QString(depth, QLatin1Char('\t')) + line.mid(IndentOf(line));
            if (report) report(QStringLiteral("分组 \"%1\" 有错误，跳过错误！").arg(trimmed));
        }
        previous = depth;
    }
}

// previous starts at -1, so the first line must be at depth 0. Only tabs and blanks count here,
// unlike IndentOf. An empty list gives an empty vector, not nothing; depths 0, 1, 1, 2 pass and 0,
// 2 fails.
std::optional<std::vector<TreeNodeLine>> ParseTreeText(const QStringList& lines) {
    std::vector<TreeNodeLine> nodes;
    nodes.reserve(size_t(lines.size()));
    int previous = -1;
    for (const QString& line : lines) {
        int depth = 0;
        while (depth < line.size() && (line[depth] == u'\t' || line[depth] == u' ')) ++depth;
        if (depth > previous + 1) return std::nullopt;
        nodes.push_back({depth, line.mid(depth)});
        previous = depth;
    }
    return nodes;
}

// The four-iterator form of std::equal also returns false when the lengths differ; the node texts
// are never compared.
bool SameShape(const std::vector<TreeNodeLine>& a, const std::vector<TreeNodeLine>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const TreeNodeLine& x, const TreeNodeLine& y) { return x.depth == y.depth; });
}

// For example, with count 3, index 1 up gives 0, index 0 up gives -1 and index 2 down gives -1. An
// index outside 0..count-1 also gives -1.
int SiblingMoveTarget(int index, int count, bool up) {
    if (index < 0 || index >= count) return -1;
    if (up) return index > 0 ? index - 1 : -1;
    return index + 1 < count ? index + 1 : -1;
}

}  // namespace shell
