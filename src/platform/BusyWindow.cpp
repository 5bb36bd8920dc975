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
        // An input method's text is typed as much as a key is.
        case QEvent::InputMethod:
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

std::vector<QPointer<QWidget>>& heldDuringJobs() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// What one busy scope lets through or asks on a close.
struct ScopeRules {
    const BusyWindow* scope;
    QPointer<QWidget> window;
    std::function<bool()> askOnClose;
    std::vector<QPointer<QWidget>> admitted;
};

// Installed on the application while any window is busy.
class BusyFilter : public QObject {
public:
    std::vector<QPointer<QWidget>> windows;
    std::vector<QPointer<QWidget>> closeRequested;
    std::vector<ScopeRules> rules;
    bool asking = false;

    ScopeRules& rulesOf(const BusyWindow* scope, QWidget* window) {
        for (ScopeRules& r : rules)
            if (r.scope == scope) return r;
        return rules.emplace_back(ScopeRules{scope, window, {}, {}});
    }
    bool admitted(QObject* receiver) const {
        for (const ScopeRules& r : rules)
            for (const QPointer<QWidget>& widget : r.admitted)
                for (QObject* object = receiver; widget && object; object = object->parent())
                    if (object == widget) return true;
        return false;
    }
    // The innermost scope's question for a close of `window`, if any.
    std::function<bool()> closeQuestion(const QWidget* window) const {
        for (auto it = rules.rbegin(); it != rules.rend(); ++it)
            if (it->window == window && it->askOnClose) return it->askOnClose;
        return {};
    }

    bool busy(const QWidget* window) const {
        for (const QPointer<QWidget>& busyWindow : windows)
            if (busyWindow == window) return true;
        return false;
    }
    // A window of its own that starts commands (a player) holds its input
    // while any job runs, as the busy window does.
    static bool held(const QWidget* window) {
        for (const QPointer<QWidget>& w : heldDuringJobs())
            if (w == window) return true;
        return false;
    }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Close && !startsCommands(type)) return false;
        if (!receiver->isWidgetType() && !qobject_cast<QAction*>(receiver) &&
            !qobject_cast<QShortcut*>(receiver))
            return false;
        QWidget* window = windowOf(receiver);
        if (!window || admitted(receiver)) return false;
        if (type == QEvent::Close) {
            if (receiver != window || !busy(window)) return false;
            event->ignore();
            if (!closeRequested.empty() && closeRequested.back() == window) return true;
            if (const std::function<bool()> ask = closeQuestion(window)) {
                // A second request while the question shows adds nothing.
                if (asking) return true;
                asking = true;
                const QPointer<BusyFilter> self(this);
                const bool carryOut = ask();
                if (!self) return true;
                asking = false;
                if (!carryOut) return true;
            }
            closeRequested.emplace_back(window);
            return true;
        }
        if (!busy(window) && !held(window)) return false;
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
    // The scope's question and admitted widgets may name what its job is
    // made of, which may already be gone: they are dropped first, and a
    // close taken below is carried out after the job without a question.
    std::erase_if(filter->rules, [this](const ScopeRules& r) { return r.scope == this; });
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

void BusyWindow::HoldDuringJobs(QWidget* window) {
    std::erase_if(heldDuringJobs(), [](const QPointer<QWidget>& w) { return !w; });
    if (window) heldDuringJobs().emplace_back(window->window());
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

void BusyWindow::AskOnClose(std::function<bool()> ask) {
    if (registered_ && filter) filter->rulesOf(this, window_).askOnClose = std::move(ask);
}

void BusyWindow::Admit(QWidget* widget) {
    if (registered_ && filter && widget)
        filter->rulesOf(this, window_).admitted.emplace_back(widget);
}

}  // namespace platform
