// Saving the lists of containers shown at the card-view roots (card groups,
// departments, categories) and storing the containers' order after a move.
#include <QTreeWidget>
#include <vector>

#include "core/AppException.h"
#include "core/GroupIndex.h"
#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "database/RowSavers.h"
#include "database/StatusDigit.h"
#include "editing/ContainerLists.h"
#include "editing/GridColumns.h"
#include "platform/DiskSpace.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

namespace {

// The first top-level item whose first column equals text; null when there is none.
QTreeWidgetItem* topLevelNamed(const QTreeWidget* tree, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
    return nullptr;
}

// The visible tree's node standing where the hidden tree's root stands.
QTreeWidgetItem* viewRootOf(const TfrmMain& window, const QTreeWidgetItem* shapeRoot) {
    // The hidden tree's root is found again in the visible tree by its absolute index.
    return shell::NodeAt(window.tvTree, shell::AbsoluteIndex(window.tvShape, shapeRoot));
}

QChar firstChar(const QString& text) {
    // An empty cell gives a null character, which reads as status 1, that is, not changed.
    return text.isEmpty() ? QChar() : text.front();
}

bool showWarnings(const QStringList& messages) {
    // One modal warning per message. The answer is true when there was any, and callers then stop
    // the save.
    for (const QString& text : messages)
        platform::MessageBox(text, QStringLiteral("警告"),
                             platform::MB_OK | platform::MB_ICONWARNING);
    return !messages.isEmpty();
}

bool writeListFile(const QString& path, const QStringList& lines) {
    // A list-file failure is shown as an application error and answered with false instead of
    // being passed on.
    try {
        SaveListFile(path, lines);
        return true;
    } catch (const ListFileError& e) {
        AppException(2, e.message).Show();
        return false;
    }
}

// What sets one list of containers apart.
template <class R>
struct ContainerTable {
    // Settings member holding this kind's captions, used to locate the grid's columns.
    R TParamL::*captions;
    // Text of the hidden tree's top-level node for this kind.
    const QString& root;
    // Joined to the window's CacheDir.
    const char* fileName;
    QString R::*name;
    QString R::*id;
    // Called once per stored row; -1 means failure.
    int (TDBApp::*update)(const R&);
    // The query of a container's stored order, which a rename keeps; null
    // when the grid's order cell is stored.
    const char* storedOrderSql;
};

// Every one of the three tables gives an order query, so a list save keeps each stored order. Only
// the order saves below change it.
const ContainerTable<CARDGROUP> kGroups{&TParamL::CardGroupLabel,
                                        shell::kCardRoot,
                                        "Groups.lst",
                                        &CARDGROUP::CardGroupName,
                                        &CARDGROUP::CardGroupId,
                                        &TDBApp::UpdateGroup,
                                        "SELECT Grp_Order FROM GrpCard WHERE Grp_Id="};
const ContainerTable<RESGROUP> kCategories{&TParamL::ResGroupLabel,
                                           shell::kResourceRoot,
                                           "Ress.lst",
                                           &RESGROUP::ResourceName,
                                           &RESGROUP::ResourceId,
                                           &TDBApp::UpdateResourceGroup,
                                           "SELECT RGrp_Order FROM GrpResource WHERE RGrp_Id="};
const ContainerTable<DEPARTMENT> kDepartments{&TParamL::DepartmentLabel,
                                              shell::kDirectoryRoot,
                                              "Deps.lst",
                                              &DEPARTMENT::DepName,
                                              &DEPARTMENT::DepId,
                                              &TDBApp::UpdateDepartment,
                                              "SELECT Dep_Order FROM Department WHERE Dep_Id="};

QString storedOrder(TDBApp& db, const char* sql, const QString& id) {
    // An id that does not parse gives "0" without a query. Otherwise the parsed number, not the id
    // text, is appended: id "12" makes "... WHERE Grp_Id=12". No row also gives "0".
    int number = 0;
    if (!TDBManage::ParseId(id, number)) return QStringLiteral("0");
    const DbResult result = db.Query(QString::fromLatin1(sql) + QString::number(number));
    return result.hasRows() ? result.text(1, 0) : QStringLiteral("0");
}

// The rows carrying the modified bit, and the current row, which the editor
// may have changed.
std::vector<int> rowsToStore(const platform::StringGrid& grid, int statCol) {
    std::vector<int> rows;
    // Row 0 is the caption row and is skipped.
    for (int r = 1; r < grid.rowCount(); ++r)
        if (r == grid.row() || StatusIsChanged(firstChar(grid.cell(statCol, r)))) rows.push_back(r);
    return rows;
}

// All of them in one transaction: one failure stores none.
template <class R>
bool storeAll(TDBApp& db, const platform::StringGrid& grid, const editing::ColumnMap<R>& columns,
              const ContainerTable<R>& kind) {
    // One transaction for all rows. An early return skips Commit, and a transaction that cannot be
    // opened stores nothing.
    TDBManage::ScopedTransaction transaction(db);
    if (!transaction.IsOpen()) return false;
    for (int r : rowsToStore(grid, columns[&R::Stat])) {
        R record = columns.record(grid, r);
        // The database gets the written digit. An unchanged current row keeps its digit, since
        // only the changed bit is moved.
        record.Stat = StatusChangedToSent(firstChar(record.Stat));
        if (kind.storedOrderSql)
            record.Order = storedOrder(db, kind.storedOrderSql, record.*kind.id);
        // The first failure ends the loop; later rows are not tried.
        if ((db.*kind.update)(record) == -1) return false;
    }
    return transaction.Commit();
}

// A failure on a full disk is told; any other leaves Save enabled only.
template <class R>
bool storeRows(TDBApp& db, const platform::StringGrid& grid, const editing::ColumnMap<R>& columns,
               const ContainerTable<R>& kind) {
    if (storeAll(db, grid, columns, kind)) return true;
    // The fault text is read after the failure; when it is empty nothing is shown and the caller
    // only gets false.
    if (!db.WriteFaultText().isEmpty()) AppException(2, db.WriteFaultText()).Show();
    return false;
}

// A container list being saved: the grid, its columns and the tree roots.
template <class R>
struct ListSave {
    TfrmMain& window;
    const ContainerTable<R>& kind;
    platform::StringGrid& grid;
    editing::ColumnMap<R> columns;
    // The hidden tree's root for this kind; null when the tree has none. Each caller checks it.
    QTreeWidgetItem* shapeRoot = nullptr;
    // The visible twin of shapeRoot; null when there is no shapeRoot.
    QTreeWidgetItem* viewRoot = nullptr;

