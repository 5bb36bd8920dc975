#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <atomic>
#include <memory>

#include "app/Program.h"
#include "app/WindowSet.h"
#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "platform/AnsiText.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "platform/UsbSerialPort.h"
#include "shell/StartUp.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedMessages.h"
#include "support/SimulatedTelephone.h"
#include "support/TempProgramFolder.h"
#include "support/WorkerProbe.h"
#include "transfer/RecieveDB.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { DebugSwitch = false; }
    QString dataFolder() const { return folder.file(QStringLiteral("user")); }
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
};

// Records every widget that shows while it lives.
class ShowWatch : public QObject {
public:
    ShowWatch() { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            shown << watched->objectName();
        return QObject::eventFilter(watched, event);
    }
};

// Another copy holds the data folder: this one says so, naming the holder,
// before any window shows, and leaves the folder and the settings as they are.
TEST_F(ProgramTest, SecondCopyOnTheDataFolderIsRefusedAndTouchesNothing) {
    const QByteArray settings = platform::toAnsi("[Directory]\r\nDataDir=" + dataFolder() + "\r\n");
    writeFileBytes(platform::ProgramFolder::withExtension("ini"), settings);
    const platform::SingleInstanceGuard first(dataFolder(), InstanceLockFileName());
    ASSERT_TRUE(first.held());
    ShowWatch watch;
    EXPECT_EQ(RunProgram({}), -1);
    EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(' ').toStdString();
    EXPECT_EQ(messages.beeps, 1);
    ASSERT_EQ(messages.boxes.size(), 1);
    const QString text = messages.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("澜贝录音翎助已经运行\n"))) << text.toStdString();
    for (const QString& named : {dataFolder(), QSysInfo::machineHostName(),
                                 QStringLiteral("进程 %1").arg(QCoreApplication::applicationPid())})
        EXPECT_TRUE(text.contains(named)) << text.toStdString() << " lacks " << named.toStdString();
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(ParamL, nullptr);
    EXPECT_EQ(readFileBytes(platform::ProgramFolder::withExtension("ini")), settings);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{InstanceLockFileName()});
    EXPECT_TRUE(first.held());
}

// A data folder that cannot be made: the start says that it cannot be
// locked and why, not that a copy runs.
TEST_F(ProgramTest, ADataFolderThatCannotBeMadeIsNamedAndNothingStarts) {
    ASSERT_TRUE(writeFileBytes(dataFolder(), "not a folder"));
    ShowWatch watch;
    EXPECT_EQ(RunProgram({}), -1);
    EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(' ').toStdString();
    ASSERT_EQ(messages.boxes.size(), 1);
    const QString text = messages.boxes[0].text;
    EXPECT_FALSE(text.contains(QStringLiteral("已经运行"))) << text.toStdString();
    EXPECT_TRUE(text.contains(dataFolder())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("不是文件夹"))) << text.toStdString();
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(readFileBytes(dataFolder()), "not a folder");
}

struct RunSeen {
    int windows = 0;
    int windowsAtLoginPaint = -1;  // made when the login first painted
    bool mainShown = false;
    bool mainMaximized = false;
    QStringList otherShown;
    bool settingsMade = false;
    bool debug = false;
    QString title;
};

// Counts the windows made when the watched window first paints.
class FirstPaintCount : public QObject {
public:
    explicit FirstPaintCount(int& count) : count_(count) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && count_ < 0) count_ = int(WindowSet().size());
        return QObject::eventFilter(watched, event);
    }

private:
    int& count_;
};

// Runs the program until its event loop has started and the login has
// painted, looks at the windows once all twelve are made (or after five
// seconds), then ends the loop.
RunSeen runOnce(const QStringList& arguments, int& result) {
    RunSeen seen;
    FirstPaintCount paintCount(seen.windowsAtLoginPaint);
    QTimer::singleShot(0, [&paintCount] {
        if (frmLogin) frmLogin->installEventFilter(&paintCount);
    });
    QTimer look;
    look.setInterval(5);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QList<QWidget*> windows = WindowSet();
        if (windows.size() < 12 && !clock.hasExpired(5000)) return;
        look.stop();
        if (frmLogin) frmLogin->removeEventFilter(&paintCount);
        seen.windows = windows.size();
        seen.mainShown = frmMain && frmMain->isVisible();
        seen.mainMaximized = frmMain && frmMain->isMaximized();
        for (QWidget* w : windows.mid(1))
            if (w->isVisible()) seen.otherShown << w->objectName();
        seen.settingsMade = ParamL != nullptr;
        seen.debug = DebugSwitch;
        seen.title = frmMain ? frmMain->windowTitle() : QString();
        QCoreApplication::exit(0);
    });
    look.start();
    result = RunProgram(arguments);
    return seen;
}

