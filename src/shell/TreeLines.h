#pragma once
// The text form of the navigation trees: one node a line, in pre-order,
// indented by one tab per depth. Deriving the lines from category lists,
// repairing their indentation, reading them back into a shape and moving a
// node among its siblings work on plain lines here, without any widget.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace shell {

// Shows one message about a faulty line.
using TreeMessage = std::function<void(const QString& text)>;

// Where a category list keeps the name, id and level of its items, and how
// its levels are read.
struct CategoryColumns {
    QString name;
    QString id;
    QString level;
    bool emptyLevelIsZero = true;
    QString badLevelMessage;
};

// The two trees' lines: line i of both names the same item.
struct TreeLines {
    QStringList view;
    QStringList shape;
    void append(const QString& viewText, const QString& shapeText) {
        view.append(viewText);
        shape.append(shapeText);
    }
};

// Appends one line pair per usable row of a category list (its lines, the
// caption header first): the name to the view lines, the id to the shape
// lines, each after level + 1 tabs. Rows with an empty name or too few
// fields are passed over silently; a level that is not an integer is
// reported once and its row left out.
void AppendCategoryLines(const QStringList& fileLines, const CategoryColumns& columns,
                         TreeLines& tree, const TreeMessage& badLevel);

// The number of leading characters of code 32 or less.
int IndentOf(QStringView line);

// Pulls every line that is more than one level deeper than the line before it
// up to one level below that line, reporting each with its trimmed text.
void RepairTreeIndent(QStringList& lines, const TreeMessage& report);

struct TreeNodeLine {
    int depth = 0;
    QString text;
};

// The nodes of a tree text in pre-order, by the loading rule: a line's depth
// is its count of leading tabs or blanks, the rest is its text. Nothing when
// the first line is not a root or a line is more than one level deeper than
// the line before it.
std::optional<std::vector<TreeNodeLine>> ParseTreeText(const QStringList& lines);

// True when both node lists have the same length and depths line by line.
bool SameShape(const std::vector<TreeNodeLine>& a, const std::vector<TreeNodeLine>& b);

// The position a node at index among count siblings moves to, up or down;
// -1 when it has no sibling on that side.
int SiblingMoveTarget(int index, int count, bool up);

}  // namespace shell
