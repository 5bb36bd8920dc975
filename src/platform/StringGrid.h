#pragma once
// A grid of text cells addressed by (column, row). Row 0 is the header row of
// every list; a grid without a view serves as an in-memory table. A row keeps
// its cells one after another in a single text, with where each cell ends, so a
// long list costs one allocation per row rather than one per cell.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

class StringGrid;

// Told about every change, so a view can follow the grid. A change of the row
// count or of the column count arrives between the "about to" and the "done" call.
class StringGridObserver {
public:
    StringGridObserver() = default;
    StringGridObserver(const StringGridObserver&) = delete;
    StringGridObserver& operator=(const StringGridObserver&) = delete;
    // Leaves every grid that still tells it, so none calls it once it is gone.
    virtual ~StringGridObserver();
    virtual void gridCellsChanged(int firstRow, int lastRow) = 0;
    virtual void gridAboutToInsertRows(int first, int last) = 0;
    virtual void gridRowsInserted() = 0;
    virtual void gridAboutToRemoveRows(int first, int last) = 0;
    virtual void gridRowsRemoved() = 0;
    virtual void gridAboutToReset() = 0;
    virtual void gridReset() = 0;
    // Column widths, row heights or the number of fixed rows or columns.
    virtual void gridLayoutChanged() = 0;
    // The height of one row changed, and nothing else of the layout.
    virtual void gridRowHeightChanged(int row) {
        (void)row;
        gridLayoutChanged();
    }
    virtual void gridSelectionChanged() = 0;
    // The grid is going away; forget it.
    virtual void gridDestroyed() = 0;

private:
    friend class StringGrid;
    std::vector<StringGrid*> observed_;
};

// The selected rows, always whole rows: runs of neighbouring rows, in order
// and apart from each other. top and bottom are the first and the last row
// selected; the rows between them are selected only when one run holds them.
struct GridSelection {
    struct Run {
        int first = 0;
        int last = -1;
        bool operator==(const Run&) const = default;
    };
    int top = -1;
    int bottom = -1;
    std::vector<Run> runs;

    GridSelection() = default;
    // The block of rows top..bottom, in either order.
    GridSelection(int top, int bottom);
    bool operator==(const GridSelection&) const = default;

    bool isEmpty() const { return runs.empty(); }
    int count() const;
    bool contains(int row) const;
    // Every selected row, first to last.
    std::vector<int> rows() const;
    // The selected row nearest to `row`, the one above on a tie; -1 when none.
    int nearest(int row) const;
    // These rows added or taken out.
    GridSelection with(int first, int last) const;
    GridSelection without(int row) const;
    // Only the rows from..to kept.
    GridSelection within(int from, int to) const;
    // Every run moved by `rows`.
    GridSelection shifted(int rows) const;
    // The rows of these runs, given in any order, touching or overlapping.
    static GridSelection of(std::vector<Run> runs);
};

class StringGrid {
public:
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    StringGrid(int colCount = 5, int rowCount = 5);
    StringGrid(const StringGrid&) = delete;
    StringGrid& operator=(const StringGrid&) = delete;
    ~StringGrid();

