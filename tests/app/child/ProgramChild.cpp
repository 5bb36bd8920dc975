// A child process for the program tests: runs the whole program as main does,
// beside a folder named on its command line, and leaves the login window the
// way a user would before the first login (or keeps it: "hold"). It prints
// "login shown" when the login window came up and it acted, and
// "box: TEXT" for a message box, which it then answers with OK.
//   ProgramChild FOLDER cancel|close|escape|hold
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/Program.h"
#include "platform/ProgramFolder.h"
#include "shell/UnitLogin.h"

namespace {

void leaveLogin(const QString& how) {
    if (how == QLatin1String("hold")) return;
    if (how == QLatin1String("cancel")) {
        frmLogin->btnCancel->click();
    } else if (how == QLatin1String("close")) {
        frmLogin->close();
    } else {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(frmLogin, &escape);
    }
}

// The box's text on one line, so that the test reads it as one.
bool reportMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        std::printf("box: %s\n", box->text().replace('\n', " / ").toUtf8().constData());
        std::fflush(stdout);
        box->accept();
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    platform::ProgramFolder::setForTesting(QString::fromLocal8Bit(argv[1]));
    const QString how = QString::fromLatin1(argv[2]);
    int programArgc = 1;
    return ProgramMain(programArgc, argv, [how] {
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll, how] {
            if (reportMessageBox()) return;
            if (!frmLogin || !frmLogin->isVisible()) return;
            poll->stop();
            std::puts("login shown");
            std::fflush(stdout);
            leaveLogin(how);
        });
        poll->start(10);
    });
}
