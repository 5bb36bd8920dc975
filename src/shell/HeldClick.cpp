#include "shell/HeldClick.h"

#include <QApplication>
#include <QMouseEvent>

namespace shell {

HeldClick::HeldClick(QAbstractItemView* view, std::function<bool(const QPoint&)> hold)
    : QObject(view), view_(view), hold_(std::move(hold)) {
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] { letGo(); });
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool HeldClick::eventFilter(QObject* watched, QEvent* event) {
    // Only input concerns the held click. The view's other events come also
    // while it is being destroyed, when it is no longer whole.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
            break;
        default:
            return false;
    }
    if (!view_) return false;
    const bool onViewport = watched == view_->viewport();
    if (refusedPair_ && onViewport && event->type() != QEvent::KeyPress) {
        // The rest of a double-click whose first click was refused, up to
        // its release.
        if (event->type() == QEvent::MouseMove) return false;
        if (event->type() == QEvent::MouseButtonRelease) refusedPair_ = false;
        return true;
    }
    refusedPair_ = false;
    if (!held_) return onViewport && holdPress(event);
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // The release of the held press waits with it.
            if (onViewport && event->spontaneous() && !held_->released &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                held_->released = true;
                return true;
            }
            letGo();
            return false;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) return false;
            letGo();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The held click goes first, in the order the user gave them.
            const QPoint at = held_->position.toPoint();
            secondClick_ = onViewport;
            letGo();
            secondClick_ = false;
            // A first click the view refused (a question answered No) takes
            // its second one with it: nothing opens and the row stays.
            refusedPair_ =
                onViewport && view_ && view_->indexAt(at).row() != view_->currentIndex().row();
            return refusedPair_;
        }
        case QEvent::KeyPress:
            letGo();
            return false;
        default:
            return false;
    }
}

bool HeldClick::holdPress(QEvent* event) {
    // Only the user's own presses wait: a click let go comes back unheld.
    if (event->type() != QEvent::MouseButtonPress || !event->spontaneous()) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton ||
        (press->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ||
        !hold_(press->position().toPoint()))
        return false;
    held_ = Click{press->position(), press->globalPosition(), press->modifiers()};
    wait_.start(QApplication::doubleClickInterval());
    return true;
}

void HeldClick::letGo() {
    wait_.stop();
    if (!held_ || !view_) return;
    const Click click = *held_;
    held_.reset();
    QWidget* viewport = view_->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, click.position, click.globalPosition,
                      Qt::LeftButton, Qt::LeftButton, click.modifiers);
    QCoreApplication::sendEvent(viewport, &press);
    if (!click.released || !view_) return;
    QMouseEvent release(QEvent::MouseButtonRelease, click.position, click.globalPosition,
                        Qt::LeftButton, Qt::NoButton, click.modifiers);
    QCoreApplication::sendEvent(view_->viewport(), &release);
}

}  // namespace shell
