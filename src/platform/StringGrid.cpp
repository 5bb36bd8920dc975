/*
 * Keeps a grid of text cells, a row selection and the observers told of changes. GridSelection
 * holds row runs that every builder passes through of(), so they stay sorted, disjoint and never
 * adjacent, with top and bottom at the outer ends. StringGrid stores each row as one QString whose
 * cells lie one after another, with ends_ holding each cell's end offset row by row, cols_ entries
 * per row. Every change is reported through notify, which sends nothing inside
 * beginUpdate/endUpdate. Between beginCellUpdate and endCellUpdate, cell changes are merged into
 * one row range sent at the end. Grids and observers list each other, so either one's destruction
 * detaches both sides.
 */
#include "platform/StringGrid.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// A cell may not grow its row beyond what a cell end can hold.
constexpr qsizetype kMaxRowText = qsizetype(UINT32_MAX);

}  // namespace

GridSelection::GridSelection(int top, int bottom) {
    // Swapping lets a reversed range select the same rows; without it of() would drop the run as
    // empty.
    if (top > bottom) std::swap(top, bottom);
    *this = of({{top, bottom}});
}

// Drops runs with first past last, sorts by first and merges runs that overlap or touch. Example:
// {5,7},{1,2},{3,4} sort to {1,2},{3,4},{5,7}; 3 <= 2+1 merges to {1,4}, then 5 <= 4+1 gives
// {1,7}, so top 1 and bottom 7.
GridSelection GridSelection::of(std::vector<Run> runs) {
    std::erase_if(runs, [](const Run& run) { return run.first > run.last; });
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
    GridSelection joined;
    for (const Run& run : runs) {
        // The +1 also joins adjacent runs, so each unbroken range of rows is one run; contains and
        // nearest rely on this sorted, disjoint form.
        if (!joined.runs.empty() && run.first <= joined.runs.back().last + 1) {
            joined.runs.back().last = std::max(joined.runs.back().last, run.last);
        } else {
            joined.runs.push_back(run);
        }
    }
    if (!joined.runs.empty()) {
        joined.top = joined.runs.front().first;
        joined.bottom = joined.runs.back().last;
    }
    return joined;
}

int GridSelection::count() const {
    int total = 0;
    for (const Run& run : runs) total += run.last - run.first + 1;
    return total;
}

bool GridSelection::contains(int row) const {
    // The first run starting after the row is found, and only the run before it can hold the row.
    // With runs {2,4},{8,9}: row 3 lands before {8,9}, checks {2,4}, and 3 <= 4 holds; row 6 fails
    // as 6 > 4.
    const auto after = std::upper_bound(runs.begin(), runs.end(), row,
                                        [](int r, const Run& run) { return r < run.first; });
    return after != runs.begin() && row <= std::prev(after)->last;
}

std::vector<int> GridSelection::rows() const {
    std::vector<int> all;
    all.reserve(std::size_t(count()));
    for (const Run& run : runs)
        for (int r = run.first; r <= run.last; ++r) all.push_back(r);
    return all;
}

// Each run's closest row is the row clamped into it; only a strictly closer candidate replaces the
// best, so a tie keeps the earlier run. Runs {2,4},{8,9} and row 6 give 4 and 8, both two away, so
// 4. An empty selection answers -1.
int GridSelection::nearest(int row) const {
    int best = -1;
    for (const Run& run : runs) {
        const int candidate = std::clamp(row, run.first, run.last);
        if (best < 0 || std::abs(candidate - row) < std::abs(best - row)) best = candidate;
    }
    return best;
}

GridSelection GridSelection::with(int first, int last) const {
    if (first > last) std::swap(first, last);
    std::vector<Run> more = runs;
    more.push_back({first, last});
    return of(std::move(more));
}

// The run holding the row is split around it; a part that comes out empty at a run's edge is
// dropped by of(). Example: {3,5} without 3 gives {3,2} and {4,5}, leaving {4,5}.
GridSelection GridSelection::without(int row) const {
    std::vector<Run> left;
    for (const Run& run : runs) {
        if (row < run.first || row > run.last) {
            left.push_back(run);
            continue;
        }
        left.push_back({run.first, row - 1});
        left.push_back({row + 1, run.last});
    }
    return of(std::move(left));
}

