// The lists of the selected node: each loader fills sgList from its cache
// file, writing the file first when it is missing; the selected row shows in
// the editor column. Also the id allocators' refill from the category lists.
#include <QAction>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "core/GroupIndex.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "platform/BusyWindow.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/ListLines.h"
#include "shell/SettingsCaptions.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"

using namespace shell;

namespace {

struct ListSource {
    QString file;
    std::function<void()> write;
    void (TfrmMain::*setColumns)();
    ListColumns columns;
};

// One pass: the file is read a line at a time straight into the grid's rows.
// A file that cannot be read leaves the grid empty under its header.
void showList(TfrmMain& window, const ListSource& source) {
    const QString path = window.CacheDir + source.file;
    window.ShownListFile = path;
    if (!ListFileExists(path)) {
        source.write();
        window.tellListFault();
    }
    (window.*source.setColumns)();
    if (source.columns.key < 0 || !ListFileExists(path)) return;
    // A long list is read in steps between which the window repaints and the
    // bar shows how far it got; being busy, it starts no command on the list
    // meanwhile.
    const platform::BusyWindow busy(&window);
    QProgressBar* bar = window.prbMain;
    bool barMoved = false;
    const auto barBack = qScopeGuard([&] {
        if (barMoved) bar->setValue(0);
    });
    FillListGridFromFile(*window.sgList->grid(), path, source.columns, [&](int read, int lines) {
        bar->setRange(0, lines);
        bar->setValue(read);
        barMoved = true;
        platform::BusyWindow::TakeEvents();
    });
}

// A caption's column in a record type's captions of the settings, in field order.
template <class Record>
int columnOf(Record TParamL::*captions, const QString& caption) {
    return IndexOfLabel(ListCaptions(CaptionsOf(captions)), caption);
}

QString statusCaption() {
    return CaptionsOf(&TParamL::CardGroupLabel).Stat;
}

// The first node below the root, in pre-order, whose text is the wanted one.
QTreeWidgetItem* findBelow(QTreeWidget* tree, int rootIndex, const QString& text) {
    for (int i = rootIndex + 1;; ++i) {
        QTreeWidgetItem* node = NodeAt(tree, i);
        if (!node || !node->parent()) return nullptr;
        if (node->text(0) == text) return node;
    }
}

// Refills an allocator with the ids of a category list. An item without a
// name keeps its id taken all the same, so no new item is given it.
void rebuildIndex(TGroupIndex* index, const QString& path, const QString& nameCaption,
                  const QString& idCaption) {
    if (!index) return;
    index->Clear();
    if (!ListFileExists(path)) return;
    const QStringList lines = LoadListFile(path);
    if (lines.isEmpty()) return;
    const QStringList header = SplitCommaText(lines[0]);
    const int nameColumn = IndexOfLabel(header, nameCaption);
    const int idColumn = IndexOfLabel(header, idCaption);
    if (nameColumn < 0 || idColumn < 0) return;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = SplitCommaText(lines[i]);
        if (fields.size() <= std::max(nameColumn, idColumn)) continue;
        const QString id = TrimmedField(fields[idColumn]);
        const QString name = TrimmedField(fields[nameColumn]);
        index->SetIndex(id, name.isEmpty() ? id : name);
    }
}

}  // namespace

void TfrmMain::ClearEditor() {
    LastSelectedRow = 0;
    editStart_ = {};
    platform::StringGrid* editor = sgEdit->grid();
    const int rows = std::min(editor->rowCount(), 20);
    for (int r = 0; r < rows; ++r) editor->setCell(1, r, QString());
}

void TfrmMain::ShowRowInEditor(int row) {
    LastSelectedRow = row;
    if (!tvTree->currentItem()) return;
    const QTreeWidgetItem* root = RootOf(tvShape->currentItem());
    const QString rootText = root ? root->text(0) : QString();
    platform::StringGrid* editor = sgEdit->grid();
    const platform::StringGrid* list = sgList->grid();
    for (int r = 0; r < editor->rowCount(); ++r) editor->setCell(1, r, QString());
    if (ViewName == kRecordView) {
        // A lone blank stands in for an empty note or title: an edit starts from empty.
        const auto shown = [](const QString& cell) {
            return cell == QLatin1String(" ") ? QString() : cell;
        };
        if (rootText == kLocalRecordingRoot) editor->setCell(1, 0, shown(list->cell(1, row)));
        if (rootText == kRecordingRoot) editor->setCell(1, 0, shown(list->cell(8, row)));
    } else {
        if (IndexOfGridLabel(list, CaptionsOf(&TParamL::CardGroupLabel).Stat) < 0) return;
        for (int r = 0; r < editor->rowCount(); ++r)
            editor->setCell(1, r, TrimmedField(list->cell(r, row)));
    }
    sgEdit->setEnabled(true);
}

