// Removing a card group, department or category from the tree: after the
// user's confirmation the container and everything below it leave the
// database, their member files, the kind's list file, the allocator and
// both trees.
#include <QTreeWidget>

#include "core/GroupIndex.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "editing/TreeKinds.h"
#include "platform/MessageService.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

using namespace editing;
using shell::AbsoluteIndex;
using shell::NodeAt;
using shell::NodeCount;
using shell::RootOf;

namespace {

bool confirmRemoval(const ContainerKindInfo& kind, const QString& name) {
    platform::messages().beep();
    return platform::MessageBox(
               kind.confirmHead + name + kind.confirmTail, QStringLiteral(" 警告 ！ ！ ！ "),
               platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) == platform::IDOK;
}

// The kind's list file, written from the database first when it is missing.
QStringList loadContainerList(TfrmMain& window, const ContainerKindInfo& kind) {
    const QString path = window.CacheDir + kind.listFile;
    if (!ListFileExists(path)) WriteContainerList(window, kind.kind);
    return ListFileExists(path) ? LoadListFile(path) : QStringList();
}

// Where a line's id stands in the list file; -1 when the header lacks a
// caption the kind needs to find its lines.
int idColumnOf(const QStringList& lines, const ContainerKindInfo& kind) {
    if (lines.isEmpty()) return -1;
    const QStringList header = SplitCommaText(lines[0]);
    const int idColumn = IndexOfLabel(header, kind.idCaption);
    if (kind.kind != ContainerKind::Department && IndexOfLabel(header, kind.nameCaption) < 0)
        return -1;
    return idColumn;
}

// All of them or none: a delete that fails takes back those before it.
bool deleteAll(ContainerKind kind, const QStringList& ids) {
    if (!DBApp) return false;
    TDBManage::ScopedTransaction transaction(*DBApp);
    if (!transaction.IsOpen()) return false;
    for (const QString& id : ids)
        if (DeleteContainer(*DBApp, kind, id) < 0) return false;
    return transaction.Commit();
}

// The next sibling, or the first node, takes the selection before the
// removed nodes go.
void dropNodes(TfrmMain& window, QTreeWidgetItem* view, QTreeWidgetItem* shape) {
    QTreeWidgetItem* parent = view->parent();
    QTreeWidgetItem* next = parent->child(parent->indexOfChild(view) + 1);
    window.tvTree->setCurrentItem(next ? next : NodeAt(window.tvTree, 0));
    const int index = AbsoluteIndex(window.tvTree, window.tvTree->currentItem());
    window.tvShape->setCurrentItem(NodeAt(window.tvShape, index));
    delete view;
    delete shape;
}

void removeContainer(TfrmMain& window, ContainerKind kindId) {
    QTreeWidgetItem* view = window.tvTree->currentItem();
    QTreeWidgetItem* shape = window.tvShape->currentItem();
    if (!view || !shape || !view->parent()) return;
    const ContainerKindInfo kind = KindInfo(kindId);
    if (RootOf(view)->text(0) != kind.root || !confirmRemoval(kind, view->text(0))) return;
    QStringList ids;
    for (const QTreeWidgetItem* node : SubtreeOf(shape)) ids << TrimmedField(node->text(0));
    QStringList lines = loadContainerList(window, kind);
    const int idColumn = idColumnOf(lines, kind);
    // A department list that cannot name its lines removes nothing at all.
    if (kindId == ContainerKind::Department && (lines.size() < 2 || idColumn < 0)) return;
    if (!deleteAll(kindId, ids)) return;
    TGroupIndex* allocator = AllocatorOf(window, kindId);
    for (const QString& id : ids) {
        RemoveListFile(window.CacheDir + kind.memberPrefix + id + QStringLiteral(".tmp"));
        if (idColumn >= 0 && DropListLine(lines, idColumn, id) && allocator)
            allocator->DelIndex(id);
    }
    if (!lines.isEmpty()) SaveContainerList(window.CacheDir + kind.listFile, lines);
    dropNodes(window, view, shape);
}

}  // namespace

void TfrmMain::mmiEditRemoveSubClick() {
    if (playerShowing()) return;
    RemoveSelectedSub();
    UpdateCommandStates(1);
}

void TfrmMain::RemoveSelectedSub() {
    if (!tvTree->currentItem()) {
        platform::MessageBox(QStringLiteral("请选择要删除的项目！ "), QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    const QTreeWidgetItem* shape = tvShape->currentItem();
    if (!shape || !shape->parent()) return;
    int index = AbsoluteIndex(tvShape, shape);
    // Pending edits are settled first: they may belong to the list that goes.
    if (!ConfirmSaveChanges()) return;
    const std::optional<ContainerKind> kind = KindOfRoot(RootOf(shape)->text(0));
    if (kind == ContainerKind::CardGroup) RemoveCardGroup();
    if (kind == ContainerKind::Department) RemoveDepartment();
    if (kind == ContainerKind::Category) RemoveResGroup();
    index = std::min(index, NodeCount(tvTree) - 1);
    tvTree->setCurrentItem(NodeAt(tvTree, index));
    tvShape->setCurrentItem(NodeAt(tvShape, index));
}

void TfrmMain::RemoveCardGroup() {
    removeContainer(*this, ContainerKind::CardGroup);
}

void TfrmMain::RemoveDepartment() {
    removeContainer(*this, ContainerKind::Department);
}

void TfrmMain::RemoveResGroup() {
    removeContainer(*this, ContainerKind::Category);
}