TEST_F(ProgramTest, RunCreatesTheWindowSetShowsTheMainWindowAndCleansUp) {
    int result = -2;
    const RunSeen seen = runOnce({}, result);
    EXPECT_EQ(result, 0);
    // The login paints before the windows it does not need are made: the
    // main window, the login and its add-user dialog; the others follow
    // without anything asked of the user.
    EXPECT_EQ(seen.windowsAtLoginPaint, 3);
    EXPECT_EQ(seen.windows, 12);
    EXPECT_TRUE(seen.mainShown);
    EXPECT_TRUE(seen.mainMaximized);
    // The login window comes up with the main window's first showing, and only it.
    EXPECT_EQ(seen.otherShown, QStringList{"frmLogin"}) << seen.otherShown.join(' ').toStdString();
    EXPECT_TRUE(seen.settingsMade);
    EXPECT_FALSE(seen.debug);
    // No user yet: the task bar shows the application title.
    EXPECT_EQ(seen.title, StartUpTitle());
    EXPECT_TRUE(WindowSet().isEmpty());
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(ParamL, nullptr);
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("ini")));
    EXPECT_FALSE(QFileInfo::exists(platform::ProgramFolder::withExtension("log")));
    // The data folder's lock is given back at the end of the run.
    const platform::SingleInstanceGuard next(dataFolder(), InstanceLockFileName());
    EXPECT_TRUE(next.held());
}

// A receive still running when the event loop ends is stopped, and its run
// has ended, before the window set (whose USB flag it reads) is destroyed.
TEST_F(ProgramTest, ATransferRunningAtTheEndIsStoppedBeforeTheWindowsGo) {
    ShortReadWait shortWait;
    SimulatedTelephone phone;
    phone.setDatabase(QByteArray(400000, 'x'));
    phone.setPacing(100000);
    // The window's USB check finds the telephone's line, so the run is not
    // ended as a lost connection before the program's end stops it.
    const ScopedEnvironment portOverride(platform::kSerialPortVariable,
                                         phone.portPath().toLocal8Bit());
    QPointer<TransferWorker> worker;
    QTimer::singleShot(0, [&] {
        frmMain->UsbConnected = true;
        worker = new RecieveDb(folder.path(), phone.portPath(), frmMain->UsbConnected);
        worker->start();
        phone.waitUntil([&] { return phone.blocksSent() >= 2; }, 5000);
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(RunProgram({}), 0);
    // The worker has sent the stop before it ended; the telephone reads it on
    // its own thread, which may not have come to it yet.
    phone.waitUntil([&] { return phone.stopsReceived() >= 1; }, 5000);
    EXPECT_EQ(phone.stopsReceived(), 1);
    EXPECT_TRUE(worker.isNull() || worker->isFinished());
}

// A worker that does not stop in time keeps the windows it may read, but the
// settings are written and the cache files go all the same.
TEST_F(ProgramTest, AWorkerThatDoesNotStopKeepsTheWindowsButNotTheEndSteps) {
    class Stuck : public QThread {
    public:
        Stuck() {
            RegisterRunningWorker(this, [] {});
        }
        ~Stuck() override {
            release = true;
            wait();
            UnregisterRunningWorker(this);
        }
        std::atomic<bool> release{false};

    protected:
        void run() override {
            while (!release) QThread::msleep(5);
        }
    };
    std::unique_ptr<Stuck> worker;
    const QString cacheFile = folder.file(QStringLiteral("Temp/Thjl.lst"));
    QTimer::singleShot(0, [&] {
        QDir().mkpath(folder.file(QStringLiteral("Temp")));
        writeFileBytes(cacheFile, "x\r\n");
        frmMain->CacheDir = folder.file(QStringLiteral("Temp/"));
        worker = std::make_unique<Stuck>();
        worker->start();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(RunProgram({}), 0);
    EXPECT_FALSE(worker->isFinished());
    EXPECT_NE(frmMain, nullptr);
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("ini")));
    EXPECT_FALSE(QFileInfo::exists(cacheFile));
    worker.reset();
    DestroyWindowSet();
}

TEST_F(ProgramTest, DebugSwitchWritesTheLog) {
    int result = -2;
    const RunSeen seen = runOnce({" -d "}, result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(seen.debug);
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("log")));
}

}  // namespace