void TfrmMain::RebuildCardGroupIndex() {
    const CARDGROUP captions = CaptionsOf(&TParamL::CardGroupLabel);
    rebuildIndex(CardGroupIndex.get(), CacheDir + QStringLiteral("Groups.lst"),
                 captions.CardGroupName, captions.CardGroupId);
}

void TfrmMain::RebuildDepIndex() {
    const DEPARTMENT captions = CaptionsOf(&TParamL::DepartmentLabel);
    rebuildIndex(DepIndex.get(), CacheDir + QStringLiteral("Deps.lst"), captions.DepName,
                 captions.DepId);
}

void TfrmMain::RebuildResGroupIndex() {
    const RESGROUP captions = CaptionsOf(&TParamL::ResGroupLabel);
    rebuildIndex(ResGroupIndex.get(), CacheDir + QStringLiteral("Ress.lst"), captions.ResourceName,
                 captions.ResourceId);
}

// ---------------------------------------------------------------- loaders

void TfrmMain::ShowSelectedNode() {
    if (!playerShowing()) ReadSelectedList();
}

void TfrmMain::ReadSelectedList() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return;
    FoundMembersRoot.clear();
    SortedColumn = -1;
    const QString root = RootOf(node)->text(0);
    const bool atRoot = !node->parent();
    const QString text = node->text(0);
    if (root == kCardRoot)
        atRoot ? ShowCardGroupList() : ShowCardList(text);
    else if (root == kDirectoryRoot)
        atRoot ? ShowDepartmentList() : ShowStaffList(text);
    else if (root == kResourceRoot)
        atRoot ? ShowResGroupList() : ShowResourceList(text);
    else if (root == kRecordingRoot)
        ShowRecordingList(atRoot ? QStringLiteral("4") : text);
    else if (root == kCallRoot)
        ShowCallRecordList(atRoot ? QStringLiteral("3") : text);
    else if (root == kLocalRecordingRoot && atRoot)
        ShowRecordingList(QStringLiteral("3"));
    // As the grid shows it, the first row below the header is the current
    // one: the player and the row commands act on it before any click.
    if (sgList->grid()->rowCount() > 1) sgList->grid()->setRow(1);
    // Each list opens on its first column, wherever the last one was scrolled.
    sgList->horizontalScrollBar()->setValue(0);
    // Read anew, the list holds no edit but what its status digits tell.
    tlbEditSave->setEnabled(false);
    pmiListSave->setEnabled(false);
    ShowListRow(1);
    UpdateSaveState();
}

void TfrmMain::ShowCardGroupList() {
    const CARDGROUP captions = CaptionsOf(&TParamL::CardGroupLabel);
    showList(*this, {QStringLiteral("Groups.lst"),
                     [this] { WriteGroupsList(); },
                     &TfrmMain::SetCardGroupListColumns,
                     {columnOf(&TParamL::CardGroupLabel, captions.CardGroupId)}});
    // The list file pads the names with blanks; the list shows them as typed.
    platform::StringGrid& list = *sgList->grid();
    const int name = columnOf(&TParamL::CardGroupLabel, captions.CardGroupName);
    for (int row = 1; name >= 0 && row < list.rowCount(); ++row)
        list.setCell(name, row, TrimmedField(list.cell(name, row)));
}

void TfrmMain::ShowCardList(const QString& groupId) {
    showList(*this, {QStringLiteral("Grp") + groupId + QStringLiteral(".tmp"),
                     [&] { WriteCardGroupCache(groupId); },
                     &TfrmMain::SetCardListColumns,
                     {columnOf(&TParamL::BusinessCardLabel, statusCaption())}});
}

void TfrmMain::ShowDepartmentList() {
    const DEPARTMENT captions = CaptionsOf(&TParamL::DepartmentLabel);
    showList(*this, {QStringLiteral("Deps.lst"),
                     [this] { WriteDepartmentList(); },
                     &TfrmMain::SetDepartmentListColumns,
                     {columnOf(&TParamL::DepartmentLabel, captions.DepId)}});
}

void TfrmMain::ShowStaffList(const QString& departmentId) {
    showList(*this,
             {QStringLiteral("Dep") + departmentId + QStringLiteral(".tmp"),
              [&] { WriteStaffCache(departmentId); },
              &TfrmMain::SetStaffListColumns,
              {columnOf(&TParamL::StaffCardLabel, CaptionsOf(&TParamL::StaffCardLabel).Stat)}});
}