    ListSave(TfrmMain& w, const ContainerTable<R>& k)
        : window(w), kind(k), grid(*w.sgList->grid()) {}
    // Only valid after prepare has confirmed that ParamL is set.
    const R& captions() const { return (*ParamL).*kind.captions; }
    bool prepare() {
        // Columns are located by the settings' captions; when that fails nothing is changed and
        // the save ends.
        if (!DBApp || !ParamL || !columns.locate(captions())) return false;
        shapeRoot = topLevelNamed(window.tvShape, kind.root);
        viewRoot = shapeRoot ? viewRootOf(window, shapeRoot) : nullptr;
        return true;
    }
    int col(QString R::*field) const { return columns[field]; }
    // Rows 0 to the last: `visit` sees each data row that was modified, after
    // its digit became the saved one; every row then goes into the file.
    template <class Visit>
    bool finish(Visit visit) {
        // Runs after the database was stored. A failing file write still answers false, although
        // the rows are already in the database.
        QStringList lines;
        const int statCol = col(&R::Stat);
        for (int r = 0; r < grid.rowCount(); ++r) {
            // Row 0 is read too, but only data rows can be visited.
            const QChar digit = firstChar(grid.cell(statCol, r));
            if (r > 0 && StatusIsChanged(digit)) {
                grid.setCell(statCol, r, QString(StatusChangedToSent(digit)));
                // The visitor gets the trimmed id and the name as the cell holds it.
                visit(r, TrimmedField(grid.cell(col(kind.id), r)), grid.cell(col(kind.name), r));
            }
            lines << JoinGridRow(grid, r);
        }
        return writeListFile(window.CacheDir + QString::fromLatin1(kind.fileName), lines);
    }
};

// Card groups and categories: unique names, only the root's own children
// renamed in the tree.
template <class R>
bool saveFlatList(TfrmMain& window, const ContainerTable<R>& kind, EmptyNameForm emptyForm,
                  TGroupIndex* index, bool renumberGrid) {
    ListSave<R> save(window, kind);
    if (!save.prepare()) return false;
    // Names are checked before anything is stored, so a duplicate stores no row.
    if (showWarnings(CheckUniqueNames(save.grid, save.col(kind.name), save.captions().*kind.name,
                                      emptyForm)))
        return false;
    if (!save.shapeRoot || !storeRows(*DBApp, save.grid, save.columns, kind)) return false;
    // After storing, the order cells become 1 to n in grid order, so the list file gets the rows'
    // positions. The database keeps its stored order.
    if (renumberGrid)
        for (int r = 1; r < save.grid.rowCount(); ++r)
            save.grid.setCell(save.col(&R::Order), r, QString::number(r));
    return save.finish([&](int, const QString& id, const QString& name) {
        // Only the root's own children are searched; an id the tree lacks is skipped and no node
        // is added.
        QTreeWidgetItem* node = FindChildId(save.shapeRoot, id);
        if (!node) return;
        if (QTreeWidgetItem* shown = TwinOf(node, save.shapeRoot, save.viewRoot))
            shown->setText(0, name);
        // The index is updated only for containers found in the tree.
        if (index) index->SetIndex(id, name);
    });
}

// --- order saves ---

struct OrderKind {
    const QString& root;
    QString fileName;
    // Writes this kind's list file afresh from the window.
    void (TfrmMain::*writeList)();
    QString idCaption;
    QString orderCaption;
    // Whether ids are taken from every level below the root or only from its children.
    bool allLevels;
    // Stores one line's items under the caption header of the kind.
    std::function<int(const QStringList& fileHeader, QStringList& items)> store;
};

// Makes sure the list file exists, loads it, renumbers its lines by the tree's order, and stores
// every matched line in one transaction. The file is rewritten only when the commit succeeds. Any
// failure ends the save silently.
void storeOrder(TfrmMain& window, const OrderKind& kind) {
    const QTreeWidgetItem* root = topLevelNamed(window.tvShape, kind.root);
    if (!DBApp || !root) return;
    const QString path = window.CacheDir + kind.fileName;
    // The cache folder is emptied after each save; the order must not be lost.
    if (!ListFileExists(path)) (window.*kind.writeList)();
    QStringList lines;
    try {
        // A file that cannot be loaded ends the save with nothing stored.
        lines = LoadListFile(path);
    } catch (const ListFileError&) {
        return;
    }
    RenumberedList renumbered;
    if (!RenumberListLines(lines, kind.idCaption, kind.orderCaption, IdsBelow(root, kind.allLevels),
                           !kind.allLevels, renumbered))
        return;
    // Split before the transaction; a store callback can use it to find columns by caption.
    const QStringList fileHeader = SplitCommaText(lines.front());
    TDBManage::ScopedTransaction transaction(*DBApp);
    if (!transaction.IsOpen()) return;
    // Each line is copied, since a saver tidies its fields in place; the renumbered lines stay as
    // they were.
    for (QStringList items : renumbered.matched)
        if (kind.store(fileHeader, items) == -1) return;
    // The file is rewritten only after the database took every line, so the two agree.
    if (transaction.Commit()) writeListFile(path, renumbered.lines);
}

}  // namespace

