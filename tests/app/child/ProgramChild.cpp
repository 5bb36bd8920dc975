// A child process for the program tests: runs the whole program as main does,
// beside a folder named on its command line, and leaves the login window the
// way a user would before the first login. It prints "login shown" when the
// login window came up and it acted.
//   ProgramChild FOLDER GUARD_FOLDER cancel|close|escape
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/Program.h"
#include "platform/ProgramFolder.h"
#include "shell/UnitLogin.h"

namespace {

void leaveLogin(const QString& how) {
    if (how == QLatin1String("cancel")) {
        frmLogin->btnCancel->click();
    } else if (how == QLatin1String("close")) {
        frmLogin->close();
    } else {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(frmLogin, &escape);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    platform::ProgramFolder::setForTesting(QString::fromLocal8Bit(argv[1]));
    const QString guardFolder = QString::fromLocal8Bit(argv[2]);
    const QString how = QString::fromLatin1(argv[3]);
    int programArgc = 1;
    return ProgramMain(programArgc, argv, guardFolder, [how] {
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll, how] {
            if (!frmLogin || !frmLogin->isVisible()) return;
            poll->stop();
            std::puts("login shown");
            std::fflush(stdout);
            leaveLogin(how);
        });
        poll->start(10);
    });
}
