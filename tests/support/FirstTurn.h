#pragma once
// Acting in the middle of a long job on the window thread: the job gives the
// windows a turn between its steps, and a user's action lands in one.
#include <QObject>
#include <QTimer>
#include <functional>

// Runs `action` once, at the first turn the windows get once `when` holds.
inline void AtFirstTurnWhen(QObject* context, const std::function<bool()>& when,
                            const std::function<void()>& action) {
    QTimer::singleShot(0, context, [context, when, action] {
        if (when())
            action();
        else
            AtFirstTurnWhen(context, when, action);
    });
}
