// The tree's commands on containers: their wiring, Modify (the container's
// row of its root's list, ready for renaming in the editor) and the moves
// among siblings. New and Remove have files of their own.
#include <QAction>
#include <QToolButton>
#include <QTreeWidget>

#include "database/GridRows.h"
#include "editing/TreeKinds.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

using namespace editing;
using shell::AbsoluteIndex;
using shell::NodeAt;
using shell::RootOf;

namespace {

// The list row, from the last up, holding this id and name; -1 when none.
// The lists pad their cells with blanks, the trees do not.
int rowOf(const platform::StringGrid& list, const ContainerKindInfo& kind, const QString& id,
          const QString& name) {
    const int idColumn = IndexOfLabel(kind.captions, kind.idCaption);
    const int nameColumn = IndexOfLabel(kind.captions, kind.nameCaption);
    if (idColumn < 0 || nameColumn < 0) return -1;
    for (int row = list.rowCount() - 1; row >= 1; --row)
        if (TrimmedField(list.cell(idColumn, row)) == id &&
            TrimmedField(list.cell(nameColumn, row)) == name)
            return row;
    return -1;
}

// Both trees move the selected node; the order is stored by its kind. The
// selection stays on the moved node, and its list with it: a pending edit
// is settled first, since storing the order ends what the list's Save
// state tells.
void moveSelected(TfrmMain& window, bool up) {
    const QTreeWidgetItem* shape = window.tvShape->currentItem();
    if (!shape || !shape->parent() || !window.ConfirmSaveChanges()) return;
    const std::optional<ContainerKind> kind = KindOfRoot(RootOf(shape)->text(0));
    for (QTreeWidget* tree : {window.tvTree, window.tvShape})
        up ? window.MoveNodeUp(tree->currentItem()) : window.MoveNodeDown(tree->currentItem());
    if (kind) StoreContainerOrder(window, *kind);
    window.UpdateCommandStates(window.sgList->grid()->row());
}

}  // namespace

void TfrmMain::ConnectTreeCommands() {
    const auto wire = [this](QToolButton* button, QAction* item, void (TfrmMain::*handler)()) {
        connect(button, &QToolButton::clicked, this, handler);
        if (item) connect(item, &QAction::triggered, this, handler);
    };
    wire(tlbTreeNewSub, pmiTreeNewSub, &TfrmMain::mmiEditNewSubClick);
    wire(tlbTreeModifySub, pmiTreeEdit, &TfrmMain::mmiEditModifySubClick);
    wire(tlbTreeRemoveSub, pmiTreeRemoveSub, &TfrmMain::mmiEditRemoveSubClick);
    wire(tlbTreeUpSub, nullptr, &TfrmMain::mmiEditUpSubClick);
    wire(tlbTreeDownSub, nullptr, &TfrmMain::mmiEditDownSubClick);
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, &TfrmMain::mmiEditModifySubClick);
}

void TfrmMain::mmiEditModifySubClick() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (playerShowing() || !node || !node->parent()) return;
    EditSelectedSub();
    UpdateCommandStates(1);
}

void TfrmMain::EditSelectedSub() {
    const QTreeWidgetItem* shape = tvShape->currentItem();
    const QTreeWidgetItem* view = tvTree->currentItem();
    if (!shape || !shape->parent() || !view) return;
    const QString id = TrimmedField(shape->text(0));
    const QString name = TrimmedField(view->text(0));
    QTreeWidgetItem* root = const_cast<QTreeWidgetItem*>(RootOf(view));
    // tvTree first: its ask-to-save step must still find the shown list's
    // node in tvShape. A refused change leaves both trees where they were.
    tvTree->setCurrentItem(root);
    if (tvTree->currentItem() != root) return;
    tvShape->setCurrentItem(NodeAt(tvShape, AbsoluteIndex(tvTree, root)));
    ShowSelectedNode();
    if (const std::optional<ContainerKind> kind = KindOfRoot(root->text(0))) {
        platform::StringGrid& list = *sgList->grid();
        const int row = rowOf(list, KindInfo(*kind), id, name);
        if (row > 0) {
            list.setRow(row);
            ShowListRow(row);
        }
    }
    sgEdit->setEditable(true);
    sgEdit->grid()->setRow(0);
    sgEdit->grid()->setCol(1);
    if (sgEdit->isVisible() && sgEdit->isEnabled() && sgEdit->focusPolicy() != Qt::NoFocus)
        sgEdit->setFocus();
}

void TfrmMain::mmiEditUpSubClick() {
    if (!playerShowing()) moveSelected(*this, true);
}

void TfrmMain::mmiEditDownSubClick() {
    if (!playerShowing()) moveSelected(*this, false);
}
