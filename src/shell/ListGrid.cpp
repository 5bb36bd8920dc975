// What the list grid does as the user moves through it: its wiring, sorting
// by a header click, and the tree menu's expand and collapse.
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "database/GridRows.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/CommandStates.h"
#include "shell/GridSort.h"
#include "shell/HeldClick.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"

namespace {

const QTreeWidgetItem* rootOf(const QTreeWidgetItem* node) {
    while (node->parent()) node = node->parent();
    return node;
}

// The columns of the record lists that hold numbers (id and duration); the
// card lists are never sorted.
QList<int> numericColumnsOf(const QString& root) {
    if (root == QStringLiteral("通话录音管理")) return {0, 6};
    if (root == QStringLiteral("通话记录")) return {0, 5};
    if (root == QStringLiteral("本地录音管理")) return {0, 3};
    return {};
}

}  // namespace

void TfrmMain::wireListGrid() {
    // A keyboard move is a click as well; a mouse click reports itself.
    connect(sgList, &platform::StringGridView::currentCellChanged, this, [this](int col, int row) {
        sgListSelectCell(col, row);
        if (QGuiApplication::mouseButtons() == Qt::NoButton) sgListClick();
    });
    // Rows taken in or out without a move of the current row: the counter follows.
    connect(sgList, &platform::StringGridView::selectedRowsChanged, this, [this] {
        lblCount->setText(shell::RowCounterText(*sgList->grid(), listStatusColumn()));
    });
    connect(sgList, &QAbstractItemView::clicked, this, [this] { sgListClick(); });
    connect(sgList, &QAbstractItemView::doubleClicked, this, [this] { sgListDblClick(sgList); });
    // The ask-to-save step runs while the edited row is still the current one,
    // so that a Yes stores that row and not the one the user moves to.
    sgList->setSelectCellCheck([this](int, int row) { return askBeforeRowChange(row); });
    heldListClick =
        new shell::HeldClick(sgList, [this](const QPoint& at) { return holdsListClickAt(at); });
    connect(sgList, &platform::StringGridView::fixedCellClicked, this,
            &TfrmMain::sgListFixedCellClick);
    // Tab leaves the grid for the next control; the arrows move within it.
    sgList->setTabKeyNavigation(false);
    // Rows are picked as in any list: Ctrl+click takes a row in or out,
    // Shift+click selects from the last row clicked.
    sgList->setScatteredRows(true);
    connect(pmiTreeExpand, &QAction::triggered, this, &TfrmMain::pmiTreeExpandClick);
    connect(pmiTreeClose, &QAction::triggered, this, &TfrmMain::pmiTreeCloseClick);
    // Neither the tree's tool bar nor the edit panel may vanish behind a splitter.
    splHorazontal->setChildrenCollapsible(false);
    splVertical->setChildrenCollapsible(false);
}

// In a call-record list the clicked row is the current recording.
void TfrmMain::sgListClick() {
    if (const QTreeWidgetItem* node = tvShape->currentItem()) {
        const QTreeWidgetItem* owner = node->parent() ? node->parent() : node;
        if (owner->text(0) == QStringLiteral("通话记录")) SelectCurrentRecording();
    }
    HeaderClicked = false;
}

void TfrmMain::sgListFixedCellClick(int column, int) {
    // A double-click that follows on the header must not open the player.
    HeaderClicked = true;
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return;
    const QList<int> numeric = numericColumnsOf(rootOf(node)->text(0));
    if (numeric.isEmpty()) return;
    platform::StringGrid* list = sgList->grid();
    // An empty list has no id in its first row.
    if (TrimmedField(list->cell(0, 1)).compare(QStringLiteral("0")) <= 0) return;
    // The current row follows its record, and a pending edit stays with it.
    const int current = list->row();
    SortAscending = !SortAscending;
    SortedColumn = column;
    const int followed =
        shell::SortGridRows(*list, column, !numeric.contains(column), !SortAscending, current);
    list->setRow(followed);
    ShowListRow(followed);
}

void TfrmMain::ReloadRecordTreeInPlace() {
    reloadTreeInPlace([this] { LoadRecordTree(); });
}

void TfrmMain::ReloadCardTreeInPlace() {
    reloadTreeInPlace([this] { LoadCardTree(); });
}

// The current record stays current and where it showed on the screen: the
// rows above it on the screen stay as many as they were.
void TfrmMain::reloadTreeInPlace(const std::function<void()>& load) {
    platform::StringGrid* list = sgList->grid();
    const int row = list->row();
    const int firstShown = sgList->topRow();
    const QStringList record = recordKeyOf(row);
    const int sorted = SortedColumn;
    load();
    const QTreeWidgetItem* node = tvShape->currentItem();
    int current = std::clamp(row, 1, std::max(list->rowCount() - 1, 1));
    if (node && sorted >= 0) {
        const QList<int> numeric = numericColumnsOf(rootOf(node)->text(0));
        current =
            shell::SortGridRows(*list, sorted, !numeric.contains(sorted), !SortAscending, current);
        SortedColumn = sorted;
    }
    current = rowOfRecord(record, current);
    list->setRow(current);
    ShowListRow(current);
    if (firstShown >= 1) KeepRowOnScreen(current, row - firstShown);
}

void TfrmMain::KeepRowOnScreen(int row, int above) {
    const int rows = sgList->grid()->rowCount();
    if (row >= 1 && row < rows) sgList->setTopRow(std::clamp(row - above, 1, rows - 1));
}

void TfrmMain::SortGrid(platform::StringGrid* grid, int column, bool compareAsText,
                        bool ascending) {
    SortAscending = !ascending;
    if (grid) shell::SortGridRows(*grid, column, compareAsText, ascending);
}

void TfrmMain::pmiTreeExpandClick() {
    if (!playerShowing()) tvTree->expandAll();
}

void TfrmMain::pmiTreeCloseClick() {
    if (playerShowing()) return;
    tvTree->collapseAll();
    ShowSelectedNode();
}
