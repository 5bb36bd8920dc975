/*
 * Checks the names in a container list grid and rewrites a list file's lines in a given id order.
 * CheckUniqueNames and CheckDepartmentNames scan grid rows from 1 (row 0 is the header) and stop
 * at the first blank name. The department check finds each row's node by id in the shape tree,
 * then reads the names its siblings show at the same positions in the view tree through TwinOf.
 * RenumberListLines splits the lines with splitData, groups each placed line with the unplaced
 * lines after it, and emits the header, the leading lines, then the blocks in orderedIds order
 * with fresh numbers. The tree helpers match column 0 text exactly, untrimmed.
 */
#include "editing/ContainerLists.h"

#include <QTreeWidgetItem>

#include "database/CommaText.h"
#include "database/GridRows.h"
#include "platform/StringGrid.h"

namespace {

const QChar kQuote(u'"');

QString quoted(const QString& cell) {
    return kQuote + cell + kQuote;
}

}  // namespace

QString EmptyNameMessage(const QString& caption, const QString& cell, EmptyNameForm form) {
    if (form == EmptyNameForm::Illegal)
        return caption + QStringLiteral(": ") + quoted(cell) + QStringLiteral(" 非法！");
    return caption + QStringLiteral("：") + quoted(cell) + QStringLiteral(" 不能为空！");
}

QString SiblingNameMessage(const QString& trimmedName) {
    return QStringLiteral("部门名重复！存在同级部门") + quoted(trimmedName) + QStringLiteral("。");
}

QStringList CheckUniqueNames(const platform::StringGrid& grid, int nameCol, const QString& caption,
                             EmptyNameForm form) {
    QStringList messages;
    // Each row is compared with every earlier row. The break on the first match means rows "A",
    // "A", "A" give two messages, both quoting row 1's untrimmed cell.
    for (int i = 1; i < grid.rowCount(); ++i) {
        const QString name = TrimmedField(grid.cell(nameCol, i));
        if (name.isEmpty()) {
            messages << EmptyNameMessage(caption, grid.cell(nameCol, i), form);
            // The break ends the whole scan, so rows after a blank name are never checked.
            break;
        }
        for (int earlier = 1; earlier < i; ++earlier) {
            if (TrimmedField(grid.cell(nameCol, earlier)) != name) continue;
            messages << caption + QStringLiteral(": ") + quoted(grid.cell(nameCol, earlier)) +
                            QStringLiteral(" 重复！");
            break;
        }
    }
    return messages;
}

namespace {

// The data lines split, each with the place of its id among the ordered ids
// (-1 for none).
struct SplitLine {
    QStringList items;
    int place = -1;
};

QList<SplitLine> splitData(const QStringList& fileLines, int idCol, const QStringList& ids) {
    QList<SplitLine> data;
    for (qsizetype i = 1; i < fileLines.size(); ++i) {
        SplitLine line{SplitCommaText(fileLines[i])};
        const QString id = TrimmedField(line.items.value(idCol));
        // indexOf gives -1 for an id outside orderedIds, so such a line stays unplaced, like a
        // line with no id.
        if (!id.isEmpty()) line.place = static_cast<int>(ids.indexOf(id));
        data << line;
    }
    // A second line with an id already placed is not the id's line.
    QList<bool> taken(ids.size(), false);
    // Only the first line carrying an id keeps its place. A later line with the same id becomes a
    // follower, or is dropped without keepFollowers.
    for (SplitLine& line : data) {
        if (line.place < 0) continue;
        if (taken[line.place])
            line.place = -1;
        else
            taken[line.place] = true;
    }
    return data;
}

}  // namespace

