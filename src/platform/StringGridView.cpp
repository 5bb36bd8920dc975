#include "platform/StringGridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace platform {

// ---- the item model ------------------------------------------------------

StringGridModel::StringGridModel(StringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
    if (grid_) grid_->addObserver(this);
    shownHeaderRows_ = headerRows();
}

StringGridModel::~StringGridModel() {
    if (grid_) grid_->removeObserver(this);
}

int StringGridModel::headerRows() const {
    return grid_ && grid_->fixedRows() > 0 && grid_->rowCount() > 0 ? 1 : 0;
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    return grid_->rowCount() - headerRows();
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !grid_ ? 0 : grid_->colCount();
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    if (!grid_ || !index.isValid()) return {};
    const QString& text = grid_->cell(index.column(), gridRow(index.row()));
    if (index.column() == checkColumn_) {
        if (role != Qt::CheckStateRole) return {};
        return text.compare(QLatin1String("1"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                          : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return text;
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !grid_) return {};
    if (orientation == Qt::Horizontal && headerRows() > 0) return grid_->cell(section, 0);
    return {};
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
    if (!grid_ || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const bool fixed =
        index.column() < grid_->fixedCols() || gridRow(index.row()) < grid_->fixedRows();
    if (editable_ && !fixed) f |= Qt::ItemIsEditable;
    if (index.column() == checkColumn_) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool StringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (grid_ && index.isValid() && role == Qt::CheckStateRole && index.column() == checkColumn_) {
        emit checkToggled(index.column(), gridRow(index.row()));
        return true;
    }
    if (!grid_ || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const int row = gridRow(index.row());
    const QString text = value.toString();
    grid_->setCell(index.column(), row, text);
    emit cellEdited(index.column(), row, text);
    return true;
}

void StringGridModel::gridCellsChanged(int firstRow, int lastRow) {
    if (firstRow < shownHeaderRows_)
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, grid_->colCount() - 1));
    const int first = std::max(0, viewRow(firstRow));
    const int last = viewRow(lastRow);
    if (last < first || grid_->colCount() == 0) return;
    emit dataChanged(index(first, 0), index(last, grid_->colCount() - 1));
}

// Rows that touch the header row change what the header shows: start afresh then.
void StringGridModel::gridAboutToInsertRows(int first, int last) {
    const int headerRowsAfter = grid_->fixedRows() > 0 ? 1 : 0;
    resetInsteadOfRows_ = first < shownHeaderRows_ || shownHeaderRows_ != headerRowsAfter;
    if (resetInsteadOfRows_) {
        beginResetModel();
    } else {
        beginInsertRows({}, viewRow(first), viewRow(last));
    }
}

void StringGridModel::gridRowsInserted() {
    if (resetInsteadOfRows_) {
        shownHeaderRows_ = headerRows();
        endResetModel();
    } else {
        endInsertRows();
    }
}

void StringGridModel::gridAboutToRemoveRows(int first, int last) {
    resetInsteadOfRows_ = first < shownHeaderRows_;
    if (resetInsteadOfRows_) {
        beginResetModel();
    } else {
        beginRemoveRows({}, viewRow(first), viewRow(last));
    }
}

void StringGridModel::gridRowsRemoved() {
    if (resetInsteadOfRows_) {
        shownHeaderRows_ = headerRows();
        endResetModel();
    } else {
        endRemoveRows();
    }
}

void StringGridModel::gridAboutToReset() {
    beginResetModel();
}

void StringGridModel::gridReset() {
    shownHeaderRows_ = headerRows();
    endResetModel();
}

void StringGridModel::gridLayoutChanged() {}

void StringGridModel::gridDestroyed() {
    beginResetModel();
    grid_ = nullptr;
    shownHeaderRows_ = 0;
    endResetModel();
}

// ---- the view ------------------------------------------------------------

namespace {

// Hands every keystroke of the in-place editor to the model, not only the
// text left when editing ends, so the owner can follow the typing.
class LiveEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            auto* self = const_cast<LiveEditDelegate*>(this);
            connect(line, &QLineEdit::textEdited, self,
                    [self, line] { emit self->commitData(line); });
        }
        return editor;
    }
};

// A list's lone blank data row stands for no rows at all: it is never shown
// selected, as the row counter counts none.
bool onlyBlankRow(const StringGrid& g) {
    if (g.rowCount() != g.fixedRows() + 1) return false;
    for (const QString& text : g.rowTexts(g.fixedRows()))
        if (!text.trimmed().isEmpty()) return false;
    return true;
}

}  // namespace

