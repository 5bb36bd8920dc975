#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "platform/SingleInstance.h"
#include "support/ReadOnlyFolder.h"

using platform::SingleInstanceGuard;

namespace {

const char* kHoldEnv = "TC_GUARD_TEST_FOLDER";
const QString kName = QStringLiteral("guard-under-test.lock");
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
    qint64 pid() const { return process_.processId(); }
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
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
    SingleInstanceGuard guard(dir.path(), kName);
    EXPECT_TRUE(guard.held());
    EXPECT_TRUE(QFileInfo::exists(guard.holderFilePath()));
}

TEST(SingleInstanceGuard, SecondHolderIsRefusedAndFirstKeepsIt) {
    QTemporaryDir dir;
    SingleInstanceGuard first(dir.path(), kName);
    {
        SingleInstanceGuard second(dir.path(), kName);
        EXPECT_FALSE(second.held());
    }
    // The refused second one removed nothing: a third is refused as well.
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(QFileInfo::exists(first.holderFilePath()));
    SingleInstanceGuard third(dir.path(), kName);
    EXPECT_FALSE(third.held());
}

TEST(SingleInstanceGuard, FreedWhenTheHolderEnds) {
    QTemporaryDir dir;
    { SingleInstanceGuard first(dir.path(), kName); }
    SingleInstanceGuard next(dir.path(), kName);
    EXPECT_TRUE(next.held());
}

TEST(SingleInstanceGuard, LockLeftByAProcessThatDiedIsTakenOver) {
    QTemporaryDir dir;
    QProcess gone;
    gone.start("sleep", {"0.1"});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    QFile lock(dir.filePath(kName));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\ntelcompanion\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();
    SingleInstanceGuard guard(dir.path(), kName);
    EXPECT_TRUE(guard.held());
}

// The lock is the folder's: a folder inside a held one is another.
TEST(SingleInstanceGuard, OtherFoldersDoNotCollide) {
    QTemporaryDir dir;
    SingleInstanceGuard a(dir.path(), kName);
    SingleInstanceGuard b(dir.filePath("inner"), kName);
    EXPECT_TRUE(a.held());
    EXPECT_TRUE(b.held());
}

TEST(SingleInstanceGuard, SecondProcessIsRefusedWhileFirstHolds) {
    QTemporaryDir dir;
    SingleInstanceGuard first(dir.path(), kName);
    ASSERT_TRUE(first.held());
    GuardProcess second(dir.path());
    EXPECT_EQ(second.report(), "refused");
    EXPECT_TRUE(QFileInfo::exists(first.holderFilePath()));
}

// The refused one names the holder; once the holder is killed, the kernel
// has let its lock go and the next one takes it over.
TEST(SingleInstanceGuard, RefusedWhileAnotherProcessHoldsAndTakenOverOnceItIsKilled) {
    QTemporaryDir dir;
    GuardProcess first(dir.path());
    ASSERT_EQ(first.report(), "held");
    {
        SingleInstanceGuard second(dir.path(), kName);
        EXPECT_EQ(second.state(), SingleInstanceGuard::State::HeldElsewhere);
        EXPECT_TRUE(second.holder().contains(QStringLiteral("进程 %1").arg(first.pid())))
            << second.holder().toStdString();
        EXPECT_TRUE(second.holder().contains(QSysInfo::machineHostName()))
            << second.holder().toStdString();
    }
    first.kill();
    SingleInstanceGuard next(dir.path(), kName);
    EXPECT_TRUE(next.held());
}

// A lock file that takes no writes (another account's, or on a folder made
// read-only since) still holds the lock: a lock needs the file read only.
TEST(SingleInstanceGuard, ALockFileThatTakesNoWritesStillLocks) {
    QTemporaryDir dir;
    { SingleInstanceGuard made(dir.path(), kName); }
    const ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    SingleInstanceGuard first(dir.path(), kName);
    EXPECT_TRUE(first.held());
    SingleInstanceGuard second(dir.path(), kName);
    EXPECT_EQ(second.state(), SingleInstanceGuard::State::HeldElsewhere);
}

struct NotMadeCase {
    const char* name;
    // Prepares the folder's parent and answers the folder; empty to skip where it cannot.
    QString (*prepare)(const QString& parent, std::unique_ptr<ReadOnlyFolder>& mount);
    const char* cause;  // part of the failure
};
void PrintTo(const NotMadeCase& c, std::ostream* os) {
    *os << c.name;
}

class LockNotMade : public ::testing::TestWithParam<NotMadeCase> {};

