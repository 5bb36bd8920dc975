#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/SingleInstance.h"

using platform::SingleInstanceGuard;

namespace {

const char* kHoldEnv = "TC_GUARD_TEST_FOLDER";
const char* kName = "GuardUnderTest";
const QString kReportPrefix = QStringLiteral("guard: ");

// Runs this test program again as a second process that takes the guard in
// folder, reports "held" or "refused" and keeps it until its input closes.
class GuardProcess {
public:
    explicit GuardProcess(const QString& folder) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(kHoldEnv, folder);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=SingleInstanceChild.HoldsGuardForParent"});
    }
    ~GuardProcess() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    // The child's verdict; the test framework prints lines of its own first.
    std::string report() {
        for (;;) {
            while (!process_.canReadLine())
                if (!process_.waitForReadyRead(10000)) return "no report";
            const QString line = QString::fromLatin1(process_.readLine()).trimmed();
            if (line.startsWith(kReportPrefix)) return line.mid(kReportPrefix.size()).toStdString();
        }
    }

private:
    QProcess process_;
};

}  // namespace

TEST(SingleInstanceGuard, FirstHolderGetsIt) {
    QTemporaryDir dir;
    SingleInstanceGuard guard(kName, dir.path());
    EXPECT_FALSE(guard.alreadyRunning());
    EXPECT_TRUE(QFileInfo::exists(guard.lockFilePath()));
}

TEST(SingleInstanceGuard, SecondHolderIsRefusedAndFirstKeepsIt) {
    QTemporaryDir dir;
    SingleInstanceGuard first(kName, dir.path());
    {
        SingleInstanceGuard second(kName, dir.path());
        EXPECT_TRUE(second.alreadyRunning());
    }
    // The refused second one removed nothing: a third is refused as well.
    EXPECT_FALSE(first.alreadyRunning());
    EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));
    SingleInstanceGuard third(kName, dir.path());
    EXPECT_TRUE(third.alreadyRunning());
}

TEST(SingleInstanceGuard, FreedWhenTheHolderEnds) {
    QTemporaryDir dir;
    { SingleInstanceGuard first(kName, dir.path()); }
    SingleInstanceGuard next(kName, dir.path());
    EXPECT_FALSE(next.alreadyRunning());
}

TEST(SingleInstanceGuard, LockLeftByAProcessThatDiedIsTakenOver) {
    QTemporaryDir dir;
    QProcess gone;
    gone.start("sleep", {"0.1"});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    QFile lock(dir.filePath(QString(kName) + ".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\ntelcompanion\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();
    SingleInstanceGuard guard(kName, dir.path());
    EXPECT_FALSE(guard.alreadyRunning());
}

TEST(SingleInstanceGuard, OtherNamesDoNotCollide) {
    QTemporaryDir dir;
    SingleInstanceGuard a("One", dir.path());
    SingleInstanceGuard b("Two", dir.path());
    EXPECT_FALSE(a.alreadyRunning());
    EXPECT_FALSE(b.alreadyRunning());
}

TEST(SingleInstanceGuard, SecondProcessIsRefusedWhileFirstHolds) {
    QTemporaryDir dir;
    SingleInstanceGuard first(kName, dir.path());
    ASSERT_FALSE(first.alreadyRunning());
    GuardProcess second(dir.path());
    EXPECT_EQ(second.report(), "refused");
    EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));
}

TEST(SingleInstanceGuard, RefusedWhileAnotherProcessHolds) {
    QTemporaryDir dir;
    GuardProcess first(dir.path());
    ASSERT_EQ(first.report(), "held");
    SingleInstanceGuard second(kName, dir.path());
    EXPECT_TRUE(second.alreadyRunning());
}

// Not a test of its own: the body of the second process above.
TEST(SingleInstanceChild, HoldsGuardForParent) {
    const QString folder = qEnvironmentVariable(kHoldEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of the guard tests";
    SingleInstanceGuard guard(kName, folder);
    std::printf("%s%s\n", qPrintable(kReportPrefix), guard.alreadyRunning() ? "refused" : "held");
    std::fflush(stdout);
    // Hold until the parent closes our input.
    char buffer[16];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}
