/*
 * Routes every event the application delivers through guardedDispatch, which catches any
 * exception, turns it into a message with currentExceptionMessage and passes it to the installed
 * handler or, with none installed, to the error box that ends the application. The handler lives
 * in one function-local static, so setExceptionHandler and every dispatch share it.
 */
#include "shell/EventGuard.h"

#include <exception>

#include "core/AppException.h"
#include "platform/MessageService.h"

namespace shell {

namespace {
ExceptionHandler& installedHandler() {
    static ExceptionHandler handler;
    return handler;
}
}  // namespace

void setExceptionHandler(ExceptionHandler handler) {
    installedHandler() = std::move(handler);
}

QString currentExceptionMessage() {
    try {
        // Rethrows the exception now being handled so the catch clauses below can tell its kind;
        // with no exception active, this would call std::terminate.
        throw;
    } catch (const AppException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void showExceptionAndTerminate(const QString& message) {
    platform::MessageBox(message, QApplication::applicationName(),
                         platform::MB_OK | platform::MB_ICONERROR);
    platform::messages().terminateApplication();
}

bool guardedDispatch(QObject* receiver, const std::function<bool()>& dispatch) {
    try {
        return dispatch();
    } catch (...) {
        const QString message = currentExceptionMessage();
        if (installedHandler())
            installedHandler()(receiver, message);
        else
            showExceptionAndTerminate(message);
        return false;
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return guardedDispatch(receiver, [&] { return QApplication::notify(receiver, event); });
}

}  // namespace shell
