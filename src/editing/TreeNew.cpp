// New card groups, departments and categories: a fresh id from the kind's
// allocator, a generated name that clashes with none, a row in the database,
// a node in both trees and the current row of the list of containers, ready
// for the user to type the name it is to keep.
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/GroupIndex.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "editing/TreeKinds.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

using namespace editing;
using shell::AbsoluteIndex;
using shell::DepthOf;
using shell::NodeAt;
using shell::RootOf;

namespace {

// What a department's parent id is when it hangs right under the root.
const QString kTopParentId = QStringLiteral("65535");

// The values of the new row, by caption; a caption the sequence lacks
// leaves the row uncreated.
struct NewRow {
    QList<std::pair<QString, QString>> values;
    QList<int> columns;
    bool locate(const QStringList& captions) {
        for (const auto& [caption, value] : values) {
            const int column = IndexOfLabel(captions, caption);
            if (column < 0) return false;
            columns << column;
        }
        return true;
    }
};

// Selects the root in tvTree first, so the ask-to-save step still sees the
// list shown; false when that step refused the change.
bool selectRoot(TfrmMain& window, QTreeWidgetItem* node) {
    QTreeWidgetItem* root = const_cast<QTreeWidgetItem*>(RootOf(node));
    window.tvTree->setCurrentItem(root);
    if (window.tvTree->currentItem() != root) return false;
    window.tvShape->setCurrentItem(NodeAt(window.tvShape, AbsoluteIndex(window.tvTree, root)));
    return true;
}

// The first data row without a status, or a new last row.
int targetRow(const platform::StringGrid& list, int statusColumn) {
    for (int row = 1; row < list.rowCount(); ++row)
        if (TrimmedField(list.cell(statusColumn, row)).isEmpty()) return row;
    return list.rowCount();
}

// The new row becomes current, empty, and shows in the editor.
void fillTargetRow(TfrmMain& window, const NewRow& row, int statusColumn) {
    platform::StringGrid& list = *window.sgList->grid();
    const int target = targetRow(list, statusColumn);
    if (target == list.rowCount()) list.setRowCount(target + 1);
    list.setRow(target);
    list.clearRow(target);
    for (qsizetype i = 0; i < row.values.size(); ++i)
        list.setCell(row.columns[i], target, row.values[i].second);
    window.ShowListRow(target);
}

// The order after every container of the list shown: the new one is listed
// last among its siblings, where the tree first shows it.
QString orderAfterLast(const platform::StringGrid& list, int orderColumn) {
    int last = -1;
    for (int row = 1; row < list.rowCount(); ++row) {
        bool number = false;
        const int order = TrimmedField(list.cell(orderColumn, row)).toInt(&number);
        if (number) last = std::max(last, order);
    }
    return QString::number(last + 1);
}

QStringList gridLines(const platform::StringGrid& list) {
    QStringList lines;
    for (int row = 0; row < list.rowCount(); ++row) lines << JoinGridRow(list, row);
    return lines;
}

void appendNodes(QTreeWidgetItem* view, QTreeWidgetItem* shape, const QString& name,
                 const QString& id) {
    new QTreeWidgetItem(shape, {id});
    new QTreeWidgetItem(view, {name});
}

int insertContainer(ContainerKind kind, const NewRow& row) {
    if (!DBApp) return -1;
    const auto value = [&](int i) { return row.values[i].second; };
    switch (kind) {
        case ContainerKind::CardGroup:
            return DBApp->InsertGroup({value(0), value(1), value(2), value(3), value(4)});
        case ContainerKind::Category:
            return DBApp->InsertResourceGroup({value(0), value(1), value(2), value(3), value(4)});
        case ContainerKind::Department:
            break;
    }
    DEPARTMENT department;
    department.DepName = value(0);
    department.DepId = value(1);
    department.Level = value(2);
    department.Order = value(3);
    department.Stat = value(4);
    department.ParentDepId = value(5);
    return DBApp->InsertDepartment(department);
}

// Creates one container under the given nodes while the list of containers
// of their root is shown; the name is the first free one. False when nothing
// was created.
bool createContainer(TfrmMain& window, ContainerKind kindId, QTreeWidgetItem* view,
                     QTreeWidgetItem* shape, const QString& id,
                     const std::function<QString()>& makeName) {
    const ContainerKindInfo kind = KindInfo(kindId);
    NewRow row{{{kind.nameCaption, QString()},
                {kind.idCaption, id},
                {kind.levelCaption, QString::number(DepthOf(view))},
                {kind.orderCaption, QStringLiteral("0")},
                {kind.statusCaption, QStringLiteral("C")}},
               {}};
    if (kindId == ContainerKind::Department) {
        const QString parent = shape->parent() ? shape->text(0) : kTopParentId;
        row.values.append({kind.parentCaption, parent});
    }
    if (!row.locate(kind.captions)) return false;
    row.values[3].second = orderAfterLast(*window.sgList->grid(), row.columns[3]);
    const QString name = makeName();
    row.values[0].second = name;
    if (TGroupIndex* allocator = AllocatorOf(window, kindId)) allocator->SetIndex(id, name);
    const int stored = insertContainer(kindId, row);
    if (stored < 0) return false;
    row.values[1].second = QString::number(stored);
    appendNodes(view, shape, name, row.values[1].second);
    fillTargetRow(window, row, row.columns[4]);
    SaveContainerList(window.CacheDir + kind.listFile, gridLines(*window.sgList->grid()));
    return true;
}

// Card groups and categories are created at the top of their root, whose
// list the grid then shows, named apart from every row of that list. On a
// nested group or a category the root is selected first, as for departments.
bool createTopContainer(TfrmMain& window, ContainerKind kindId, const QString& id) {
    QTreeWidgetItem* node = window.tvTree->currentItem();
    if (!node || !selectRoot(window, node)) return false;
    const ContainerKindInfo kind = KindInfo(kindId);
    const int nameColumn = IndexOfLabel(kind.captions, kind.nameCaption);
    const platform::StringGrid& list = *window.sgList->grid();
    const auto inList = [&](const QString& name) {
        for (int row = 1; row < list.rowCount(); ++row)
            if (TrimmedField(list.cell(nameColumn, row)) == name) return true;
        return false;
    };
    return createContainer(window, kindId, window.tvTree->currentItem(),
                           window.tvShape->currentItem(), id,
                           [&] { return FirstFreeName(kind.namePrefix, id.toLongLong(), inList); });
}

}  // namespace

