// Entry point: refuses a second copy, reads the debug switch, names the
// application, creates the window set and runs the event loop.
#include "app/WindowSet.h"
#include "platform/MessageService.h"
#include "platform/SingleInstance.h"
#include "shell/EventGuard.h"
#include "shell/StartUp.h"
#include "shell/UnitMain.h"

int main(int argc, char** argv) {
    shell::GuardedApplication app(argc, argv);
    // Only the main window's closing ends the run, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Window titles show exactly what the program sets, with no name appended.
    QApplication::setApplicationDisplayName(QString());

    const platform::SingleInstanceGuard guard(QString::fromLatin1(kInstanceGuardName));
    if (guard.alreadyRunning()) {
        platform::messages().beep();
        platform::MessageBox(QStringLiteral("澜贝录音翎助已经运行"), QStringLiteral("确认"),
                             platform::MB_OK | platform::MB_ICONWARNING);
        return -1;
    }

    try {
        DebugSwitch = IsDebugCommandLine(CommandLineText(app.arguments().mid(1)));
        QApplication::setApplicationName(QString());
        QApplication::setApplicationName(StartUpTitle());
        CreateWindowSet();
        frmMain->showMaximized();
        QApplication::exec();
    } catch (...) {
        shell::showExceptionAndTerminate(shell::currentExceptionMessage());
    }
    DestroyWindowSet();
    return 0;
}
