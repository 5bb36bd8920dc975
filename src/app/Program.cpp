#include "app/Program.h"

#include <QApplication>

#include "app/WindowSet.h"
#include "platform/MessageService.h"
#include "platform/SingleInstance.h"
#include "shell/EventGuard.h"
#include "shell/StartUp.h"
#include "shell/UnitMain.h"

int RunProgram(const QStringList& arguments, const QString& guardFolder) {
    const platform::SingleInstanceGuard guard(QString::fromLatin1(kInstanceGuardName), guardFolder);
    if (guard.alreadyRunning()) {
        platform::messages().beep();
        platform::MessageBox(QStringLiteral("澜贝录音翎助已经运行"), QStringLiteral("确认"),
                             platform::MB_OK | platform::MB_ICONWARNING);
        return -1;
    }
    try {
        DebugSwitch = IsDebugCommandLine(CommandLineText(arguments));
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
