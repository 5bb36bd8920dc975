/*
 * Walks a tree widget in pre-order with QTreeWidgetItemIterator, so that a node's absolute index,
 * the node at an index and the node count each come from one full walk. Separate helpers climb the
 * parent chain to find a node's root and depth.
 */
#include "shell/TreeNodes.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace shell {

namespace {

// QTreeWidgetItemIterator walks in pre-order but takes a non-const tree.
QTreeWidget* mutableTree(const QTreeWidget* tree) {
    // The cast only feeds the iterator; the walks read the items and change nothing.
    return const_cast<QTreeWidget*>(tree);
}

}  // namespace

int NodeCount(const QTreeWidget* tree) {
    int n = 0;
    if (!tree) return 0;
    // The iterator's default flags visit every item, collapsed or hidden ones included, so both
    // trees number their nodes alike.
    for (QTreeWidgetItemIterator it(mutableTree(tree)); *it; ++it) ++n;
    return n;
}

int AbsoluteIndex(const QTreeWidget* tree, const QTreeWidgetItem* node) {
    if (!tree || !node) return -1;
    int n = 0;
    for (QTreeWidgetItemIterator it(mutableTree(tree)); *it; ++it, ++n)
        if (*it == node) return n;
    return -1;
}

// An index at or past the node count ends the walk and gives null.
QTreeWidgetItem* NodeAt(const QTreeWidget* tree, int index) {
    if (!tree || index < 0) return nullptr;
    int n = 0;
    for (QTreeWidgetItemIterator it(mutableTree(tree)); *it; ++it, ++n)
        if (n == index) return *it;
    return nullptr;
}

const QTreeWidgetItem* RootOf(const QTreeWidgetItem* node) {
    while (node && node->parent()) node = node->parent();
    return node;
}

int DepthOf(const QTreeWidgetItem* node) {
    int depth = 0;
    while (node && node->parent()) {
        node = node->parent();
        ++depth;
    }
    return depth;
}

// Recurses once per level, so the stack depth follows the subtree's height.
void ExpandSubtree(QTreeWidgetItem* node) {
    if (!node) return;
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i) ExpandSubtree(node->child(i));
}

}  // namespace shell