    // Cells. Reading outside the grid gives an empty text; writing there does nothing.
    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }
    // Both keep the cells that stay inside the new size; new cells are empty.
    void setColCount(int count);
    void setRowCount(int count);
    // Room for `count` empty rows of `cols` cells, each `height` high, made on
    // any thread ahead of the setRowCount that takes it over: a long list's rows
    // take a good part of a second to allocate and clear.
    struct RowRoom {
        int cols = 0;
        int height = 0;
        std::vector<QString> texts;
        std::vector<std::uint32_t> ends;
        std::vector<int> heights;
    };
    static RowRoom MakeRowRoom(int count, int cols, int height);
    // The same as setRowCount(count); rows are added from `room` when it was
    // made for this grid's columns and default height and for `count` rows.
    void setRowCount(int count, RowRoom&& room);
    // A copy of the cell's text: cells share their row's storage.
    QString cell(int col, int row) const;
    // The cell's text where the row keeps it, without a copy; for reading
    // many cells. Valid until the row changes; empty outside the grid.
    QStringView cellView(int col, int row) const {
        if (!isValidCell(col, row)) return {};
        const std::uint32_t start = cellStart(col, row);
        return QStringView(rowTexts_[std::size_t(row)]).sliced(start, cellEnd(col, row) - start);
    }
    void setCell(int col, int row, const QString& text);
    bool isValidCell(int col, int row) const { return col >= 0 && col < cols_ && validRow(row); }

    // Whole rows and columns.
    QStringList rowTexts(int row) const;
    // Empties the row, then puts field k into column k; extra fields are dropped.
    void setRowTexts(int row, const QStringList& fields);
    // The same, taking the texts over: the fast way to load many rows.
    void setRowTexts(int row, QStringList&& fields);
    // The same from texts kept elsewhere (another grid's cells, say), copied
    // once into the row without a text per cell on the way.
    void setRowViews(int row, std::span<const QStringView> fields);
    // Takes over a row made elsewhere: its cells one after another in `text`,
    // cell k ending at ends[k]; the same as setRowTexts with those cells.
    void setRowText(int row, QString&& text, std::span<const std::uint32_t> ends);
    QStringList colTexts(int col) const;
    // Puts text r into row r of the column; rows beyond the texts are emptied.
    void setColTexts(int col, const QStringList& texts);
    void clearRow(int row);
    // Empties every cell and leaves the size as it is.
    void clear();
    // Inserts an empty row before `row` (row == rowCount appends).
    void insertRow(int row);
    void removeRows(int first, int count);
    // Takes the row out and puts it back so that it ends up at `to`.
    void moveRow(int from, int to);
    void swapRows(int a, int b);

    // Fixed rows are headers (a view shows one as its header), fixed columns are not editable.
    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    void setFixedRows(int count);
    void setFixedCols(int count);

    // Column widths: a negative width hides the column. Row heights: 0 or less hides the row.
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    bool isColHidden(int col) const { return colWidth(col) < 0; }
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);
    bool isRowHidden(int row) const { return rowHeight(row) <= 0; }
    int defaultColWidth() const { return defaultColWidth_; }
    int defaultRowHeight() const { return defaultRowHeight_; }
    // Both also reset every column's width or every row's height.
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);
    // Goes up with every change of a row height, so a view can skip unchanged rows.
    int rowHeightsVersion() const { return rowHeightsVersion_; }

    // The current row is the row of the selected cell; -1 when none is selected.
    int row() const { return currentRow_; }
    int col() const { return currentCol_; }
    // Selects exactly this row (collapsing the block); -1 selects nothing.
    void setRow(int row);
    void setCol(int col);
    GridSelection selection() const { return selection_; }
    // Selects rows top..bottom; the current row becomes `current`, or top when it lies outside.
    void setSelection(int top, int bottom, int current = -1);
    // Selects these rows, fixed rows and rows past the end left out; the
    // current row becomes `current`, or the first selected when it lies outside.
    void setSelection(const GridSelection& rows, int current = -1);
    void clearSelection();

    // Many changes at once: observers hear one reset at the end instead of each change.
    void beginUpdate();
    void endUpdate();
    class UpdateScope {
    public:
        explicit UpdateScope(StringGrid& grid) : grid_(grid) { grid_.beginUpdate(); }
        ~UpdateScope() { grid_.endUpdate(); }
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;

    private:
        StringGrid& grid_;
    };

    // Many cell changes at once, rows and columns staying as they are:
    // observers hear one change of the rows touched when the scope ends,
    // and the view keeps its layout (no reset).
    void beginCellUpdate();
    void endCellUpdate();
    class CellUpdateScope {
    public:
        explicit CellUpdateScope(StringGrid& grid) : grid_(grid) { grid_.beginCellUpdate(); }
        ~CellUpdateScope() { grid_.endCellUpdate(); }
        CellUpdateScope(const CellUpdateScope&) = delete;
        CellUpdateScope& operator=(const CellUpdateScope&) = delete;

    private:
        StringGrid& grid_;
    };

    void addObserver(StringGridObserver* observer);
    void removeObserver(StringGridObserver* observer);

private:
    std::size_t index(int col, int row) const { return std::size_t(row) * cols_ + col; }
    bool validRow(int row) const { return row >= 0 && row < rows_; }
    // Where the cell starts and ends in its row's text.
    std::uint32_t cellStart(int col, int row) const { return col ? ends_[index(col - 1, row)] : 0; }
    std::uint32_t cellEnd(int col, int row) const { return ends_[index(col, row)]; }
    // Puts these texts into the row as its cells, empty beyond them.
    template <typename Text>
    void storeRow(int row, const Text* fields, int count);
    // setCell without telling observers; a cell that would grow its row too long is left.
    void putCell(int col, int row, const QString& text);
    void clampSelection();
    template <typename F>
    void notify(F call);
    // Changes the row count with `resize`, which sizes the row storage,
    // telling the observers around it.
    template <typename F>
    void resizeRows(int count, F resize);
    void notifyCells(int firstRow, int lastRow);
    void notifyLayout();

    int cols_ = 0;
    int rows_ = 0;
    // Per row: the texts of its cells one after another, and for each cell
    // (rows * cols) the position in that text where the cell ends.
    std::vector<QString> rowTexts_;
    std::vector<std::uint32_t> ends_;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int defaultColWidth_ = kDefaultColWidth;
    int defaultRowHeight_ = kDefaultRowHeight;
    int rowHeightsVersion_ = 0;
    int fixedRows_ = 1;
    int fixedCols_ = 0;
    int currentRow_ = -1;
    int currentCol_ = 0;
    GridSelection selection_;
    int updateDepth_ = 0;
    // Inside a cell update: how deep, and the rows changed so far (none when first > last).
    int cellUpdateDepth_ = 0;
    int changedFirst_ = 0;
    int changedLast_ = -1;
    std::vector<StringGridObserver*> observers_;
};

}  // namespace platform
