#pragma once
// Shows a StringGrid in Qt's item views. The grid's fixed row 0 becomes the
// horizontal header; grid row r is view row r - 1 then. Hidden columns and rows,
// widths, heights and the selected rows follow the grid both ways.
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

#include "platform/StringGrid.h"

namespace platform {

class StringGridModel : public QAbstractTableModel, public StringGridObserver {
    Q_OBJECT
public:
    explicit StringGridModel(StringGrid* grid, QObject* parent = nullptr);
    ~StringGridModel() override;

    StringGrid* grid() const { return grid_; }
    // Rows of the grid shown as the header: 1 with a fixed row, else 0.
    int headerRows() const;
    int gridRow(int viewRow) const { return viewRow + headerRows(); }
    int viewRow(int gridRow) const { return gridRow - headerRows(); }

    // Lets the user edit the cells outside the fixed rows and columns.
    void setEditable(bool editable) { editable_ = editable; }
    bool isEditable() const { return editable_; }
    // Shows the cells of this column as check boxes, ticked where the text is
    // "1"; the user's toggles are only reported (checkToggled), the owner
    // decides what the cell becomes. -1 shows no check boxes.
    void setCheckColumn(int col) { checkColumn_ = col; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The user typed a text into a cell (grid coordinates); the grid holds it already.
    void cellEdited(int col, int row, const QString& text);
    // The user clicked or pressed space on a check box (grid coordinates).
    void checkToggled(int col, int row);

private:
    void gridCellsChanged(int firstRow, int lastRow) override;
    void gridAboutToInsertRows(int first, int last) override;
    void gridRowsInserted() override;
    void gridAboutToRemoveRows(int first, int last) override;
    void gridRowsRemoved() override;
    void gridAboutToReset() override;
    void gridReset() override;
    void gridLayoutChanged() override;
    void gridSelectionChanged() override {}
    void gridDestroyed() override;

    StringGrid* grid_;
    bool editable_ = false;
    int checkColumn_ = -1;
    int shownHeaderRows_ = 0;
    bool resetInsteadOfRows_ = false;
};

class StringGridView : public QTableView, public StringGridObserver {
    Q_OBJECT
public:
    explicit StringGridView(StringGrid* grid, QWidget* parent = nullptr);
    ~StringGridView() override;

    StringGrid* grid() const { return gridModel_->grid(); }
    StringGridModel* gridModel() const { return gridModel_; }
    // Whole rows are selected and a contiguous block may be; otherwise single cells.
    void setRowSelect(bool rowSelect);
    // Whole rows are selected, and not only as one block: Ctrl+click takes the
    // row clicked in or out, Shift+click selects the rows from the last row
    // clicked to it (Ctrl+Shift+click adds them). The current row stays
    // selected: when it is the row taken out, the selected row nearest to it
    // becomes current, and the check is asked about that move first.
    void setScatteredRows(bool scattered);
    // The in-place editor: while off, no cell opens for typing.
    void setEditable(bool editable);
    bool isEditable() const { return gridModel_->isEditable(); }
    // Asked before the user makes another cell current (grid coordinates);
    // a refusal keeps the current cell. Hidden rows are never offered.
    void setSelectCellCheck(std::function<bool(int col, int row)> check) {
        selectCellCheck_ = std::move(check);
    }

    // Scrolling, in grid columns and rows: the first column and row shown,
    // and how many rows fit in full below the header.
    int leftCol() const;
    void setLeftCol(int col);
    int topRow() const;
    void setTopRow(int row);
    int visibleRowCount() const;

signals:
    // The current cell changed (grid coordinates), after the grid took it over.
    void currentCellChanged(int col, int row);
    // The user changed which rows are selected, after the grid took them over
    // and after currentCellChanged when the current cell moved too.
    void selectedRowsChanged();
    // A click on a cell of the header row.
    void fixedCellClicked(int col, int row);
    // A mouse button went down at pos (view coordinates), after the view
    // handled the press: a left click has made the clicked cell current.
    void mouseDown(Qt::MouseButton button, const QPoint& pos);

protected:
    // With whole rows selected, a move to another row keeps the horizontal
    // scroll position: the row moved, not the column.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void gridCellsChanged(int, int) override {}
    void gridAboutToInsertRows(int, int) override {}
    void gridRowsInserted() override {}
    void gridAboutToRemoveRows(int, int) override {}
    void gridRowsRemoved() override {}
    void gridAboutToReset() override {}
    void gridReset() override {}
    void gridLayoutChanged() override { applyLayout(); }
    void gridRowHeightChanged(int row) override;
    void gridSelectionChanged() override { showGridSelection(); }
    void gridDestroyed() override;

    // Rows are gone through only when their heights changed or the view started afresh.
    void applyLayout(bool allRows = false);
    void applyRowHeights(int firstGridRow, int lastGridRow);
    void applyRowHeight(int gridRow);
    void showGridSelection();
    void takeViewSelection();
    // Tells what the user's change moved or selected anew.
    void reportChanges(int oldCol, int oldRow, const GridSelection& oldRows);

    bool selectable(const QModelIndex& current) const;
    // A Ctrl or Shift click of the left button on a row, when rows may be
    // scattered: it picks rows as setScatteredRows says. False leaves the
    // press to the view.
    bool pickRows(const QMouseEvent* event);
    // Where Shift+click starts from: the last row clicked, or the current row
    // when that one is gone.
    int anchorRow() const;
    void noteSingleRow();

    StringGridModel* gridModel_;
    std::function<bool(int, int)> selectCellCheck_;
    bool syncing_ = false;
    // While a press is with the view, which moves the current cell before the
    // selection: the grid takes both once the press is done.
    bool pressing_ = false;
    int appliedRowHeights_ = -1;
    // Grid row of the last row clicked alone or with Ctrl, where Shift+click
    // starts from.
    int anchorRow_ = -1;
    // While the left button of a press that picked rows is down: the row it
    // picked, so that its release reports the click.
    bool picking_ = false;
    QPersistentModelIndex pickedAt_;
};

}  // namespace platform
