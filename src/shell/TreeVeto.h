#pragma once
// A selection model for a tree whose current node may only change when the
// owner agrees. Qt's views move the current index first and tell afterwards;
// this model asks before the move, and a refused move changes nothing, so the
// view never shows the new node and no change notification is sent.
#include <QItemSelectionModel>
#include <functional>

class QAbstractItemView;

namespace shell {

class VetoSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    // Answers whether the current node may become target.
    using Ask = std::function<bool(const QModelIndex& target)>;

    VetoSelectionModel(QAbstractItemModel* model, QObject* parent, Ask ask);

    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override;
    // The selection follows the current node: a selection that leaves the
    // current node out, or deselects it, is one whose move was refused.
    void select(const QItemSelection& selection, SelectionFlags command) override;
    using QItemSelectionModel::select;

    // The program's own moves that must not ask (restoring a node after a
    // move among its siblings) run while this is above zero.
    int suspended = 0;

private:
    Ask ask_;
};

// Installs the model on the tree view, replacing (and freeing) its own.
VetoSelectionModel* InstallVeto(QAbstractItemView* view, VetoSelectionModel::Ask ask);

// Lets the program move the selection without asking, for one scope.
class SuspendVeto {
public:
    explicit SuspendVeto(QAbstractItemView* view);
    ~SuspendVeto();
    SuspendVeto(const SuspendVeto&) = delete;
    SuspendVeto& operator=(const SuspendVeto&) = delete;

private:
    VetoSelectionModel* model_;
};

}  // namespace shell
