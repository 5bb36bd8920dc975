// The two trees of the current view: tvTree shows the names, its hidden twin
// tvShape the ids, node for node. Both are rebuilt from two tree text files
// written from the view's category lists, and selected together.
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/GroupIndex.h"
#include "core/ParamL.h"
#include "database/ListFile.h"
#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/MessageService.h"
#include "platform/StringGridView.h"
#include "shell/EventGuard.h"
#include "shell/RepaintingExportProgress.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeLines.h"
#include "shell/TreeNodes.h"
#include "shell/TreeVeto.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"

using namespace shell;

namespace {

const QString kTreeViewFile = QStringLiteral("TreeView.tmp");
const QString kTreeShapeFile = QStringLiteral("TreeShape.tmp");

void showError(const QString& text) {
    platform::MessageBox(text, QStringLiteral("错误"), platform::MB_OK);
}

CategoryColumns groupColumns() {
    const CARDGROUP c = CaptionsOf(&TParamL::CardGroupLabel);
    return {c.CardGroupName, c.CardGroupId, c.Level, false,
            QStringLiteral("名片分组装载错误，忽略此错误！")};
}

CategoryColumns departmentColumns() {
    const DEPARTMENT c = CaptionsOf(&TParamL::DepartmentLabel);
    return {c.DepName, c.DepId, c.Level, true, QStringLiteral("部门层次装载有错误，忽略此错误！")};
}

CategoryColumns resourceColumns() {
    const RESGROUP c = CaptionsOf(&TParamL::ResGroupLabel);
    return {c.ResourceName, c.ResourceId, c.Level, true,
            QStringLiteral("资讯组层次装载有错误，忽略此错误！")};
}

// Both record category lists are read with the captions of the call groups.
CategoryColumns recordKindColumns(const QString& badLevelMessage) {
    const THJLGROUP c = CaptionsOf(&TParamL::ThjlGroupLabel);
    return {c.THJLName, c.THJLId, c.Level, true, badLevelMessage};
}

void appendListLines(const QString& path, const CategoryColumns& columns, TreeLines& tree) {
    if (ListFileExists(path)) AppendCategoryLines(LoadListFile(path), columns, tree, showError);
}

// Builds the items unattached and adds the roots at once, so the view is
// told once instead of once per node.
void fillTree(QTreeWidget* tree, const std::vector<TreeNodeLine>& nodes) {
    std::vector<QTreeWidgetItem*> parents;
    QList<QTreeWidgetItem*> roots;
    for (const TreeNodeLine& node : nodes) {
        parents.resize(size_t(node.depth));
        auto* item = new QTreeWidgetItem(QStringList{node.text});
        if (node.depth == 0)
            roots.append(item);
        else
            parents.back()->addChild(item);
        parents.push_back(item);
    }
    tree->addTopLevelItems(roots);
}

void clearTree(QTreeWidget* tree) {
    const QSignalBlocker block(tree);
    tree->clear();
}

}  // namespace

void TfrmMain::connectNavigation() {
    VetoSelectionModel* veto = InstallVeto(tvTree, [this](const QModelIndex& target) {
        bool allow = true;
        guardedDispatch(tvTree, [&] {
            tvTreeChanging(tvTree, tvTree->itemFromIndex(target), allow);
            return true;
        });
        return allow;
    });
    // The tree widget hears only the selection model it was built with; its
    // own notifications are passed on from the new one.
    connect(veto, &QItemSelectionModel::currentChanged, tvTree,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                emit tvTree->currentItemChanged(tvTree->itemFromIndex(current),
                                                tvTree->itemFromIndex(previous));
            });
    connect(veto, &QItemSelectionModel::selectionChanged, tvTree,
            [this] { emit tvTree->itemSelectionChanged(); });
    connect(tvTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        guardedDispatch(tvTree, [&] {
            tvTreeChange(tvTree, node);
            return true;
        });
    });
}

bool TfrmMain::playerShowing() const {
    return RecordPlayer && RecordPlayer->isVisible();
}

void TfrmMain::LoadCardTree() {
    ViewName = kCardView;
    rebuildTrees(
        [this](TreeLines& lines) {
            LoadCardCaches();
            lines.append(kCardRoot, kCardRoot);
            appendListLines(CacheDir + QStringLiteral("Groups.lst"), groupColumns(), lines);
            lines.append(kDirectoryRoot, kDirectoryRoot);
            appendListLines(CacheDir + QStringLiteral("Deps.lst"), departmentColumns(), lines);
            lines.append(kResourceRoot, kResourceRoot);
            appendListLines(CacheDir + QStringLiteral("Ress.lst"), resourceColumns(), lines);
        },
        [this] {
            RebuildCardGroupIndex();
            RebuildDepIndex();
            RebuildResGroupIndex();
        });
}

void TfrmMain::LoadRecordTree() {
    ViewName = kRecordView;
    // The list shown once the tree stands, every call record, is exported
    // anew here; the window repaints while it is.
    const RepaintingExportProgress repainting;
    rebuildTrees(
        [this](TreeLines& lines) {
            LoadRecordCaches();
            lines.append(kCallRoot, kCallRoot);
            appendListLines(
                CacheDir + QStringLiteral("Thjl.lst"),
                recordKindColumns(QStringLiteral("通话记录层次装载有错误，忽略此错误！")), lines);
            lines.append(kRecordingRoot, kRecordingRoot);
            appendListLines(
                CacheDir + QStringLiteral("Rec.lst"),
                recordKindColumns(QStringLiteral("录音管理层次装载有错误，忽略此错误！")), lines);
            lines.append(kLocalRecordingRoot, kLocalRecordingRoot);
        },
        [] {});
}