// Each run is clipped to from..to; a run wholly outside becomes first past last and of() removes
// it.
GridSelection GridSelection::within(int from, int to) const {
    std::vector<Run> kept;
    for (const Run& run : runs) kept.push_back({std::max(run.first, from), std::min(run.last, to)});
    return of(std::move(kept));
}

GridSelection GridSelection::shifted(int rows) const {
    std::vector<Run> moved = runs;
    for (Run& run : moved) run.first += rows, run.last += rows;
    return of(std::move(moved));
}

StringGrid::StringGrid(int colCount, int rowCount) {
    setColCount(colCount);
    setRowCount(rowCount);
}

// removeObserver erases the grid from observed_, so the loop shrinks the list each pass and ends.
StringGridObserver::~StringGridObserver() {
    while (!observed_.empty()) observed_.back()->removeObserver(this);
}

StringGrid::~StringGrid() {
    // Each leaves before it is told, so one that goes meanwhile is not told.
    while (!observers_.empty()) {
        StringGridObserver* o = observers_.front();
        removeObserver(o);
        o->gridDestroyed();
    }
}

template <typename F>
void StringGrid::notify(F call) {
    // During beginUpdate/endUpdate nothing is sent; observers get the closing gridReset instead.
    if (updateDepth_ > 0) return;
    // A copy, so an observer may detach itself while being told; one that
    // left meanwhile (or went) is not told.
    const auto observers = observers_;
    for (StringGridObserver* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) call(o);
}

void StringGrid::notifyCells(int firstRow, int lastRow) {
    if (cellUpdateDepth_ > 0) {
        // A first past last marks no pending range, as endCellUpdate leaves it. Example: rows 5..5
        // then 2..3 pend as 2..5.
        if (changedFirst_ > changedLast_) {
            changedFirst_ = firstRow;
            changedLast_ = lastRow;
        } else {
            changedFirst_ = std::min(changedFirst_, firstRow);
            changedLast_ = std::max(changedLast_, lastRow);
        }
        return;
    }
    notify([&](StringGridObserver* o) { o->gridCellsChanged(firstRow, lastRow); });
}

void StringGrid::notifyLayout() {
    notify([](StringGridObserver* o) { o->gridLayoutChanged(); });
}

// Kept columns keep their ends and new ones get the end of the last kept column, so they start
// empty; a shrunk row is cut at that end. Ends {3,7,10} going to 2 columns give {3,7} and
// text.left(7); ends {3,7} going to 4 give {3,7,7,7}.
void StringGrid::setColCount(int count) {
    count = std::max(count, 0);
    if (count == cols_) return;
    notify([](StringGridObserver* o) { o->gridAboutToReset(); });
    std::vector<std::uint32_t> ends(std::size_t(rows_) * std::size_t(count));
    const int keep = std::min(cols_, count);
    for (int r = 0; r < rows_; ++r) {
        const std::uint32_t length = keep > 0 ? cellEnd(keep - 1, r) : 0;
        // The fill comes first so the copy of the kept ends overwrites its front.
        std::fill_n(ends.begin() + std::ptrdiff_t(r) * count, count, length);
        std::copy_n(ends_.begin() + std::ptrdiff_t(index(0, r)), keep,
                    ends.begin() + std::ptrdiff_t(r) * count);
        QString& text = rowTexts_[std::size_t(r)];
        if (length < text.size()) text = text.left(length);
    }
    ends_.swap(ends);
    cols_ = count;
    colWidths_.resize(std::size_t(count), defaultColWidth_);
    currentCol_ = std::clamp(currentCol_, 0, std::max(cols_ - 1, 0));
    notify([](StringGridObserver* o) { o->gridReset(); });
}

template <typename F>
void StringGrid::resizeRows(int count, F resize) {
    const int old = rows_;
    if (count > old) {
        notify([&](StringGridObserver* o) { o->gridAboutToInsertRows(old, count - 1); });
    } else {
        notify([&](StringGridObserver* o) { o->gridAboutToRemoveRows(count, old - 1); });
    }
    resize();
    rows_ = count;
    if (count > old) {
        notify([](StringGridObserver* o) { o->gridRowsInserted(); });
    } else {
        notify([](StringGridObserver* o) { o->gridRowsRemoved(); });
    }
    clampSelection();
}