bool TfrmMain::SaveCardGroupList() {
    return saveFlatList(*this, kGroups, EmptyNameForm::NotEmpty, CardGroupIndex.get(), false);
}

bool TfrmMain::SaveResGroupList() {
    return saveFlatList(*this, kCategories, EmptyNameForm::Illegal, ResGroupIndex.get(), true);
}

bool TfrmMain::SaveDepartmentList() {
    // Unlike the flat lists, a missing tree root stops the save before the names are checked,
    // because the check needs the tree.
    ListSave<DEPARTMENT> save(*this, kDepartments);
    if (!save.prepare() || !save.shapeRoot) return false;
    const DEPARTMENT& captions = save.captions();
    if (showWarnings(CheckDepartmentNames(save.grid, save.col(&DEPARTMENT::DepName),
                                          save.col(&DEPARTMENT::DepId), captions.DepName,
                                          save.shapeRoot, save.viewRoot)))
        return false;
    if (!storeRows(*DBApp, save.grid, save.columns, kDepartments)) return false;
    return save.finish([&](int, const QString& id, const QString& name) {
        // Searched at every level below the root. A known node without a visible twin is not
        // renamed and gets nothing added.
        QTreeWidgetItem* node = FindIdBelow(save.shapeRoot, id);
        if (QTreeWidgetItem* shown = node ? TwinOf(node, save.shapeRoot, save.viewRoot) : nullptr) {
            shown->setText(0, name);
        } else if (!node) {
            // A department the tree does not know yet becomes a top department.
            new QTreeWidgetItem(save.shapeRoot, {id});
            if (save.viewRoot) new QTreeWidgetItem(save.viewRoot, {name});
        }
        // The index is updated whether the node was found or added.
        if (DepIndex) DepIndex->SetIndex(id, name);
    });
}

void TfrmMain::SaveCardGroupOrder() {
    if (!ParamL) return;
    const CARDGROUP& captions = ParamL->CardGroupLabel;
    storeOrder(*this, {shell::kCardRoot, QStringLiteral("Groups.lst"), &TfrmMain::WriteGroupsList,
                       captions.CardGroupId, captions.Order, false,
                       [&](const QStringList&, QStringList& items) {
                           return SaveGroupRow(DBApp, CaptionHeader(captions), items);
                       }});
}

void TfrmMain::RenumberResGroups() {
    if (!ParamL) return;
    const RESGROUP& captions = ParamL->ResGroupLabel;
    storeOrder(*this, {shell::kResourceRoot, QStringLiteral("Ress.lst"),
                       &TfrmMain::WriteResGroupList, captions.ResourceId, captions.Order, false,
                       [&](const QStringList&, QStringList& items) {
                           return SaveResourceGroupRow(DBApp, CaptionHeader(captions), items);
                       }});
}

void TfrmMain::RenumberDepartments() {
    if (!ParamL) return;
    const DEPARTMENT& captions = ParamL->DepartmentLabel;
    storeOrder(*this, {shell::kDirectoryRoot, QStringLiteral("Deps.lst"),
                       &TfrmMain::WriteDepartmentList, captions.DepId, captions.Order, true,
                       [&](const QStringList& fileHeader, QStringList& items) {
                           // The parent is read by the file header's caption; a caption missing
                           // from the file gives an empty parent.
                           const QString parent =
                               items.value(IndexOfLabel(fileHeader, captions.ParentDepId));
                           return SaveDepartmentRow(DBApp, CaptionHeader(captions), items, parent);
                       }});
}