void TfrmMain::ShowResGroupList() {
    const RESGROUP captions = CaptionsOf(&TParamL::ResGroupLabel);
    showList(*this, {QStringLiteral("Ress.lst"),
                     [this] { WriteResGroupList(); },
                     &TfrmMain::SetResGroupListColumns,
                     {columnOf(&TParamL::ResGroupLabel, captions.ResourceId)}});
}

void TfrmMain::ShowResourceList(const QString& categoryId) {
    showList(*this, {QStringLiteral("Res") + categoryId + QStringLiteral(".tmp"),
                     [&] { WriteLocalResourceCache(categoryId); },
                     &TfrmMain::SetResourceListColumns,
                     {columnOf(&TParamL::ResRecordLabel, statusCaption())}});
}

// Kind 3 the local recordings, any other call recordings.
void TfrmMain::ShowRecordingList(const QString& kind) {
    const bool local = kind == QStringLiteral("3");
    showList(*this,
             {QStringLiteral("REC") + kind + QStringLiteral(".tmp"),
              [&] { WriteVoiceRecordCache(kind); },
              local ? &TfrmMain::SetLocalRecordingColumns : &TfrmMain::SetCallRecordingColumns,
              {0, local ? 4 : 7}});
}

void TfrmMain::ShowCallRecordList(const QString& kind) {
    showList(*this, {QStringLiteral("THJL") + kind + QStringLiteral(".tmp"),
                     [&] { WriteCallRecordCache(kind); },
                     &TfrmMain::SetCallRecordColumns,
                     {0}});
}

// ---------------------------------------------------------------- double click

// The root lists of groups, departments and categories open the row's node.
bool TfrmMain::listDrillsDown() const {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node || DepthOf(node) != 0) return false;
    const QString root = node->text(0);
    return root == kCardRoot || root == kDirectoryRoot || root == kResourceRoot;
}

// The recording lists open the row's recording in the player.
bool TfrmMain::listOpensPlayer() const {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return false;
    const QString root = RootOf(node)->text(0);
    const int depth = DepthOf(node);
    return (depth == 0 && root == kLocalRecordingRoot) || (depth == 1 && root == kRecordingRoot);
}

void TfrmMain::sgListDblClick(QObject*) {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return;
    const QString root = RootOf(node)->text(0);
    const int depth = DepthOf(node);
    int row = sgList->grid()->row();
    if (listDrillsDown()) {
        // The list is left: a pending edit is settled first, and the drill
        // goes on into the same record (renamed, maybe) after a save.
        const QStringList record = recordKeyOf(row);
        if (!ConfirmSaveChanges()) return;
        row = rowOfRecord(record, row);
    }
    if (depth == 0 && root == kCardRoot) {
        const CARDGROUP captions = CaptionsOf(&TParamL::CardGroupLabel);
        drillDown(tvTree, columnOf(&TParamL::CardGroupLabel, captions.CardGroupName), row);
    } else if (depth == 0 && root == kDirectoryRoot) {
        const DEPARTMENT captions = CaptionsOf(&TParamL::DepartmentLabel);
        drillDown(tvShape, columnOf(&TParamL::DepartmentLabel, captions.DepId), row);
    } else if (depth == 0 && root == kResourceRoot) {
        const RESGROUP captions = CaptionsOf(&TParamL::ResGroupLabel);
        drillDown(tvShape, columnOf(&TParamL::ResGroupLabel, captions.ResourceId), row);
    } else if (listOpensPlayer()) {
        const bool listed = !sgList->grid()->cell(1, 1).isEmpty();
        if (listed && !HeaderClicked && RecordPlayer) RecordPlayer->show();
    } else if (depth == 1 && root == kCardRoot) {
        sgEdit->setEditable(true);
        if (sgEdit->isEnabled()) sgEdit->setFocus();
    } else if (depth > 0 || (root != kCallRoot && root != kRecordingRoot)) {
        sgEdit->grid()->setRow(0);
    }
}

// Selects the node below the selected root whose text in tree equals the
// list cell; names are padded in their list, so the cell is trimmed.
void TfrmMain::drillDown(QTreeWidget* tree, int column, int row) {
    const int rootIndex = AbsoluteIndex(tvShape, tvShape->currentItem());
    const QTreeWidgetItem* found =
        findBelow(tree, rootIndex, TrimmedField(sgList->grid()->cell(column, row)));
    if (!found) return;
    const int index = AbsoluteIndex(tree, found);
    {
        // The list is shown once, below, rather than once more by the change handler.
        const QSignalBlocker block(tvTree);
        tvTree->setCurrentItem(NodeAt(tvTree, index));
    }
    if (AbsoluteIndex(tvTree, tvTree->currentItem()) != index) return;  // refused
    tvShape->setCurrentItem(NodeAt(tvShape, index));
    ShowSelectedNode();
    UpdateCommandStates(1);
    sgEdit->grid()->setRow(0);
}