// Where the folder cannot be made the guard says why, never that it is held
// elsewhere.
TEST_P(LockNotMade, SaysWhy) {
    const NotMadeCase& c = GetParam();
    QTemporaryDir dir;
    std::unique_ptr<ReadOnlyFolder> mount;
    const QString folder = c.prepare(dir.path(), mount);
    if (folder.isEmpty()) GTEST_SKIP() << "no read-only bind mount can be made here";
    SingleInstanceGuard guard(folder, kName);
    EXPECT_EQ(guard.state(), SingleInstanceGuard::State::NotMade);
    EXPECT_TRUE(guard.failure().contains(QString::fromUtf8(c.cause)))
        << guard.failure().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Places, LockNotMade,
    ::testing::Values(NotMadeCase{"InAReadOnlyFolder",
                                  [](const QString& parent,
                                     std::unique_ptr<ReadOnlyFolder>& mount) {
                                      mount = std::make_unique<ReadOnlyFolder>(parent);
                                      return mount->made() ? QDir(parent).filePath("data")
                                                           : QString();
                                  },
                                  "文件夹只读"},
                      NotMadeCase{"AFileInItsPlace",
                                  [](const QString& parent, std::unique_ptr<ReadOnlyFolder>&) {
                                      const QString file = QDir(parent).filePath("data");
                                      QFile made(file);
                                      return made.open(QIODevice::WriteOnly) ? file : QString();
                                  },
                                  "不是文件夹"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock is the folder's own: what lies at the name of the words file,
// gone, replaced, a folder or a link, never lets a second holder in, and
// nothing is written through a link.
struct NameCase {
    const char* name;
    void (*change)(const QString& folder);
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class WordsFileChanged : public ::testing::TestWithParam<NameCase> {};

TEST_P(WordsFileChanged, TheSecondHolderIsStillRefused) {
    QTemporaryDir dir;
    GuardProcess first(dir.path());
    ASSERT_EQ(first.report(), "held");
    GetParam().change(dir.path());
    SingleInstanceGuard second(dir.path(), kName);
    EXPECT_EQ(second.state(), SingleInstanceGuard::State::HeldElsewhere);
    // Words the holder did not write name nobody.
    EXPECT_FALSE(second.holder().contains(QStringLiteral("ghost")))
        << second.holder().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere")));
}

const QString kGhostWords = QString::fromUtf8(platform::HolderWords(4242, "ghost", "otherpc"));

INSTANTIATE_TEST_SUITE_P(
    Changes, WordsFileChanged,
    ::testing::Values(NameCase{"Deleted",
                               [](const QString& folder) {
                                   QFile::remove(QDir(folder).filePath(kName));
                               }},
                      NameCase{"ReplacedWithOtherWords",
                               [](const QString& folder) {
                                   const QString other = QDir(folder).filePath("other");
                                   QFile file(other);
                                   if (file.open(QIODevice::WriteOnly))
                                       file.write(kGhostWords.toUtf8());
                                   file.close();
                                   ::rename(QFile::encodeName(other).constData(),
                                            QFile::encodeName(QDir(folder).filePath(kName)));
                               }},
                      NameCase{"AFolderInItsPlace",
                               [](const QString& folder) {
                                   QFile::remove(QDir(folder).filePath(kName));
                                   QDir(folder).mkdir(kName);
                               }},
                      NameCase{"ADanglingLinkInItsPlace",
                               [](const QString& folder) {
                                   QFile::remove(QDir(folder).filePath(kName));
                                   QFile::link(QDir(folder).filePath("elsewhere"),
                                               QDir(folder).filePath(kName));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that takes no writes keeps the words a killed copy left: the
// copy that holds it now cannot write its own, and a refused one is told
// none.
TEST(SingleInstanceGuard, WordsLeftByAKilledCopyNameNobody) {
    QTemporaryDir dir;
    QFile left(dir.filePath(kName));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(platform::HolderWords(4242, "ghost", "otherpc"));
    left.close();
    const ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    GuardProcess first(dir.path());
    ASSERT_EQ(first.report(), "held");
    SingleInstanceGuard second(dir.path(), kName);
    EXPECT_EQ(second.state(), SingleInstanceGuard::State::HeldElsewhere);
    EXPECT_EQ(second.holder(), QString());
}

struct WordsCase {
    const char* name;
    QByteArray words;
    QByteArray holder;
};
void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.name;
}

class HolderWordsTest : public ::testing::TestWithParam<WordsCase> {};

// The words come from a file anyone may have written: only a process
// number makes a holder, and what is shown stays one short line.
TEST_P(HolderWordsTest, ReadBackAsTheRefusalShowsThem) {
    EXPECT_EQ(platform::HolderFromWords(GetParam().words), QString::fromUtf8(GetParam().holder));
}

INSTANTIATE_TEST_SUITE_P(
    Words, HolderWordsTest,
    ::testing::Values(
        WordsCase{"AsWritten", platform::HolderWords(42, QStringLiteral("张三"), "desk"),
                  "计算机“desk”上用户“张三”的进程 42"},
        WordsCase{"PidOnly", "pid 7\nend\n", "进程 7"}, WordsCase{"Empty", "", ""},
        // Read while the holder writes them.
        WordsCase{"CutShort", platform::HolderWords(42, "a", "b").chopped(4), ""},
        WordsCase{"NoNumber", "pid x\nuser a\nhost b\nend\n", ""},
        WordsCase{"QtLockFile", "1234\ntelcompanion\nhost\n", ""},
        WordsCase{"ControlCharacters", "pid 1\nuser a\x1b[2Jb\nend\n", "用户“a?[2Jb”的进程 1"},
        WordsCase{"LongWord", "pid 1\nhost " + QByteArray(500, 'h') + "\nend\n",
                  "计算机“" + QByteArray(64, 'h') + "”上进程 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Not a test of its own: the body of the second process above.
TEST(SingleInstanceChild, HoldsGuardForParent) {
    const QString folder = qEnvironmentVariable(kHoldEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of the guard tests";
    SingleInstanceGuard guard(folder, kName);
    std::printf("%s%s\n", qPrintable(kReportPrefix), guard.held() ? "held" : "refused");
    std::fflush(stdout);
    // Hold until the parent closes our input.
    char buffer[16];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}
