#include "app/Program.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

#include "app/WindowSet.h"
#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "platform/MessageService.h"
#include "platform/SingleInstance.h"
#include "shell/EventGuard.h"
#include "shell/StartUp.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"

namespace {

// The login paints before the windows it does not need are made: they are
// made just after its first paint, or at once should it hide unpainted, so
// that they are there before the main window can be used.
//
// For measuring start-up (bench/StartUpBench.cpp): with TC_EXIT_AT_LOGIN_PAINT
// set in the environment, the program prints "login painted" on its standard
// output once the login window has painted for the first time, and ends.
class LoginPaintWatch : public QObject {
public:
    explicit LoginPaintWatch(QObject* login)
        : QObject(login), exitAtPaint_(!qEnvironmentVariableIsEmpty("TC_EXIT_AT_LOGIN_PAINT")) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !painted_) {
            CreateOtherWindows();
        } else if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // Queued, so it runs once this paint has been finished.
            QMetaObject::invokeMethod(
                this,
                [exit = exitAtPaint_] {
                    if (exit) {
                        std::puts("login painted");
                        std::fflush(stdout);
                    }
                    CreateOtherWindows();
                    if (exit) QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const bool exitAtPaint_;
    bool painted_ = false;
};

void watchLoginPaint() {
    if (frmLogin) frmLogin->installEventFilter(new LoginPaintWatch(frmLogin));
}

// Before any window shows, the data folder the settings name is taken for
// this run. A refused copy leaves the folder and the settings as they are.
bool holdDataFolder(std::unique_ptr<platform::SingleInstanceGuard>& guard) {
    // Without a usable data folder no folder of it is touched: nothing to guard.
    if (!ParamL || !ParamL->DataDirProblem.isEmpty()) return true;
    guard = HoldDataFolder(ParamL->DataDir);
    if (guard) return true;
    ParamL->DataDirProblem = QStringLiteral("数据文件夹由另一个翎助使用");
    ParamL->DataDir.clear();
    DestroyWindowSet();
    return false;
}

}  // namespace

int RunProgram(const QStringList& arguments) {
    // Given back only after the end steps below have written into the folder.
    std::unique_ptr<platform::SingleInstanceGuard> guard;
    try {
        DebugSwitch = IsDebugCommandLine(CommandLineText(arguments));
        QApplication::setApplicationName(QString());
        QApplication::setApplicationName(StartUpTitle());
        CreateLoginWindows();
        if (!holdDataFolder(guard)) return -1;
        watchLoginPaint();
        // The task bar shows the main window's title: the application title
        // until an activation of the main window names the user.
        frmMain->setWindowTitle(QApplication::applicationName());
        frmMain->showMaximized();
        QApplication::exec();
    } catch (...) {
        shell::showExceptionAndTerminate(shell::currentExceptionMessage());
    }
    // Workers read what the windows own: they end before the windows go. One
    // that did not stop in time keeps them; the process ends it on return,
    // but the settings are written and the cache files go all the same.
    if (StopRunningWorkers())
        DestroyWindowSet();
    else if (frmMain)
        frmMain->EndSession();
    return 0;
}

QString UsageText(const QString& programName) {
    return QStringLiteral("用法：%1 [-d]\n  -d  把调试信息写入程序旁的日志文件\n").arg(programName);
}

int ProgramMain(int& argc, char** argv, const std::function<void()>& started) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
            std::fputs(UsageText(name).toLocal8Bit().constData(), stdout);
            return 0;
        }
    }
    // The application object's event dispatch keeps exceptions from crossing
    // the event loop.
    shell::GuardedApplication app(argc, argv);
    // Only the main window's closing ends the run, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Window titles show exactly what the program sets, with no name appended.
    QApplication::setApplicationDisplayName(QString());
    LoadQtTranslation();
    if (started) started();
    return RunProgram(app.arguments().mid(1));
}

QTranslator* LoadQtTranslation() {
    // Owned by the application object, which outlives every window.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qt_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}
