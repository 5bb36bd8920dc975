#include "platform/StringGrid.h"

#include <algorithm>

namespace platform {

namespace {
const QString kEmpty;
}

StringGrid::StringGrid(int colCount, int rowCount) {
    setColCount(colCount);
    setRowCount(rowCount);
}

StringGrid::~StringGrid() {
    const auto observers = observers_;
    for (StringGridObserver* o : observers) o->gridDestroyed();
}

template <typename F>
void StringGrid::notify(F call) {
    if (updateDepth_ > 0) return;
    // A copy, so an observer may detach itself while being told.
    const auto observers = observers_;
    for (StringGridObserver* o : observers) call(o);
}

void StringGrid::notifyCells(int firstRow, int lastRow) {
    notify([&](StringGridObserver* o) { o->gridCellsChanged(firstRow, lastRow); });
}

void StringGrid::notifyLayout() {
    notify([](StringGridObserver* o) { o->gridLayoutChanged(); });
}

void StringGrid::setColCount(int count) {
    count = std::max(count, 0);
    if (count == cols_) return;
    notify([](StringGridObserver* o) { o->gridAboutToReset(); });
    std::vector<QString> cells(std::size_t(rows_) * std::size_t(count));
    const int keep = std::min(cols_, count);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < keep; ++c)
            cells[std::size_t(r) * count + c] = std::move(cells_[index(c, r)]);
    cells_.swap(cells);
    cols_ = count;
    colWidths_.resize(std::size_t(count), defaultColWidth_);
    currentCol_ = std::clamp(currentCol_, 0, std::max(cols_ - 1, 0));
    notify([](StringGridObserver* o) { o->gridReset(); });
}

void StringGrid::setRowCount(int count) {
    count = std::max(count, 0);
    if (count == rows_) return;
    const int old = rows_;
    if (count > old) {
        notify([&](StringGridObserver* o) { o->gridAboutToInsertRows(old, count - 1); });
    } else {
        notify([&](StringGridObserver* o) { o->gridAboutToRemoveRows(count, old - 1); });
    }
    cells_.resize(std::size_t(count) * std::size_t(cols_));
    rowHeights_.resize(std::size_t(count), defaultRowHeight_);
    rows_ = count;
    if (count > old) {
        notify([](StringGridObserver* o) { o->gridRowsInserted(); });
    } else {
        notify([](StringGridObserver* o) { o->gridRowsRemoved(); });
    }
    clampSelection();
}

bool StringGrid::isValidCell(int col, int row) const {
    return col >= 0 && col < cols_ && validRow(row);
}

const QString& StringGrid::cell(int col, int row) const {
    return isValidCell(col, row) ? cells_[index(col, row)] : kEmpty;
}

void StringGrid::setCell(int col, int row, const QString& text) {
    if (!isValidCell(col, row)) return;
    cells_[index(col, row)] = text;
    notifyCells(row, row);
}

QStringList StringGrid::rowTexts(int row) const {
    QStringList texts;
    if (!validRow(row)) return texts;
    texts.reserve(cols_);
    for (int c = 0; c < cols_; ++c) texts.append(cells_[index(c, row)]);
    return texts;
}

void StringGrid::setRowTexts(int row, const QStringList& fields) {
    setRowTexts(row, QStringList(fields));
}

void StringGrid::setRowTexts(int row, QStringList&& fields) {
    if (!validRow(row)) return;
    const int n = std::min<int>(cols_, fields.size());
    QString* cells = &cells_[index(0, row)];
    for (int c = 0; c < n; ++c) cells[c] = std::move(fields[c]);
    for (int c = n; c < cols_; ++c) cells[c] = QString();
    notifyCells(row, row);
}

QStringList StringGrid::colTexts(int col) const {
    QStringList texts;
    if (col < 0 || col >= cols_) return texts;
    texts.reserve(rows_);
    for (int r = 0; r < rows_; ++r) texts.append(cells_[index(col, r)]);
    return texts;
}

void StringGrid::setColTexts(int col, const QStringList& texts) {
    if (col < 0 || col >= cols_ || rows_ == 0) return;
    const int n = std::min<int>(rows_, texts.size());
    for (int r = 0; r < n; ++r) cells_[index(col, r)] = texts[r];
    for (int r = n; r < rows_; ++r) cells_[index(col, r)] = QString();
    notifyCells(0, rows_ - 1);
}

void StringGrid::clearRow(int row) {
    setRowTexts(row, {});
}

void StringGrid::clear() {
    if (rows_ == 0) return;
    std::fill(cells_.begin(), cells_.end(), QString());
    notifyCells(0, rows_ - 1);
}

void StringGrid::insertRow(int row) {
    if (row < 0 || row > rows_) return;
    notify([&](StringGridObserver* o) { o->gridAboutToInsertRows(row, row); });
    cells_.insert(cells_.begin() + index(0, row), std::size_t(cols_), QString());
    rowHeights_.insert(rowHeights_.begin() + row, defaultRowHeight_);
    ++rows_;
    notify([](StringGridObserver* o) { o->gridRowsInserted(); });
}