namespace {

// Waits until the child printed line; false when it did not within timeoutMs.
bool waitForLine(QProcess& child, const QByteArray& line, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (!seen.contains(line)) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !child.waitForReadyRead(left)) return false;
        seen += child.readAllStandardOutput();
    }
    return true;
}

void endChild(QProcess& child) {
    if (child.state() == QProcess::NotRunning) return;
    child.kill();
    child.waitForFinished();
}

class LeavingTheFirstLogin : public ::testing::TestWithParam<const char*> {};

// The whole program in a process of its own, with the real message service:
// leaving the login window before the first login must end the process, not
// spin while the login window refuses to close.
TEST_P(LeavingTheFirstLogin, EndsTheProcessAtOnceWithStatusZero) {
    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(TC_PROGRAM_CHILD), {folder.path(), GetParam()});
    ASSERT_TRUE(child.waitForStarted());
    const bool shown = waitForLine(child, "login shown", 20000);
    // Generous for a loaded machine: a process that spins never ends at all.
    const bool ended = shown && child.waitForFinished(10000);
    endChild(child);
    ASSERT_TRUE(shown) << "the login window never came up";
    EXPECT_TRUE(ended) << "the program did not end within ten seconds";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    // The orderly end destroyed the window set, which writes the settings.
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("telcompanion.ini")));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTheFirstLogin, ::testing::Values("cancel", "close", "escape"),
                         [](const auto& info) { return std::string(info.param); });

// The whole program in a process of its own beside folder, with its own
// runtime folder; it reports whether its login window came up or which
// message box it met instead.
class ProgramProcess {
public:
    // account: the user id it runs as; -1 for this process's own.
    ProgramProcess(const QString& folder, const QString& runtime, const char* mode,
                   int account = -1) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        process.setProcessEnvironment(env);
        if (account >= 0) {
            env.insert("HOME", runtime);
            process.setProcessEnvironment(env);
            process.setChildProcessModifier([account] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(account)) != 0 ||
                    ::setuid(uid_t(account)) != 0)
                    ::_exit(3);
            });
        }
        process.start(QStringLiteral(TC_PROGRAM_CHILD), {folder, QString::fromLatin1(mode)});
    }
    ~ProgramProcess() { endChild(process); }
    // "login shown", "box: TEXT", or empty when neither came in time.
    QString report() {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (!process.canReadLine()) {
                const int left = 20000 - int(clock.elapsed());
                if (left <= 0 || !process.waitForReadyRead(left)) return {};
            }
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line == QLatin1String("login shown") || line.startsWith(QLatin1String("box: ")))
                return line;
        }
    }
    QProcess process;
};

// Settings beside a program folder that name the data folder, in GBK as the
// program writes them.
void nameDataFolder(const QString& programFolder, const QString& dataFolder) {
    ASSERT_TRUE(writeFileBytes(QDir(programFolder).filePath("telcompanion.ini"),
                               platform::toAnsi("[Directory]\r\nDataDir=" + dataFolder + "\r\n")));
}

struct TwoStarts {
    const char* name;
    bool secondInstall;          // the second copy starts from a program folder of its own
    bool secondRuntimeFolder;    // the second copy runs in a runtime folder of its own
    bool secondAccount = false;  // the second copy runs as another user
};

// The account "nobody", for a second user on the same PC.
constexpr int kOtherAccount = 65534;
void PrintTo(const TwoStarts& c, std::ostream* os) {
    *os << c.name;
}

class OneCopyPerDataFolder : public ::testing::TestWithParam<TwoStarts> {};

