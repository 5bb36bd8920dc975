/*
 * Replaces a view's selection model with one that consults ask_ before the current index moves,
 * and drops any selection that does not keep the current index. SuspendVeto raises and lowers the
 * shared suspended counter for one scope, so nested suspensions stack.
 */
#include "shell/TreeVeto.h"

#include <QAbstractItemView>

namespace shell {

VetoSelectionModel::VetoSelectionModel(QAbstractItemModel* model, QObject* parent, Ask ask)
    : QItemSelectionModel(model, parent), ask_(std::move(ask)) {}

void VetoSelectionModel::setCurrentIndex(const QModelIndex& index, SelectionFlags command) {
    // Re-setting the same index, a suspended model or a missing ask lets the move through; a
    // refusal returns with nothing changed.
    if (index != currentIndex() && suspended == 0 && ask_ && !ask_(index)) return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void VetoSelectionModel::select(const QItemSelection& selection, SelectionFlags command) {
    if (suspended == 0 && !selection.isEmpty()) {
        const QModelIndex current = currentIndex();
        // After a refusal the current index is still the old one, so the view's selection of the
        // new node fails this test and is dropped. An empty selection, which clears, always
        // passes.
        if (!selection.contains(current)) return;
        if (command & (Deselect | Toggle)) return;
    }
    QItemSelectionModel::select(selection, command);
}

VetoSelectionModel* InstallVeto(QAbstractItemView* view, VetoSelectionModel::Ask ask) {
    auto* model = new VetoSelectionModel(view->model(), view, std::move(ask));
    QItemSelectionModel* old = view->selectionModel();
    view->setSelectionModel(model);
    // The replaced model is freed only after the view holds the new one, which the view owns as
    // its parent.
    delete old;
    return model;
}

SuspendVeto::SuspendVeto(QAbstractItemView* view)
    : model_(qobject_cast<VetoSelectionModel*>(view->selectionModel())) {
    if (model_) ++model_->suspended;
}

SuspendVeto::~SuspendVeto() {
    if (model_) --model_->suspended;
}

}  // namespace shell
