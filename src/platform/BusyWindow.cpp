#include "platform/BusyWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QShortcut>
#include <QTimer>
#include <exception>
#include <vector>

namespace platform {

namespace {

// The input that could start a command on a busy window.
bool startsCommands(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// The top-level window an event's receiver belongs to: a widget's own window,
// or for an action or shortcut the window of the widget that owns it.
QWidget* windowOf(QObject* receiver) {
    for (QObject* object = receiver; object; object = object->parent())
        if (object->isWidgetType()) return static_cast<QWidget*>(object)->window();
    return nullptr;
}

// Installed on the application while any window is busy.
class BusyFilter : public QObject {
public:
    std::vector<QPointer<QWidget>> windows;
    std::vector<QPointer<QWidget>> closeRequested;

    bool busy(const QWidget* window) const {
        for (const QPointer<QWidget>& busyWindow : windows)
            if (busyWindow == window) return true;
        return false;
    }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Close && !startsCommands(type)) return false;
        if (!receiver->isWidgetType() && !qobject_cast<QAction*>(receiver) &&
            !qobject_cast<QShortcut*>(receiver))
            return false;
        QWidget* window = windowOf(receiver);
        if (!window || !busy(window)) return false;
        if (type == QEvent::Close) {
            if (receiver != window) return false;
            event->ignore();
            if (!closeRequested.empty() && closeRequested.back() == window) return true;
            closeRequested.emplace_back(window);
            return true;
        }
        // Taken: a shortcut or key that is not handled would ring the bell or
        // travel to the parent.
        event->accept();
        return true;
    }
};

BusyFilter* filter = nullptr;

}  // namespace

BusyWindow::BusyWindow(QWidget* window) : window_(window ? window->window() : nullptr) {
    if (!window_ || !QCoreApplication::instance()) return;
    if (!filter) {
        filter = new BusyFilter;
        QCoreApplication::instance()->installEventFilter(filter);
    }
    filter->windows.emplace_back(window_);
    registered_ = true;
    hadCursor_ = window_->testAttribute(Qt::WA_SetCursor);
    if (hadCursor_) cursor_ = window_->cursor();
    window_->setCursor(Qt::BusyCursor);
}

BusyWindow::~BusyWindow() {
    if (!registered_ || !filter) return;
    // Input made since the job's last step (or during a stretch without
    // steps) still waits in the queue: it is taken now, while the window is
    // busy, and not carried out after the job.
    if (std::uncaught_exceptions() == 0) TakeEvents();
    auto& windows = filter->windows;
    for (auto it = windows.end(); it != windows.begin();) {
        --it;
        if (*it == window_) {
            windows.erase(it);
            break;
        }
    }
    if (window_) {
        if (hadCursor_)
            window_->setCursor(cursor_);
        else
            window_->unsetCursor();
    }
    if (!windows.empty()) return;
    // The last busy scope has ended: close what the user asked to close.
    const std::vector<QPointer<QWidget>> toClose = std::move(filter->closeRequested);
    delete filter;
    filter = nullptr;
    for (const QPointer<QWidget>& window : toClose)
        if (window) QTimer::singleShot(0, window, [window] { window->close(); });
}

void BusyWindow::TakeEvents() {
    QCoreApplication::processEvents(filter ? QEventLoop::AllEvents
                                           : QEventLoop::ExcludeUserInputEvents);
}

bool BusyWindow::Active() {
    return filter != nullptr;
}

bool BusyWindow::TakeHeldClose(QWidget* window) {
    if (!filter || !window) return false;
    auto& held = filter->closeRequested;
    const auto before = held.size();
    std::erase_if(held, [window](const QPointer<QWidget>& w) { return w == window->window(); });
    return held.size() != before;
}

}  // namespace platform
