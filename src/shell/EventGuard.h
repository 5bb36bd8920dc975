#pragma once
// Keeps exceptions from crossing Qt's event loop: every event is dispatched
// inside a guard, and an exception that escapes a handler goes to the
// application's exception handler instead of unwinding through Qt.
#include <QApplication>
#include <QString>
#include <functional>

namespace shell {

// Called with the receiver of the event and the exception's message.
using ExceptionHandler = std::function<void(QObject* sender, const QString& message)>;

// Installs the handler (an empty one restores the default display).
void setExceptionHandler(ExceptionHandler handler);

// The message of the exception being handled: AppException's message, what()
// of a standard exception, or a fixed text for anything else. Call inside a
// catch block only.
QString currentExceptionMessage();

// Runs dispatch; an exception escaping it is handed to the installed handler
// and the event counts as not handled.
bool guardedDispatch(QObject* receiver, const std::function<bool()>& dispatch);

// The default display: the message in an error box captioned with the
// application's title, then the request to end the application.
void showExceptionAndTerminate(const QString& message);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace shell