void TfrmMain::mmiEditNewSubClick() {
    if (playerShowing()) return;
    if (tlbEditSave->isEnabled()) {
        platform::MessageBox(QStringLiteral("分组列表已修改，请先保存！"), QStringLiteral("提示"),
                             platform::MB_OK);
        return;
    }
    NewSubDispatch();
    UpdateCommandStates(1);
}

void TfrmMain::NewSubDispatch() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node) return;
    const std::optional<ContainerKind> kind = KindOfRoot(RootOf(node)->text(0));
    if (kind) {
        // An allocator with no id left creates nothing.
        TGroupIndex* allocator = AllocatorOf(*this, *kind);
        const QString id = allocator ? allocator->GetNewIndex() : QString();
        if (!id.isEmpty() && kind == ContainerKind::CardGroup) NewCardGroup(id);
        if (!id.isEmpty() && kind == ContainerKind::Department) NewDepartment(id);
        if (!id.isEmpty() && kind == ContainerKind::Category) NewResGroup(id);
    }
    sgEdit->setEnabled(true);
    sgEdit->setEditable(true);
    if (sgEdit->isVisible() && sgEdit->focusPolicy() != Qt::NoFocus) sgEdit->setFocus();
}

void TfrmMain::NewCardGroup(const QString& id) {
    createTopContainer(*this, ContainerKind::CardGroup, id);
}

// The new category gets its place in the stored order at once: categories
// are listed by their order, and "0" would put it first.
void TfrmMain::NewResGroup(const QString& id) {
    if (createTopContainer(*this, ContainerKind::Category, id)) RenumberResGroups();
}

void TfrmMain::NewDepartment(const QString& id) {
    QTreeWidgetItem* view = tvTree->currentItem();
    QTreeWidgetItem* shape = tvShape->currentItem();
    if (!view || !shape || !selectRoot(*this, view)) return;
    // Only the siblings count: a department of that name elsewhere does not.
    const auto sibling = [view](const QString& name) {
        for (int i = 0; i < view->childCount(); ++i)
            if (TrimmedField(view->child(i)->text(0)) == name) return true;
        return false;
    };
    const ContainerKindInfo kind = KindInfo(ContainerKind::Department);
    if (!createContainer(*this, ContainerKind::Department, view, shape, id,
                         [&] { return FirstFreeName(kind.namePrefix, 0, sibling); }))
        return;
    RenumberDepartments();
    // The list shows the departments as stored: the new one below its parent,
    // numbered as the database numbers it, and still the current row.
    platform::StringGrid& list = *sgList->grid();
    const int idColumn = IndexOfLabel(kind.captions, kind.idCaption);
    const QString stored = TrimmedField(list.cell(idColumn, list.row()));
    const bool pending = tlbEditSave->isEnabled();
    ShowDepartmentList();
    for (int row = 1; row < list.rowCount(); ++row)
        if (TrimmedField(list.cell(idColumn, row)) == stored) list.setRow(row);
    ShowListRow(list.row());
    tlbEditSave->setEnabled(pending);
}
