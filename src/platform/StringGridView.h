#pragma once
// Shows a StringGrid in Qt's item views. The grid's fixed row 0 becomes the
// horizontal header; grid row r is view row r - 1 then. Hidden columns and rows,
// widths, heights and the selected block follow the grid both ways.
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

    bool selectable(const QModelIndex& current) const;

    StringGridModel* gridModel_;
    std::function<bool(int, int)> selectCellCheck_;
    bool syncing_ = false;
    int appliedRowHeights_ = -1;
};

}  // namespace platform
