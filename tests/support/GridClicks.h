#pragma once
// Mouse input on a list grid as a user gives it.
#include <QTest>

#include "platform/StringGrid.h"
#include "platform/StringGridView.h"

// A real double-click on a grid row, in its first shown column: it arrives
// as a click followed by the double-click event.
inline void DoubleClickGridRow(platform::StringGridView* view, int row) {
    int column = 0;
    while (column < view->grid()->colCount() && view->isColumnHidden(column)) ++column;
    const QModelIndex index = view->gridModel()->index(view->gridModel()->viewRow(row), column);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}