void StringGrid::setRowCount(int count) {
    count = std::max(count, 0);
    if (count == rows_) return;
    resizeRows(count, [&] {
        rowTexts_.resize(std::size_t(count));
        ends_.resize(std::size_t(count) * std::size_t(cols_));
        rowHeights_.resize(std::size_t(count), defaultRowHeight_);
    });
}

// Builds storage for count empty rows ahead of time, with zero ends and the given height for every
// row.
StringGrid::RowRoom StringGrid::MakeRowRoom(int count, int cols, int height) {
    count = std::max(count, 0);
    cols = std::max(cols, 0);
    return {cols, height, std::vector<QString>(std::size_t(count)),
            std::vector<std::uint32_t>(std::size_t(count) * std::size_t(cols)),
            std::vector<int>(std::size_t(count), height)};
}

void StringGrid::setRowCount(int count, RowRoom&& room) {
    count = std::max(count, 0);
    // The room is used only for growth and only when it matches the grid's columns, default height
    // and count exactly; otherwise the plain resize runs and the room is unused.
    const bool fits = count > rows_ && room.cols == cols_ && room.height == defaultRowHeight_ &&
                      room.texts.size() == std::size_t(count) &&
                      room.heights.size() == room.texts.size() &&
                      room.ends.size() == std::size_t(count) * std::size_t(cols_);
    if (!fits) {
        setRowCount(count);
        return;
    }
    resizeRows(count, [&] {
        // The rows there already move into the room, which then becomes the grid's.
        std::move(rowTexts_.begin(), rowTexts_.end(), room.texts.begin());
        std::copy(ends_.begin(), ends_.end(), room.ends.begin());
        std::copy(rowHeights_.begin(), rowHeights_.end(), room.heights.begin());
        rowTexts_.swap(room.texts);
        ends_.swap(room.ends);
        rowHeights_.swap(room.heights);
    });
}

QString StringGrid::cell(int col, int row) const {
    return cellView(col, row).toString();
}

void StringGrid::setCell(int col, int row, const QString& text) {
    if (!isValidCell(col, row)) return;
    putCell(col, row, text);
    notifyCells(row, row);
}

// The cell's slice of the row text is replaced and this and every later cell end shifts by the
// change; a row that would pass kMaxRowText is left as it was. Observers are told by the callers.
// Example: ends {3,7,10}, cell 1 set to two characters from four: delta wraps to 2^32-2 and the
// ends become {3,5,8}.
void StringGrid::putCell(int col, int row, const QString& text) {
    QString& rowText = rowTexts_[std::size_t(row)];
    const std::uint32_t start = cellStart(col, row);
    const std::uint32_t end = cellEnd(col, row);
    if (rowText.size() - (end - start) + text.size() > kMaxRowText) return;
    rowText.replace(start, end - start, text);
    const auto delta = std::uint32_t(text.size()) - (end - start);  // modular on purpose
    for (int c = col; c < cols_; ++c) ends_[index(c, row)] += delta;
}

QStringList StringGrid::rowTexts(int row) const {
    QStringList texts;
    if (!validRow(row)) return texts;
    texts.reserve(cols_);
    for (int c = 0; c < cols_; ++c) texts.append(cell(c, row));
    return texts;
}