StringGridView::StringGridView(StringGrid* grid, QWidget* parent)
    : QTableView(parent), gridModel_(new StringGridModel(grid, this)) {
    setModel(gridModel_);
    setItemDelegate(new LiveEditDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    setRowSelect(true);
    if (grid) grid->addObserver(this);
    // A reset model forgets hidden sections and sizes: the grid's are put back.
    connect(gridModel_, &QAbstractItemModel::modelReset, this, [this] {
        applyLayout(true);
        showGridSelection();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit fixedCellClicked(section, 0); });
    // A click moves the current cell before the selection: a current cell outside
    // the old block waits for the selection change that follows.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid() || selectionModel()->isSelected(current))
                    takeViewSelection();
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeViewSelection(); });
    applyLayout();
    showGridSelection();
}

StringGridView::~StringGridView() {
    if (grid()) grid()->removeObserver(this);
}

void StringGridView::setRowSelect(bool rowSelect) {
    setSelectionBehavior(rowSelect ? SelectRows : SelectItems);
    setSelectionMode(rowSelect ? ContiguousSelection : SingleSelection);
}

void StringGridView::setScatteredRows(bool scattered) {
    setSelectionBehavior(SelectRows);
    setSelectionMode(scattered ? ExtendedSelection : ContiguousSelection);
}

void StringGridView::setEditable(bool editable) {
    gridModel_->setEditable(editable);
    setEditTriggers(editable ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

int StringGridView::leftCol() const {
    return columnAt(0);
}

// Scrolling goes by whole sections, counting only the shown ones.
void StringGridView::setLeftCol(int col) {
    if (col < 0 || col >= model()->columnCount() || isColumnHidden(col)) return;
    QHeaderView* h = horizontalHeader();
    int shownBefore = 0;
    for (int v = 0; v < h->visualIndex(col); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v))) ++shownBefore;
    horizontalScrollBar()->setValue(shownBefore);
}

int StringGridView::topRow() const {
    const int r = rowAt(0);
    return r < 0 ? -1 : gridModel_->gridRow(r);
}

void StringGridView::setTopRow(int row) {
    // A layout still pending after new rows would set the scroll bar again.
    executeDelayedItemsLayout();
    const int vr = gridModel_->viewRow(row);
    if (vr < 0 || vr >= model()->rowCount() || isRowHidden(vr)) return;
    int shownBefore = 0;
    for (int r = 0; r < vr; ++r)
        if (!isRowHidden(r)) ++shownBefore;
    verticalScrollBar()->setValue(shownBefore);
}

int StringGridView::visibleRowCount() const {
    const int height = viewport()->height();
    int count = 0;
    for (int r = rowAt(0); r >= 0 && r < model()->rowCount(); ++r) {
        if (isRowHidden(r)) continue;
        if (rowViewportPosition(r) + rowHeight(r) > height) break;
        ++count;
    }
    return count;
}

void StringGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    const bool rowMoved = selectionBehavior() == SelectRows && current.isValid() &&
                          (!previous.isValid() || current.row() != previous.row());
    const int left = horizontalScrollBar()->value();
    QTableView::currentChanged(current, previous);
    if (rowMoved) horizontalScrollBar()->setValue(left);
}

void StringGridView::mousePressEvent(QMouseEvent* event) {
    picking_ = false;
    if (pickRows(event)) {
        emit mouseDown(event->button(), event->position().toPoint());
        return;
    }
    // The check runs before the view shows the clicked cell: a question it
    // asks must not find that row already highlighted, and a refusal leaves
    // the view as it was.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid() || selectable(at)) {
        pressing_ = true;
        QTableView::mousePressEvent(event);
        pressing_ = false;
        takeViewSelection();
    }
    emit mouseDown(event->button(), event->position().toPoint());
}

// A drag that follows a picking press selects nothing more.
void StringGridView::mouseMoveEvent(QMouseEvent* event) {
    if (picking_ && (event->buttons() & Qt::LeftButton)) return;
    QTableView::mouseMoveEvent(event);
}

void StringGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (!picking_ || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    picking_ = false;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && at == pickedAt_) emit clicked(at);
}