void StringGrid::removeRows(int first, int count) {
    if (first < 0 || first >= rows_ || count <= 0) return;
    count = std::min(count, rows_ - first);
    notify([&](StringGridObserver* o) { o->gridAboutToRemoveRows(first, first + count - 1); });
    cells_.erase(cells_.begin() + index(0, first), cells_.begin() + index(0, first + count));
    rowHeights_.erase(rowHeights_.begin() + first, rowHeights_.begin() + first + count);
    rows_ -= count;
    notify([](StringGridObserver* o) { o->gridRowsRemoved(); });
    clampSelection();
}

void StringGrid::moveRow(int from, int to) {
    if (!validRow(from) || !validRow(to) || from == to) return;
    const auto first = cells_.begin() + index(0, std::min(from, to));
    const auto last = cells_.begin() + index(0, std::max(from, to) + 1);
    if (from < to) {
        std::rotate(first, first + cols_, last);
    } else {
        std::rotate(first, last - cols_, last);
    }
    notifyCells(std::min(from, to), std::max(from, to));
}

void StringGrid::swapRows(int a, int b) {
    if (!validRow(a) || !validRow(b) || a == b) return;
    std::swap_ranges(cells_.begin() + index(0, a), cells_.begin() + index(0, a + 1),
                     cells_.begin() + index(0, b));
    notifyCells(std::min(a, b), std::max(a, b));
}

void StringGrid::setFixedRows(int count) {
    count = std::max(count, 0);
    if (count == fixedRows_) return;
    // The header of a view changes with this, so the view starts afresh.
    notify([](StringGridObserver* o) { o->gridAboutToReset(); });
    fixedRows_ = count;
    notify([](StringGridObserver* o) { o->gridReset(); });
    clampSelection();
}

void StringGrid::setFixedCols(int count) {
    count = std::max(count, 0);
    if (count == fixedCols_) return;
    fixedCols_ = count;
    notifyLayout();
}

int StringGrid::colWidth(int col) const {
    return col >= 0 && col < cols_ ? colWidths_[std::size_t(col)] : defaultColWidth_;
}

void StringGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= cols_ || colWidths_[std::size_t(col)] == width) return;
    colWidths_[std::size_t(col)] = width;
    notifyLayout();
}

int StringGrid::rowHeight(int row) const {
    return validRow(row) ? rowHeights_[std::size_t(row)] : defaultRowHeight_;
}

void StringGrid::setRowHeight(int row, int height) {
    if (!validRow(row) || rowHeights_[std::size_t(row)] == height) return;
    rowHeights_[std::size_t(row)] = height;
    ++rowHeightsVersion_;
    notifyLayout();
}

void StringGrid::setDefaultColWidth(int width) {
    defaultColWidth_ = width;
    std::fill(colWidths_.begin(), colWidths_.end(), width);
    notifyLayout();
}

void StringGrid::setDefaultRowHeight(int height) {
    defaultRowHeight_ = height;
    std::fill(rowHeights_.begin(), rowHeights_.end(), height);
    ++rowHeightsVersion_;
    notifyLayout();
}

void StringGrid::setRow(int row) {
    if (row == -1) {
        clearSelection();
        return;
    }
    if (row < fixedRows_ || row >= rows_) return;
    setSelection(row, row, row);
}

void StringGrid::setCol(int col) {
    if (col < 0 || col >= cols_ || col == currentCol_) return;
    currentCol_ = col;
    notify([](StringGridObserver* o) { o->gridSelectionChanged(); });
}

void StringGrid::setSelection(int top, int bottom, int current) {
    if (top > bottom) std::swap(top, bottom);
    top = std::max(top, fixedRows_);
    bottom = std::min(bottom, rows_ - 1);
    if (top > bottom) return;
    if (current < top || current > bottom) current = top;
    if (selection_.top == top && selection_.bottom == bottom && currentRow_ == current) return;
    selection_ = {top, bottom};
    currentRow_ = current;
    notify([](StringGridObserver* o) { o->gridSelectionChanged(); });
}

void StringGrid::clearSelection() {
    if (currentRow_ < 0 && selection_.isEmpty()) return;
    selection_ = {};
    currentRow_ = -1;
    notify([](StringGridObserver* o) { o->gridSelectionChanged(); });
}

// After rows went away or became fixed, the selection keeps to the rows left.
void StringGrid::clampSelection() {
    if (selection_.isEmpty()) return;
    const int last = rows_ - 1;
    if (last < fixedRows_) {
        clearSelection();
        return;
    }
    const int top = std::clamp(selection_.top, fixedRows_, last);
    const int bottom = std::clamp(selection_.bottom, top, last);
    setSelection(top, bottom, std::clamp(currentRow_, top, bottom));
}

void StringGrid::beginUpdate() {
    if (updateDepth_ == 0) notify([](StringGridObserver* o) { o->gridAboutToReset(); });
    ++updateDepth_;
}

void StringGrid::endUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) notify([](StringGridObserver* o) { o->gridReset(); });
}

void StringGrid::addObserver(StringGridObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void StringGrid::removeObserver(StringGridObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace platform