bool RenumberListLines(const QStringList& fileLines, const QString& idCaption,
                       const QString& orderCaption, const QStringList& orderedIds,
                       bool keepFollowers, RenumberedList& out) {
    if (fileLines.isEmpty()) return false;
    const QStringList header = SplitCommaText(fileLines.front());
    const int idCol = IndexOfLabel(header, idCaption);
    const int orderCol = IndexOfLabel(header, orderCaption);
    if (idCol < 0 || orderCol < 0) return false;

    const QList<SplitLine> data = splitData(fileLines, idCol, orderedIds);
    // Each placed line with the unplaced lines that follow it.
    QList<QList<QStringList>> blocks(orderedIds.size());
    QList<QStringList> leading;
    // Unplaced lines before the first placed line collect in leading. Without keepFollowers,
    // leading stays empty.
    QList<QStringList>* current = &leading;
    for (const SplitLine& line : data) {
        if (line.place >= 0) {
            current = &blocks[line.place];
        } else if (!keepFollowers) {
            continue;
        }
        current->append(line.items);
    }

    RenumberedList result;
    result.lines << fileLines.front();
    for (const QStringList& items : leading) result.lines << JoinCommaText(items);
    // Blocks for ids that have no line are skipped without using a number. For ids [a, b, c] with
    // b absent, a gets 0 and c gets 1.
    int counter = 0;
    for (QList<QStringList>& block : blocks) {
        if (block.isEmpty()) continue;
        // A head line shorter than the order column is padded with empty items, so the assignment
        // below stays in range.
        QStringList& head = block.front();
        while (head.size() <= orderCol) head << QString();
        head[orderCol] = QString::number(counter++);
        // matched takes the head after its order item is set, so it holds the stored number.
        result.matched << head;
        for (const QStringList& items : block) result.lines << JoinCommaText(items);
    }
    // out is assigned only on success; both early false returns leave it untouched.
    out = std::move(result);
    return true;
}

// Searches depth first, recursing into each child before moving to its next sibling. The match on
// column 0 text is exact.
QTreeWidgetItem* FindIdBelow(const QTreeWidgetItem* root, const QString& id) {
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        if (child->text(0) == id) return child;
        if (QTreeWidgetItem* found = FindIdBelow(child, id)) return found;
    }
    return nullptr;
}

QTreeWidgetItem* FindChildId(const QTreeWidgetItem* root, const QString& id) {
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == id) return root->child(i);
    return nullptr;
}

QTreeWidgetItem* TwinOf(const QTreeWidgetItem* node, const QTreeWidgetItem* root,
                        const QTreeWidgetItem* twinRoot) {
    QList<int> path;
    // Climbs from node to root, collecting child indices top down. A node that is grandchild 2 of
    // child 0 gives the path [0, 2]. If root is reached with no parent left, node is not below
    // root and the result is null. A node equal to root gives an empty path and so twinRoot
    // itself.
    for (const QTreeWidgetItem* n = node; n && n != root; n = n->parent()) {
        if (!n->parent()) return nullptr;
        path.prepend(n->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(n)));
    }
    const QTreeWidgetItem* twin = twinRoot;
    for (int index : path) {
        // A twin tree of a different shape yields null instead of an index out of range.
        if (!twin || index >= twin->childCount()) return nullptr;
        twin = twin->child(index);
    }
    return const_cast<QTreeWidgetItem*>(twin);
}

QStringList IdsBelow(const QTreeWidgetItem* root, bool allLevels) {
    QStringList ids;
    if (!root) return ids;
    for (int i = 0; i < root->childCount(); ++i) {
        ids << TrimmedField(root->child(i)->text(0));
        // The order is preorder: each child's id comes before the ids of its descendants.
        if (allLevels) ids << IdsBelow(root->child(i), true);
    }
    return ids;
}

namespace {

// True when a sibling of `node` other than the node itself shows `name`.
bool siblingShows(const QTreeWidgetItem* node, const QString& id, const QString& name,
                  const QTreeWidgetItem* shapeRoot, const QTreeWidgetItem* viewRoot) {
    // The node comes from FindIdBelow below shapeRoot, so it has a parent. A sibling is skipped by
    // its id text, which also skips the node itself. The shown name is compared exactly,
    // untrimmed.
    const QTreeWidgetItem* parent = node->parent();
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* sibling = parent->child(i);
        if (sibling->text(0) == id) continue;
        const QTreeWidgetItem* shown = TwinOf(sibling, shapeRoot, viewRoot);
        if (shown && shown->text(0) == name) return true;
    }
    return false;
}

}  // namespace

QStringList CheckDepartmentNames(const platform::StringGrid& grid, int nameCol, int idCol,
                                 const QString& caption, const QTreeWidgetItem* shapeRoot,
                                 const QTreeWidgetItem* viewRoot) {
    QStringList messages;
    for (int i = 1; i < grid.rowCount(); ++i) {
        const QString name = TrimmedField(grid.cell(nameCol, i));
        if (name.isEmpty()) {
            messages << EmptyNameMessage(caption, grid.cell(nameCol, i), EmptyNameForm::NotEmpty);
            break;
        }
        const QString id = TrimmedField(grid.cell(idCol, i));
        // A row whose id is not found below shapeRoot gets no sibling check.
        const QTreeWidgetItem* node = FindIdBelow(shapeRoot, id);
        if (node && siblingShows(node, id, name, shapeRoot, viewRoot))
            messages << SiblingNameMessage(name);
    }
    return messages;
}
