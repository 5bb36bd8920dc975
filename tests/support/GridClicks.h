#pragma once
// Mouse input on a list grid as a user gives it.
#include <QApplication>
#include <QTest>

#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/ScriptedMessages.h"

// The middle of a grid row's first shown column, scrolled into view.
inline QPoint GridRowPoint(platform::StringGridView* view, int row) {
    int column = 0;
    while (column < view->grid()->colCount() && view->isColumnHidden(column)) ++column;
    const QModelIndex index = view->gridModel()->index(view->gridModel()->viewRow(row), column);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

// A real double-click on a grid row, in its first shown column: it arrives
// as a click followed by the double-click event.
inline void DoubleClickGridRow(platform::StringGridView* view, int row) {
    const QPoint at = GridRowPoint(view, row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// A double-click by hand: the first click, the event loop's turns while the
// hand moves (a small part of the double-click interval), then the second
// click. A box that comes up before the second click is modal: the second
// click goes to the box and the grid never gets it. Answers whether the grid
// got the second click.
inline bool DoubleClickGridRowByHand(platform::StringGridView* view, int row,
                                     ScriptedMessages& messages) {
    const QPoint at = GridRowPoint(view, row);
    bool secondClickGone = false;
    bool takenByABox = false;
    const auto shown = messages.whileShown;
    messages.whileShown = [&](const RecordedBox& box) {
        if (!secondClickGone) secondClickGone = takenByABox = true;
        if (shown) shown(box);
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() / 20);
    if (!secondClickGone) {
        secondClickGone = true;
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }
    messages.whileShown = shown;
    return !takenByABox;
}

// A slower hand's double-click interval, for as long as it lives: a loaded
// machine's event loop may take a while to come round, and the hand's pause
// between its clicks must stay well inside the interval.
class ScopedDoubleClickInterval {
public:
    explicit ScopedDoubleClickInterval(int milliseconds)
        : before_(QApplication::doubleClickInterval()) {
        QApplication::setDoubleClickInterval(milliseconds);
    }
    ~ScopedDoubleClickInterval() { QApplication::setDoubleClickInterval(before_); }

private:
    int before_;
};
