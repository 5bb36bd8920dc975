#pragma once
// Holds back the first click of what may become a double-click. A click that
// asks a question shows a modal box, and a box that comes up between the two
// clicks of a double-click takes the second one: the double-click is lost.
// Held back, the click goes on when the double-click arrives (so the question
// comes after both clicks), when the double-click interval passes without
// it, or before any other input reaches the view.
#include <QAbstractItemView>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

namespace shell {

class HeldClick : public QObject {
public:
    // `hold` answers, for a plain left press at a point of the view's
    // viewport, whether the click waits.
    HeldClick(QAbstractItemView* view, std::function<bool(const QPoint&)> hold);
    bool holding() const { return held_.has_value(); }
    // True while the held click goes on because a second click came: the
    // two are a double-click.
    bool lettingGoForSecondClick() const { return secondClick_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Click {
        QPointF position;
        QPointF globalPosition;
        Qt::KeyboardModifiers modifiers;
        bool released = false;
    };
    bool holdPress(QEvent* event);
    // Hands the held click to the view as it was made.
    void letGo();

    QPointer<QAbstractItemView> view_;
    std::function<bool(const QPoint&)> hold_;
    std::optional<Click> held_;
    bool secondClick_ = false;
    // The first click of a double-click was refused: the rest of it goes.
    bool refusedPair_ = false;
    QTimer wait_;
};

}  // namespace shell
