// Entry point: the application object whose event dispatch keeps exceptions
// from crossing the event loop, then the program's run.
#include <QApplication>

#include "app/Program.h"
#include "shell/EventGuard.h"

int main(int argc, char** argv) {
    shell::GuardedApplication app(argc, argv);
    // Only the main window's closing ends the run, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Window titles show exactly what the program sets, with no name appended.
    QApplication::setApplicationDisplayName(QString());
    return RunProgram(app.arguments().mid(1));
}
