// Start-up: from starting the program's process until its login window has
// painted, against a minimal Qt window (this program started again to show
// one plain widget) timed the same way in the same iteration. Both run on the
// offscreen platform; the program runs from a temporary folder of its own,
// beside a copy of the template database and a users database, so its data
// folder is a fresh one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

#include "SideBySide.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kTimeoutMs = 60000;

// What the program prints once the login window has painted (the switch
// TC_EXIT_AT_LOGIN_PAINT), and what the minimal window prints the same way.
const QByteArray kPainted = "login painted";

// The program copied into a temporary folder with the template database.
struct ProgramCopy {
    QTemporaryDir dir;
    QTemporaryDir runtime;  // the single-instance lock of these runs only
    QString program = dir.filePath("telcompanion");
    bool ok = QFile::copy(QCoreApplication::applicationDirPath() + "/telcompanion", program) &&
              QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner) &&
              QFile::copy(templateDatabasePath(), dir.filePath("DefaultDb")) &&
              // The users database a first user's add made: checked at every start.
              QFile::copy(templateDatabasePath(), dir.filePath("userdb")) &&
              QFile::setPermissions(dir.filePath("userdb"), QFile::ReadOwner | QFile::WriteOwner);
};

// Seconds from the start of the process until it printed the painted line; -1 on failure.
double secondsUntilPainted(const QString& program, const QStringList& arguments,
                           const QString& runtimeFolder) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TC_EXIT_AT_LOGIN_PAINT", "1");
    env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray out;
    while (!out.contains(kPainted) && child.waitForReadyRead(kTimeoutMs))
        out += child.readAllStandardOutput();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!child.waitForFinished(kTimeoutMs)) child.kill();
    return out.contains(kPainted) ? seconds : -1;
}

void BM_StartUntilLoginPainted(benchmark::State& state) {
    const ProgramCopy copy;
    if (!copy.ok) return state.SkipWithError("the program could not be copied");
    const QString self = QCoreApplication::applicationFilePath();
    const QString runtime = copy.runtime.path();
    // The first start makes the data folder; the starts measured find it there.
    if (secondsUntilPainted(copy.program, {}, runtime) < 0)
        return state.SkipWithError("the program did not paint its login window");
    sidebyside::Pair pair;
    for (auto _ : state) {
        const double program = secondsUntilPainted(copy.program, {}, runtime);
        const double baseline = secondsUntilPainted(self, {"--minimal-window"}, runtime);
        if (program < 0 || baseline < 0) return state.SkipWithError("a start failed");
        pair.add(state, program, baseline);
    }
    pair.report(state);
}
// Thirty pairs: the median ratio holds on a machine others share.
BENCHMARK(BM_StartUntilLoginPainted)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A plain widget that prints the painted line after its first paint and ends.
class MinimalWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (painted_) return;
        painted_ = true;
        QMetaObject::invokeMethod(
            this,
            [] {
                std::puts(kPainted.constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--minimal-window") == 0) {
        MinimalWindow window;
        window.resize(320, 200);
        window.show();
        return QApplication::exec();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
