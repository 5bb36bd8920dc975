#pragma once
#include <QEvent>
#include <QObject>
#include <functional>

namespace shell {

// Hands the events of one kind that reach a control to a member first; the
// member answers whether it used the event up.
class EventHook : public QObject {
public:
    EventHook(QObject* target, QEvent::Type type, std::function<bool(QEvent*)> handler)
        : QObject(target), type_(type), handler_(std::move(handler)) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == type_ && handler_(event);
    }

private:
    QEvent::Type type_;
    std::function<bool(QEvent*)> handler_;
};

}  // namespace shell
