#pragma once
// Plain parts of saving the lists of containers (card groups, departments,
// local-information categories): the name rules with their messages, and the
// rewriting of a list file's lines in tree order with fresh order numbers.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidgetItem;

namespace platform {
class StringGrid;
}

// How an empty name is refused: card groups (and departments) say it must not
// be empty, categories call it illegal.
enum class EmptyNameForm { NotEmpty, Illegal };

// The messages refusing the names of column `nameCol` in rows 1 to the last:
// each row repeating an earlier row's trimmed name gives one message naming
// that earlier cell; an empty (blank) name gives one message and ends the
// check. No message: the names may be stored.
QStringList CheckUniqueNames(const platform::StringGrid& grid, int nameCol, const QString& caption,
                             EmptyNameForm form);

// The department rule: a row whose node (found by its id below `shapeRoot`)
// has a sibling shown in the visible twin tree (below `viewRoot`) under the
// row's trimmed name is refused; an empty name is refused as for card groups
// and ends the check. Each refused row gives one message.
QStringList CheckDepartmentNames(const platform::StringGrid& grid, int nameCol, int idCol,
                                 const QString& caption, const QTreeWidgetItem* shapeRoot,
                                 const QTreeWidgetItem* viewRoot);

// The first node below `root`, depth first (child before next sibling), whose
// text is `id`; null when none.
QTreeWidgetItem* FindIdBelow(const QTreeWidgetItem* root, const QString& id);
// The direct child of `root` whose text is `id`; null when none.
QTreeWidgetItem* FindChildId(const QTreeWidgetItem* root, const QString& id);
// The node of the twin tree standing where `node` stands below `root`.
QTreeWidgetItem* TwinOf(const QTreeWidgetItem* node, const QTreeWidgetItem* root,
                        const QTreeWidgetItem* twinRoot);
// The texts of the nodes below `root`: its children, or with `allLevels`
// every descendant depth first; trimmed.
QStringList IdsBelow(const QTreeWidgetItem* root, bool allLevels);

// The message refusing an empty name, quoting the cell as it stands.
QString EmptyNameMessage(const QString& caption, const QString& cell, EmptyNameForm form);
// The message refusing a department name that a sibling carries.
QString SiblingNameMessage(const QString& trimmedName);

// The lines of a list file rewritten in the order of `orderedIds`: the line of
// each id, its order item set to its place (0, 1, 2, ...). With `keepFollowers`
// the lines after a matched line that match no id (nested groups) move with
// it, and lines before the first matched one stay first; without, lines that
// match no id are left out. `matched` receives the items of every line given
// a number, for storing. False, with nothing set, when the file has no line
// or its header lacks the id or order caption.
struct RenumberedList {
    QStringList lines;
    QList<QStringList> matched;
};
bool RenumberListLines(const QStringList& fileLines, const QString& idCaption,
                       const QString& orderCaption, const QStringList& orderedIds,
                       bool keepFollowers, RenumberedList& out);
