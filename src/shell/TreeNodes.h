#pragma once
// Names of the navigation trees' roots and views, and the walk over a tree
// widget by absolute index: a node's position in the pre-order of the whole
// tree, counting from 0, which is how the visible tree and its hidden twin
// name the same node.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

inline const QString kCardRoot = QStringLiteral("名片管理");
inline const QString kDirectoryRoot = QStringLiteral("内部通讯");
inline const QString kResourceRoot = QStringLiteral("本地资讯");
inline const QString kCallRoot = QStringLiteral("通话记录");
inline const QString kRecordingRoot = QStringLiteral("通话录音管理");
inline const QString kLocalRecordingRoot = QStringLiteral("本地录音管理");

inline const QString kCardView = QStringLiteral("名片管理");
inline const QString kRecordView = QStringLiteral("录音管理");

int NodeCount(const QTreeWidget* tree);
// -1 when the node is null or not in the tree.
int AbsoluteIndex(const QTreeWidget* tree, const QTreeWidgetItem* node);
// Null outside 0..NodeCount - 1.
QTreeWidgetItem* NodeAt(const QTreeWidget* tree, int index);
// The depth-0 ancestor, or the node itself for a root; null for null.
const QTreeWidgetItem* RootOf(const QTreeWidgetItem* node);
// 0 for a root.
int DepthOf(const QTreeWidgetItem* node);
// The node and its whole subtree expanded.
void ExpandSubtree(QTreeWidgetItem* node);

}  // namespace shell