// The row's text is made once at its full length, so it holds no spare room.
template <typename Text>
void StringGrid::storeRow(int row, const Text* fields, int count) {
    // When the fields together exceed kMaxRowText, count is 0 and the row is stored empty; the
    // cells past count end where the text ends, so they are empty.
    count = std::min(count, cols_);
    qsizetype length = 0;
    for (int c = 0; c < count; ++c) length += fields[c].size();
    if (length > kMaxRowText) count = 0;
    // The row is made at its length and the cells copied in: a text appended
    // cell by cell costs more than the copying, once per cell of every row.
    QString text;
    if (count > 0 && length > 0) text = QString(length, Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    std::uint32_t* ends = ends_.data() + index(0, row);
    for (int c = 0; c < count; ++c) {
        out = std::copy_n(fields[c].data(), fields[c].size(), out);
        ends[c] = std::uint32_t(out - begin);
    }
    std::fill(ends + count, ends + cols_, std::uint32_t(out - begin));
    rowTexts_[std::size_t(row)] = std::move(text);
}

void StringGrid::setRowTexts(int row, const QStringList& fields) {
    // The list is copied so the moving overload can take it.
    setRowTexts(row, QStringList(fields));
}

void StringGrid::setRowTexts(int row, QStringList&& fields) {
    if (!validRow(row)) return;
    storeRow(row, fields.constData(), int(std::min<qsizetype>(fields.size(), cols_)));
    fields.clear();
    notifyCells(row, row);
}

void StringGrid::setRowViews(int row, std::span<const QStringView> fields) {
    if (!validRow(row)) return;
    storeRow(row, fields.data(), int(std::min<std::size_t>(fields.size(), std::size_t(cols_))));
    notifyCells(row, row);
}

// Takes a whole row at once with its cell ends. Each end is held between the previous end and the
// text length, then the text is cut at the last end. Example: ends {4,2,20} with a text of 10
// become {4,4,10}.
void StringGrid::setRowText(int row, QString&& text, std::span<const std::uint32_t> ends) {
    if (!validRow(row)) return;
    const int count = int(std::min<std::size_t>(ends.size(), std::size_t(cols_)));
    std::uint32_t* rowEnds = ends_.data() + index(0, row);
    // Ends out of order or past the text are held to it, so a cell never
    // reaches outside its row.
    std::uint32_t end = 0;
    for (int c = 0; c < count; ++c) {
        end = std::clamp<std::uint32_t>(ends[std::size_t(c)], end,
                                        std::uint32_t(std::min(text.size(), kMaxRowText)));
        rowEnds[c] = end;
    }
    std::fill(rowEnds + count, rowEnds + cols_, end);
    if (text.size() > end) text.truncate(end);
    rowTexts_[std::size_t(row)] = std::move(text);
    notifyCells(row, row);
}

QStringList StringGrid::colTexts(int col) const {
    QStringList texts;
    if (col < 0 || col >= cols_) return texts;
    texts.reserve(rows_);
    for (int r = 0; r < rows_; ++r) texts.append(cell(col, r));
    return texts;
}

void StringGrid::setColTexts(int col, const QStringList& texts) {
    if (col < 0 || col >= cols_ || rows_ == 0) return;
    // Rows past the list's end get an empty cell; all rows are reported in one range.
    for (int r = 0; r < rows_; ++r) putCell(col, r, r < texts.size() ? texts[r] : QString());
    notifyCells(0, rows_ - 1);
}

void StringGrid::clearRow(int row) {
    setRowTexts(row, {});
}

// Texts and ends are emptied while row heights, selection and sizes stay.
void StringGrid::clear() {
    if (rows_ == 0) return;
    std::fill(rowTexts_.begin(), rowTexts_.end(), QString());
    std::fill(ends_.begin(), ends_.end(), 0u);
    notifyCells(0, rows_ - 1);
}

// row equal to rows_ appends; the new row has cols_ zero ends, so all its cells are empty, and the
// default height.
void StringGrid::insertRow(int row) {
    if (row < 0 || row > rows_) return;
    notify([&](StringGridObserver* o) { o->gridAboutToInsertRows(row, row); });
    rowTexts_.insert(rowTexts_.begin() + row, QString());
    ends_.insert(ends_.begin() + std::ptrdiff_t(index(0, row)), std::size_t(cols_), 0u);
    rowHeights_.insert(rowHeights_.begin() + row, defaultRowHeight_);
    ++rows_;
    notify([](StringGridObserver* o) { o->gridRowsInserted(); });
}

void StringGrid::removeRows(int first, int count) {
    if (first < 0 || first >= rows_ || count <= 0) return;
    // count is cut to the rows left: 10 rows with first 8 and count 5 remove rows 8..9.
    count = std::min(count, rows_ - first);
    notify([&](StringGridObserver* o) { o->gridAboutToRemoveRows(first, first + count - 1); });
    rowTexts_.erase(rowTexts_.begin() + first, rowTexts_.begin() + first + count);
    ends_.erase(ends_.begin() + std::ptrdiff_t(index(0, first)),
                ends_.begin() + std::ptrdiff_t(index(0, first + count)));
    rowHeights_.erase(rowHeights_.begin() + first, rowHeights_.begin() + first + count);
    rows_ -= count;
    notify([](StringGridObserver* o) { o->gridRowsRemoved(); });
    clampSelection();
}

// Texts and their blocks of cols_ ends are rotated together, so cells follow their row; row
// heights stay with their positions. Moving 1 to 3 turns a,b,c,d into a,c,d,b and reports rows
// 1..3.
void StringGrid::moveRow(int from, int to) {
    if (!validRow(from) || !validRow(to) || from == to) return;
    const int low = std::min(from, to), high = std::max(from, to);
    const auto firstText = rowTexts_.begin() + low, lastText = rowTexts_.begin() + high + 1;
    const auto firstEnd = ends_.begin() + std::ptrdiff_t(index(0, low));
    const auto lastEnd = ends_.begin() + std::ptrdiff_t(index(0, high + 1));
    if (from < to) {
        std::rotate(firstText, firstText + 1, lastText);
        std::rotate(firstEnd, firstEnd + cols_, lastEnd);
    } else {
        std::rotate(firstText, lastText - 1, lastText);
        std::rotate(firstEnd, lastEnd - cols_, lastEnd);
    }
    notifyCells(std::min(from, to), std::max(from, to));
}

void StringGrid::swapRows(int a, int b) {
    if (!validRow(a) || !validRow(b) || a == b) return;
    std::swap(rowTexts_[std::size_t(a)], rowTexts_[std::size_t(b)]);
    // The row's whole block of cell ends travels with its text; heights stay in place.
    std::swap_ranges(ends_.begin() + std::ptrdiff_t(index(0, a)),
                     ends_.begin() + std::ptrdiff_t(index(0, a + 1)),
                     ends_.begin() + std::ptrdiff_t(index(0, b)));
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
    notify([row](StringGridObserver* o) { o->gridRowHeightChanged(row); });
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

// -1 clears the selection; a fixed or missing row is ignored, any other row becomes the only row
// selected and current.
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
    setSelection(GridSelection(top, bottom), current);
}

void StringGrid::setSelection(const GridSelection& rows, int current) {
    // The selection is clipped to the rows after the fixed ones; a result with no rows leaves the
    // old selection. Example: one fixed row, 10 rows, rows 0..3 with current 0 become 1..3 with
    // current 1. Nothing is sent when nothing changed.
    const GridSelection kept = rows.within(fixedRows_, rows_ - 1);
    if (kept.isEmpty()) return;
    if (!kept.contains(current)) current = kept.top;
    if (selection_ == kept && currentRow_ == current) return;
    selection_ = kept;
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
    GridSelection kept = selection_.within(fixedRows_, last);
    if (kept.isEmpty()) {
        // When none of the old rows survive, the row nearest the old top is chosen: one fixed row,
        // 5 rows and an old selection 7..9 give row 4.
        const int row = std::clamp(selection_.top, fixedRows_, last);
        kept = GridSelection(row, row);
    }
    setSelection(kept, kept.nearest(currentRow_));
}

void StringGrid::beginUpdate() {
    // Calls nest; only the outermost pair sends gridAboutToReset and gridReset, and an unmatched
    // endUpdate is ignored.
    if (updateDepth_ == 0) notify([](StringGridObserver* o) { o->gridAboutToReset(); });
    ++updateDepth_;
}

void StringGrid::endUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) notify([](StringGridObserver* o) { o->gridReset(); });
}

void StringGrid::beginCellUpdate() {
    ++cellUpdateDepth_;
}

// Calls nest; only the outermost end sends the merged range, cut to the rows that still exist.
void StringGrid::endCellUpdate() {
    if (cellUpdateDepth_ == 0 || --cellUpdateDepth_ > 0) return;
    // Rows that went meanwhile are not reported.
    const int first = changedFirst_;
    const int last = std::min(changedLast_, rows_ - 1);
    changedFirst_ = 0;
    changedLast_ = -1;
    if (first <= last) notifyCells(first, last);
}

void StringGrid::addObserver(StringGridObserver* observer) {
    // Null and an observer already listed are ignored; both lists are kept so the grid or the
    // observer can detach the other when it goes.
    if (!observer || std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
        return;
    observers_.push_back(observer);
    observer->observed_.push_back(this);
}

// Both sides' lists are cleared, so later notifications and the observer's own destructor skip
// this grid.
void StringGrid::removeObserver(StringGridObserver* observer) {
    if (!observer) return;
    std::erase(observers_, observer);
    std::erase(observer->observed_, this);
}

}  // namespace platform