QItemSelectionModel::SelectionFlags StringGridView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    if (selectionBehavior() != SelectRows) return flags;
    const QItemSelectionModel::SelectionFlags rows = QItemSelectionModel::Rows;
    const QEvent::Type type = event ? event->type() : QEvent::None;
    if (type == QEvent::MouseButtonPress) {
        // Nothing is dragged out of a list: a click on a selected row selects
        // it alone at the press, not at the release, so that the grid never
        // holds rows the view no longer shows selected.
        const auto* press = static_cast<const QMouseEvent*>(event);
        const bool plain = !(press->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        if (press->button() == Qt::LeftButton && plain && index.isValid())
            return QItemSelectionModel::ClearAndSelect | rows;
        return flags;
    }
    if (selectionMode() != ExtendedSelection || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseMove)
        return flags;
    // Keys move and extend the selection as one block: only a click picks
    // rows apart, and so the current row never leaves the selection.
    const QItemSelectionModel::SelectionFlags how =
        flags & (QItemSelectionModel::Clear | QItemSelectionModel::Select |
                 QItemSelectionModel::Deselect | QItemSelectionModel::Toggle);
    if (how == QItemSelectionModel::NoUpdate) return QItemSelectionModel::ClearAndSelect | rows;
    if (how & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::SelectCurrent | rows;
    return flags;
}

bool StringGridView::pickRows(const QMouseEvent* event) {
    const Qt::KeyboardModifiers keys =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const QModelIndex at = indexAt(event->position().toPoint());
    StringGrid* g = grid();
    if (selectionMode() != ExtendedSelection || event->button() != Qt::LeftButton || !keys ||
        !at.isValid() || !g || state() != NoState)
        return false;
    picking_ = true;
    pickedAt_ = at;
    const int row = gridModel_->gridRow(at.row());
    if (g->isRowHidden(row)) return true;
    const GridSelection selected = g->selection();
    GridSelection rows;
    int current = row, col = at.column(), anchor = row;
    if (keys & Qt::ShiftModifier) {
        anchor = anchorRow() < 0 ? row : anchorRow();
        rows = (keys & Qt::ControlModifier ? selected : GridSelection()).with(anchor, row);
    } else if (!selected.contains(row)) {
        rows = selected.with(row, row);
    } else {
        rows = selected.without(row);
        current = row == g->row() ? rows.nearest(row) : g->row();
        col = g->col();
        // The current row alone stays selected.
        if (current < 0) return true;
    }
    if (current != g->row()) {
        // The question may read the list anew: what it leaves stands then.
        const GridSelection before = g->selection();
        const int beforeRow = g->row();
        if (!selectable(gridModel_->index(gridModel_->viewRow(current), col))) return true;
        if (g->selection() != before || g->row() != beforeRow) return true;
    }
    const int oldCol = g->col(), oldRow = g->row();
    g->setCol(col);
    g->setSelection(rows, current);
    anchorRow_ = anchor;
    reportChanges(oldCol, oldRow, selected);
    return true;
}

int StringGridView::anchorRow() const {
    const StringGrid* g = grid();
    if (anchorRow_ >= g->fixedRows() && anchorRow_ < g->rowCount()) return anchorRow_;
    return g->row();
}

// A single row selected, by a click, a key or the program, is where the next
// Shift+click starts from.
void StringGridView::noteSingleRow() {
    if (grid()->selection().count() == 1) anchorRow_ = grid()->row();
}

bool StringGridView::selectable(const QModelIndex& current) const {
    const StringGrid* g = grid();
    if (!current.isValid() || !g) return true;
    const int row = gridModel_->gridRow(current.row());
    if (current.column() == g->col() && row == g->row()) return true;
    if (g->isRowHidden(row)) return false;
    return !selectCellCheck_ || selectCellCheck_(current.column(), row);
}

void StringGridView::gridDestroyed() {
    // The model forgets the grid by itself; nothing left to follow here.
}

void StringGridView::applyLayout(bool allRows) {
    const StringGrid* g = grid();
    if (!g) return;
    horizontalHeader()->setVisible(gridModel_->headerRows() > 0);
    for (int c = 0; c < g->colCount(); ++c) {
        const int w = g->colWidth(c);
        setColumnHidden(c, w < 0);
        if (w >= 0) setColumnWidth(c, w);
    }
    verticalHeader()->setDefaultSectionSize(std::max(1, g->defaultRowHeight()));
    if (!allRows && appliedRowHeights_ == g->rowHeightsVersion()) return;
    appliedRowHeights_ = g->rowHeightsVersion();
    applyRowHeights(gridModel_->headerRows(), g->rowCount() - 1);
}

// One pass over the rows; only rows the view shows otherwise are touched. While
// the (never shown) row header has updates off, hiding or sizing a row does not
// look up where the row lies, which walks every row: many rows stay linear.
void StringGridView::applyRowHeights(int first, int last) {
    QHeaderView* rows = verticalHeader();
    const bool updates = rows->updatesEnabled();
    rows->setUpdatesEnabled(false);
    for (int r = first; r <= last; ++r) applyRowHeight(r);
    rows->setUpdatesEnabled(updates);
}

void StringGridView::applyRowHeight(int gridRow) {
    const int h = grid()->rowHeight(gridRow);
    const int vr = gridModel_->viewRow(gridRow);
    if (vr < 0) return;
    if (h <= 0) {
        setRowHidden(vr, true);
    } else if (isRowHidden(vr) || h != rowHeight(vr)) {
        setRowHidden(vr, false);
        setRowHeight(vr, h);
    }
}

// The view followed every earlier change, so only this row needs applying.
void StringGridView::gridRowHeightChanged(int row) {
    const StringGrid* g = grid();
    if (!g) return;
    if (appliedRowHeights_ + 1 != g->rowHeightsVersion()) {
        applyLayout();
        return;
    }
    appliedRowHeights_ = g->rowHeightsVersion();
    applyRowHeights(row, row);
}

void StringGridView::showGridSelection() {
    const StringGrid* g = grid();
    if (!g || syncing_) return;
    syncing_ = true;
    QItemSelectionModel* sm = selectionModel();
    const GridSelection sel = g->selection();
    const int cols = g->colCount();
    if (sel.isEmpty() || cols == 0 || onlyBlankRow(*g)) {
        sm->clear();
    } else {
        const QModelIndex current = gridModel_->index(gridModel_->viewRow(g->row()), g->col());
        sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        const bool rows = selectionBehavior() == SelectRows;
        const int first = rows ? 0 : g->col(), last = rows ? cols - 1 : g->col();
        QItemSelection shown;
        for (const GridSelection::Run& run : sel.runs)
            shown.append(
                QItemSelectionRange(gridModel_->index(gridModel_->viewRow(run.first), first),
                                    gridModel_->index(gridModel_->viewRow(run.last), last)));
        sm->select(shown, QItemSelectionModel::ClearAndSelect);
        noteSingleRow();
    }
    syncing_ = false;
}

// The user moved the selection: the grid takes the block and the current cell.
void StringGridView::takeViewSelection() {
    StringGrid* g = grid();
    if (!g || syncing_ || pressing_) return;
    syncing_ = true;
    const int oldCol = g->col(), oldRow = g->row();
    const GridSelection oldRows = g->selection();
    const QModelIndex current = selectionModel()->currentIndex();
    if (!selectable(current)) {
        // Refused: the view shows the grid's cell again.
        syncing_ = false;
        showGridSelection();
        return;
    }
    // The rows from the ranges: a long block is never listed cell by cell.
    std::vector<GridSelection::Run> runs;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        int first = range.top(), last = range.bottom();
        while (first <= last && isRowHidden(first)) ++first;
        while (last >= first && isRowHidden(last)) --last;
        if (first <= last) runs.push_back({gridModel_->gridRow(first), gridModel_->gridRow(last)});
    }
    GridSelection rows = GridSelection::of(std::move(runs));
    if (!current.isValid() && rows.isEmpty()) {
        g->clearSelection();
    } else {
        const int cur = current.isValid() ? gridModel_->gridRow(current.row()) : rows.top;
        if (rows.isEmpty()) rows = GridSelection(cur, cur);
        if (current.isValid()) g->setCol(current.column());
        g->setSelection(rows, cur);
        noteSingleRow();
    }
    syncing_ = false;
    reportChanges(oldCol, oldRow, oldRows);
}

void StringGridView::reportChanges(int oldCol, int oldRow, const GridSelection& oldRows) {
    const StringGrid* g = grid();
    if (g->col() != oldCol || g->row() != oldRow) emit currentCellChanged(g->col(), g->row());
    if (g->selection() != oldRows) emit selectedRowsChanged();
}

}  // namespace platform