// Any failure leaves both trees empty rather than of different shapes.
bool TfrmMain::rebuildTrees(const std::function<void(TreeLines&)>& makeLines,
                            const std::function<void()>& afterSelection) {
    if (CacheDir.isEmpty()) return false;  // no workspace open
    const platform::BusyWindow busy(this);
    platform::WriteFault fault = platform::WriteFault::None;
    listFault_ = platform::WriteFault::None;
    try {
        deleteCacheFilesForRebuild();
        // The list shown before the rebuild is most often the one shown
        // after it: its file, once written, fills the list from memory.
        const KeepWrittenListFile keepShown(ShownListFile);
        tvTree->setSortingEnabled(false);
        tvShape->setSortingEnabled(false);
        TreeLines lines;
        makeLines(lines);
        RepairTreeIndent(lines.view);
        RepairTreeIndent(lines.shape);
        noteListFault(SaveCacheFile(CacheDir + kTreeViewFile, lines.view));
        noteListFault(SaveCacheFile(CacheDir + kTreeShapeFile, lines.shape));
        const int index = std::max(AbsoluteIndex(tvTree, tvTree->currentItem()), 0);
        loadTreeFiles();
        selectAfterRebuild(index);
        afterSelection();
        // Every list written: a fault met later is news again.
        if (listFault_ == platform::WriteFault::None) listFaultTold_ = listFault_;
        tellListFault();
        return true;
    } catch (const ListFileError& e) {
        fault = e.fault;
    } catch (...) {
    }
    clearTree(tvTree);
    clearTree(tvShape);
    const QString text = QStringLiteral("不能装载分组与部门列表！");
    const QString reason = platform::FaultText(fault, CacheDir);
    showError(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason);
    return false;
}

// The trees and lists show the held copies; the user learns why no list
// file could be written, in the words of a failed rebuild.
void TfrmMain::tellListFault() {
    if (listFault_ == platform::WriteFault::None || listFault_ == listFaultTold_) return;
    listFaultTold_ = listFault_;
    showError(QStringLiteral("不能装载分组与部门列表！\n") +
              platform::FaultText(listFault_, CacheDir));
}

void TfrmMain::loadTreeFiles() {
    const auto view = ParseTreeText(LoadListFile(CacheDir + kTreeViewFile));
    const auto shape = ParseTreeText(LoadListFile(CacheDir + kTreeShapeFile));
    clearTree(tvTree);
    clearTree(tvShape);
    if (!view || !shape || !SameShape(*view, *shape))
        throw ListFileError(QStringLiteral("树文件格式错误"));
    fillTree(tvTree, *view);
    fillTree(tvShape, *shape);
    tvTree->expandAll();
}

// A tree of only one category and the two roots keeps nothing of the
// earlier selection; otherwise the index is clipped to the last node.
void TfrmMain::selectAfterRebuild(int index) {
    const int count = NodeCount(tvTree);
    if (count == 3) index = 0;
    index = std::min(index, count - 1);
    if (index < 0) return;
    tvTree->setCurrentItem(NodeAt(tvTree, index));
    tvShape->setCurrentItem(NodeAt(tvShape, index));
}

void TfrmMain::RepairTreeIndent(QStringList& lines) {
    shell::RepairTreeIndent(lines, showError);
}

void TfrmMain::tvTreeChange(QObject*, QTreeWidgetItem*) {
    if (playerShowing()) return;
    const int index = AbsoluteIndex(tvTree, tvTree->currentItem());
    if (index >= 0 && index < NodeCount(tvShape)) tvShape->setCurrentItem(NodeAt(tvShape, index));
    ClearEditor();
    ShowSelectedNode();
    UpdateCommandStates(1);
}

void TfrmMain::tvTreeChanging(QObject*, QTreeWidgetItem*, bool& AllowChange) {
    if (playerShowing() || NodeCount(tvTree) < 3 || !tlbEditSave->isEnabled()) return;
    AllowChange = ConfirmSaveChanges();
    if (!AllowChange && sgEdit->isEnabled() && sgEdit->focusPolicy() != Qt::NoFocus)
        sgEdit->setFocus();
}

void TfrmMain::MoveNodeUp(QTreeWidgetItem* node) {
    moveNode(node, true);
}

void TfrmMain::MoveNodeDown(QTreeWidgetItem* node) {
    moveNode(node, false);
}

// The node is taken out with its subtree and put back at its new place; the
// current node, when it travelled along, is put back without asking anyone.
void TfrmMain::moveNode(QTreeWidgetItem* node, bool up) {
    QTreeWidgetItem* parent = node ? node->parent() : nullptr;
    if (!parent) return;  // roots never move
    const int index = parent->indexOfChild(node);
    const int target = SiblingMoveTarget(index, parent->childCount(), up);
    if (target < 0) return;
    QTreeWidget* tree = node->treeWidget();
    const bool wasExpanded = node->isExpanded();
    QTreeWidgetItem* current = tree->currentItem();
    {
        const QSignalBlocker block(tree);
        const SuspendVeto suspend(tree);
        parent->takeChild(index);
        parent->insertChild(target, node);
        if (current && tree->currentItem() != current) tree->setCurrentItem(current);
    }
    if (node->childCount() > 0) node->setExpanded(true);
    if (wasExpanded) ExpandSubtree(node);
}