// Two real copies on one data folder: the second is refused before its login
// window shows, naming the copy that runs; once that copy is killed, the
// next start takes the data folder over.
TEST_P(OneCopyPerDataFolder, TheSecondIsRefusedUntilTheFirstIsGone) {
    const TwoStarts& c = GetParam();
    if (c.secondAccount && ::geteuid() != 0) GTEST_SKIP() << "only root can start as another user";
    QTemporaryDir data, firstInstall, secondInstall, firstRuntime, secondRuntime;
    nameDataFolder(firstInstall.path(), data.path());
    nameDataFolder(secondInstall.path(), data.path());
    const QString secondFolder = c.secondInstall ? secondInstall.path() : firstInstall.path();
    const QString secondRun = c.secondRuntimeFolder ? secondRuntime.path() : firstRuntime.path();
    const int account = c.secondAccount ? kOtherAccount : -1;
    if (c.secondAccount) {
        // A data folder both accounts may write, as two users would share it.
        ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), 0777), 0);
        // The second account's own program folder and runtime folder.
        for (const QString& own : {secondInstall.path(), secondRuntime.path(),
                                   secondInstall.filePath("telcompanion.ini")})
            ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kOtherAccount, kOtherAccount), 0);
    }

    ProgramProcess first(firstInstall.path(), firstRuntime.path(), "hold");
    ASSERT_EQ(first.report(), QStringLiteral("login shown"));
    {
        ProgramProcess second(secondFolder, secondRun, "cancel", account);
        const QString report = second.report();
        EXPECT_TRUE(report.startsWith(
            QStringLiteral("box: 澜贝录音翎助已经运行 / 数据文件夹“%1").arg(data.path())))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("进程 %1").arg(first.process.processId())))
            << report.toStdString();
        ASSERT_TRUE(second.process.waitForFinished(20000));
        EXPECT_EQ(second.process.exitCode(), 255);
        EXPECT_FALSE(second.process.readAllStandardOutput().contains("login shown"));
    }
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(20000));
    ProgramProcess next(secondFolder, secondRun, "cancel", account);
    EXPECT_EQ(next.report(), QStringLiteral("login shown"));
    EXPECT_TRUE(next.process.waitForFinished(20000));
    EXPECT_EQ(next.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, OneCopyPerDataFolder,
    ::testing::Values(TwoStarts{"TwoInstalls", true, false},
                      TwoStarts{"TwoRuntimeFolders", false, true},
                      TwoStarts{"TwoInstallsInTwoRuntimeFolders", true, true},
                      // The lock file the first account made takes no writes from the second.
                      TwoStarts{"TwoAccounts", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What a tidy-up or a second editor does to the lock's words file while a
// copy runs.
struct WordsChange {
    const char* name;
    void (*change)(const QString& wordsFile);
};
void PrintTo(const WordsChange& c, std::ostream* os) {
    *os << c.name;
}

const QByteArray kGhostWords = platform::HolderWords(4242, QStringLiteral("ghost"), "otherpc");

class LockFileChanged : public ::testing::TestWithParam<WordsChange> {};

// The lock is the data folder's own: with its words file deleted or
// replaced, further starts are still refused, and words the running copy
// did not write name nobody.
TEST_P(LockFileChanged, FurtherStartsAreStillRefused) {
    QTemporaryDir data, install, runtime;
    nameDataFolder(install.path(), data.path());
    ProgramProcess first(install.path(), runtime.path(), "hold");
    ASSERT_EQ(first.report(), QStringLiteral("login shown"));
    const QString words = QDir(data.path()).filePath(InstanceLockFileName());
    ASSERT_TRUE(QFileInfo::exists(words));
    GetParam().change(words);
    for (int start = 0; start < 2; ++start) {
        ProgramProcess next(install.path(), runtime.path(), "cancel");
        const QString report = next.report();
        EXPECT_TRUE(report.startsWith(
            QStringLiteral("box: 澜贝录音翎助已经运行 / 数据文件夹“%1").arg(data.path())))
            << report.toStdString();
        EXPECT_FALSE(report.contains(QStringLiteral("ghost"))) << report.toStdString();
        ASSERT_TRUE(next.process.waitForFinished(20000));
        EXPECT_EQ(next.process.exitCode(), 255);
        EXPECT_FALSE(next.process.readAllStandardOutput().contains("login shown"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LockFileChanged,
    ::testing::Values(WordsChange{"Deleted", [](const QString& words) { QFile::remove(words); }},
                      WordsChange{"ReplacedByAnotherFile",
                                  [](const QString& words) {
                                      writeFileBytes(words + ".other", kGhostWords);
                                      ::rename(QFile::encodeName(words + ".other").constData(),
                                               QFile::encodeName(words).constData());
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A data folder that takes no writes still holds the words a killed copy
// left: the copy that runs cannot write its own, and a second start is
// refused without a name, never with those words.
TEST(OneCopyPerDataFolderProcess, WordsAKilledCopyLeftNameNobody) {
    QTemporaryDir install, runtime;
    // The default data folder, beside the program: no settings name it.
    const QString data = QDir(install.path()).filePath("user");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(writeFileBytes(QDir(data).filePath(InstanceLockFileName()), kGhostWords));
    const ReadOnlyFolder readOnly(data);
    if (!readOnly.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    ProgramProcess first(install.path(), runtime.path(), "hold");
    ASSERT_EQ(first.report(), QStringLiteral("login shown"));
    ProgramProcess second(install.path(), runtime.path(), "cancel");
    const QString report = second.report();
    EXPECT_EQ(
        report,
        QStringLiteral("box: 澜贝录音翎助已经运行 / 数据文件夹“%1/”正由另一个翎助使用。").arg(data))
        << report.toStdString();
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitCode(), 255);
}

// The real program, copied into a folder of its own and started as a user
// would with the given runtime folder, until its login window has painted;
// it is then to end on its own within endWithin ms.
struct LoginPaintRun {
    bool painted = false;
    bool ended = false;
    int exitCode = -1;
    QByteArray errors;  // what it wrote on its standard error
};
LoginPaintRun runUntilLoginPaint(const QString& runtime, int endWithin,
                                 const QProcessEnvironment& extra = {}) {
    QTemporaryDir folder;
    const QString program = folder.filePath("telcompanion");
    if (!QFile::copy(QStringLiteral(TC_PROGRAM), program)) return {};
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TC_EXIT_AT_LOGIN_PAINT", "1");
    env.insert(extra);
    child.setProcessEnvironment(env);
    child.start(program);
    LoginPaintRun run;
    run.painted = waitForLine(child, "login painted", 20000);
    run.ended = run.painted && child.waitForFinished(endWithin);
    endChild(child);
    run.exitCode = child.exitCode();
    run.errors = child.readAllStandardError();
    return run;
}

// The runtime folder plays no part in the guard: the real program, with one
// that takes no writes, neither stops nor says that a copy runs.
TEST(OneCopyPerDataFolderProcess, AReadOnlyRuntimeFolderDoesNotStopTheStart) {
    QTemporaryDir runtime;
    const ReadOnlyFolder readOnly(runtime.path());
    if (!readOnly.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    const LoginPaintRun run = runUntilLoginPaint(runtime.path(), 20000);
    EXPECT_TRUE(run.painted) << "the login window never painted";
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
}

// The start-up measurement's switch: the real program, started as a user
// would, says when its login window has painted and ends on its own.
TEST(StartUpMeasurement, TheProgramSaysWhenTheLoginWindowHasPaintedAndEnds) {
    QTemporaryDir runtime;
    const LoginPaintRun run = runUntilLoginPaint(runtime.path(), 5000);
    ASSERT_TRUE(run.painted) << "the login window never painted";
    EXPECT_TRUE(run.ended) << "the program did not end after the paint";
    EXPECT_EQ(run.exitCode, 0);
}

// Sound is loaded with the first recording played, never by a start: the
// dynamic loader, asked to name every file it loads, names no sound library
// before the login window has painted.
TEST(StartUpMeasurement, NoSoundLibraryIsLoadedBeforeTheLoginPaints) {
    QTemporaryDir runtime;
    QProcessEnvironment loaderNamesFiles;
    loaderNamesFiles.insert("LD_DEBUG", "files");
    const LoginPaintRun run = runUntilLoginPaint(runtime.path(), 5000, loaderNamesFiles);
    ASSERT_TRUE(run.painted) << "the login window never painted";
    ASSERT_TRUE(run.errors.contains("libQt6Widgets")) << "the loader named nothing";
    for (const char* library : {"libQt6Multimedia", "libpulse"})
        EXPECT_FALSE(run.errors.contains(library)) << library;
}

// The real program file, alone in a folder: "--help" says how to start it and
// ends without starting anything (nothing is written beside it).
TEST(ProgramHelp, PrintsTheCommandLineAndStartsNothing) {
    QTemporaryDir folder;
    const QString program = folder.filePath("telcompanion");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TC_PROGRAM), program));
    QProcess child;
    child.start(program, {"--help"});
    const bool ended = child.waitForFinished(20000);
    endChild(child);
    ASSERT_TRUE(ended);
    EXPECT_EQ(child.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("telcompanion [-d]")) << printed.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"telcompanion"});
}

TEST(QtTranslation, StandardButtonsReadChinese) {
    QTranslator* translator = LoadQtTranslation();
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                           QMessageBox::No);
    const QString texts =
        box.button(QMessageBox::Ok)->text() + ' ' + box.button(QMessageBox::Cancel)->text() + ' ' +
        box.button(QMessageBox::Yes)->text() + ' ' + box.button(QMessageBox::No)->text();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(texts, QStringLiteral("确定 取消 是(&Y) 否(&N)")) << texts.toStdString();
}

}  // namespace
