#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/WorkJournal.h"
#include "support/FileBytes.h"
#include "support/FolderListing.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"
#include "support/ReadOnlyFolder.h"

using platform::JournalEntry;
using platform::WorkJournal;

namespace {

const char* const kChildFolderEnv = "TC_JOURNAL_CHILD_FOLDER";

// A process id that no process holds any more.
QByteArray endedPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return QByteArray::number(child);
}

QStringList noteFiles(const QString& folder) {
    return QDir(folder).entryList({".telcompanion-session.*"}, QDir::Files | QDir::Hidden);
}

class Journal : public ::testing::Test {
protected:
    QString folder(const QString& name) {
        const QString path = root_.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // An entry written here whose process has ended, as a killed run leaves it.
    QString leftEntry(const QString& where, const QString& kind, const QStringList& paths,
                      const QMap<QString, QString>& values = {}) {
        WorkJournal journal;
        EXPECT_TRUE(journal.Begin(where, kind, paths, values));
        const QString file = journal.File();
        QByteArray text = readFileBytes(file);
        text.replace("pid=" + QByteArray::number(::getpid()) + '\n', "pid=" + endedPid() + '\n');
        EXPECT_TRUE(writeFileBytes(file, text));
        // The lock goes with its job, as the kernel drops it with a killed one.
        EXPECT_TRUE(journal.Leave());
        return file;
    }
    // The entry's key line "key=..." rewritten to value.
    static void rewrite(const QString& file, const QByteArray& key, const QByteArray& value) {
        QByteArray text = readFileBytes(file);
        const qsizetype start = text.indexOf('\n' + key + '=') + 1;
        ASSERT_GT(start, 0) << key.constData();
        const qsizetype end = text.indexOf('\n', start);
        text.replace(start, end - start, key + '=' + value);
        ASSERT_TRUE(writeFileBytes(file, text));
    }

    QTemporaryDir root_;
};

// What is written comes back whole: any character, values, paths relative to
// the folder, in order, and nothing of another entry.
TEST_F(Journal, AnEntryComesBackAsItWasWritten) {
    const QString user = folder("dåta ñ ß/u");
    const QStringList paths = {"record/ø ñ ß.spx", "record/day1/a\nb\\n.spx",
                               user + "/record/abs.spx"};
    const QString file = leftEntry(user, "delete", paths, {{"database", "u 用户.db"}});
    leftEntry(user, "fetch", {"record/other.spx"});
    const QList<JournalEntry> entries = platform::UnfinishedWork(user);
    ASSERT_EQ(entries.size(), 2);
    const JournalEntry& entry = entries[0].file == file ? entries[0] : entries[1];
    EXPECT_EQ(entry.kind, "delete");
    EXPECT_EQ(entry.values.value("database"), "u 用户.db");
    EXPECT_EQ(entry.paths,
              (QStringList{"record/ø ñ ß.spx", "record/day1/a\nb\\n.spx", "record/abs.spx"}));
    EXPECT_EQ(entry.pathOf("record/abs.spx"), user + "/record/abs.spx");
    EXPECT_TRUE(readFileBytes(file).contains("record/\xc3\xb8 \xc3\xb1 \xc3\x9f.spx"))
        << "written as UTF-8";
}

// Which entries a login may finish: only its own folder's, of processes that
// have ended; a path that leads out of the folder is no part of any entry.
TEST_F(Journal, OnlyEntriesOfThisFolderAndOfEndedProcessesAreUnfinishedWork) {
    struct Case {
        const char* name;
        std::function<void(const QString& mine, const QString& other)> make;
        int listed;
        QStringList paths;
    };
    const Case cases[] = {
        {"an ended process's entry",
         [&](const QString& mine, const QString&) { leftEntry(mine, "delete", {"a.spx"}); },
         1,
         {"a.spx"}},
        {"this process's work in hand",
         [&](const QString& mine, const QString&) {
             WorkJournal live;
             EXPECT_TRUE(live.Begin(mine, "delete", {"a.spx"}));
         },
         0,
         {}},
        {"an entry copied from another folder",
         [&](const QString& mine, const QString& other) {
             const QString file = leftEntry(other, "delete", {"a.spx"});
             EXPECT_TRUE(QFile::copy(file, mine + "/" + QFileInfo(file).fileName()));
         },
         0,
         {}},
        {"paths leading out, edited in",
         [&](const QString& mine, const QString&) {
             const QString file = leftEntry(mine, "delete", {"a.spx"});
             QByteArray text = readFileBytes(file);
             text += "path=../other/x.spx\npath=/etc/passwd\npath=record//b.spx\n";
             EXPECT_TRUE(writeFileBytes(file, text));
         },
         1,
         {"a.spx"}},
        {"a last line cut short by a kill",
         [&](const QString& mine, const QString&) {
             const QString file = leftEntry(mine, "fetch", {"a.spx"});
             EXPECT_TRUE(writeFileBytes(file, readFileBytes(file) + "path=b.s"));
         },
         1,
         {"a.spx"}},
        {"not an entry of the program",
         [&](const QString& mine, const QString&) {
             EXPECT_TRUE(writeFileBytes(mine + "/.telcompanion-work.0000abcd",
                                        "kind=delete\npath=a.spx\n"));
         },
         0,
         {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        const QString mine = folder(QString("mine%1").arg(round));
        const QString other = folder(QString("other%1").arg(round++));
        c.make(mine, other);
        const QList<JournalEntry> entries = platform::UnfinishedWork(mine);
        ASSERT_EQ(entries.size(), c.listed) << c.name;
        if (c.listed) {
            EXPECT_EQ(entries[0].paths, c.paths) << c.name;
        }
    }
}

// An entry stays until its finisher says it is done, and a later job never
// takes its place.
TEST_F(Journal, AnEntryGoesOnlyOnceFinishedAndIsNeverOverwritten) {
    const QString user = folder("u");
    leftEntry(user, "delete", {"a.spx"});
    leftEntry(user, "backup switch", {"b.spx"});
    WorkJournal later;
    ASSERT_TRUE(later.Begin(user, "delete", {"c.spx"}));
    EXPECT_EQ(workEntries(user).size(), 3);

    QStringList seen;
    const auto refuse = [&](const JournalEntry& e) { return seen << e.paths, false; };
    EXPECT_EQ(platform::FinishUnfinishedWork(user, {{"delete", refuse}}), 0);
    EXPECT_EQ(seen, QStringList{"a.spx"});
    EXPECT_EQ(workEntries(user).size(), 3);

    const auto finish = [&](const JournalEntry&) { return true; };
    EXPECT_EQ(platform::FinishUnfinishedWork(user, {{"delete", finish}}), 1);
    EXPECT_EQ(workEntries(user).size(), 2) << "the other kind and the live job stay";
    EXPECT_TRUE(later.End());
    EXPECT_EQ(workEntries(user).size(), 1);
}

// A folder moved in one piece keeps its entries; a copy does not share them.
TEST_F(Journal, AMovedFolderKeepsItsEntries) {
    const QString before = folder("before");
    leftEntry(before, "delete", {"a.spx"});
    const QString after = root_.filePath("after");
    ASSERT_TRUE(QDir().rename(before, after));
    EXPECT_EQ(platform::UnfinishedWork(after).size(), 1);
}

TEST_F(Journal, PathsAreAddedBeforeTheWorkMakesThemAndTheEntryGoesAtItsEnd) {
    const QString user = folder("u");
    WorkJournal journal;
    EXPECT_FALSE(journal.Begin(user, "fetch", {root_.filePath("elsewhere/a.spx")}));
    EXPECT_FALSE(journal.Begin(user, "fetch", {"../a.spx"}));
    EXPECT_TRUE(workEntries(user).isEmpty()) << "a refused entry leaves nothing";
    ASSERT_TRUE(journal.Begin(user, "fetch"));
    EXPECT_TRUE(journal.Add({"record/a.spx"}));
    EXPECT_TRUE(journal.Add({user + "/record/b.spx"}));
    EXPECT_FALSE(journal.Add({"/etc/c.spx"}));
    const QByteArray text = readFileBytes(journal.File());
    EXPECT_TRUE(text.endsWith("path=record/a.spx\npath=record/b.spx\n")) << text.constData();
    EXPECT_TRUE(journal.End());
    EXPECT_TRUE(workEntries(user).isEmpty());
}

// Work this process gave up unfinished is left to the next login, even one
// in this process; work still in hand is not, and an ended one is gone.
TEST_F(Journal, AnEntryLeftByThisProcessIsUnfinishedWorkAtTheNextLogin) {
    const QString user = folder("u");
    WorkJournal inHand, left, ended;
    ASSERT_TRUE(inHand.Begin(user, "restore", {}, {{"backup", "in hand"}}));
    ASSERT_TRUE(left.Begin(user, "restore", {"record/a.spx"}, {{"backup", "left"}}));
    ASSERT_TRUE(ended.Begin(user, "restore", {}, {{"backup", "ended"}}));
    const QString leftFile = left.File();
    ASSERT_TRUE(left.Leave());
    EXPECT_FALSE(left.Active());
    ASSERT_TRUE(ended.End());
    EXPECT_TRUE(ended.Leave()) << "nothing left to leave";

    const QList<JournalEntry> entries = platform::UnfinishedWork(user);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].file, leftFile);
    EXPECT_EQ(entries[0].values.value("backup"), "left");
    EXPECT_EQ(entries[0].paths, QStringList{"record/a.spx"});
    EXPECT_EQ(workEntries(user).size(), 2);
    EXPECT_TRUE(inHand.End());
}

// A journal that cannot be written says why, and nothing of it is left: the
// work it was for must not start.
TEST_F(Journal, AnEntryThatCannotBeWrittenTellsTheFullDiskOrTheReadOnlyFolder) {
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "needs a real full disk";
    disk.leaveRoom(0);
    WorkJournal journal;
    EXPECT_FALSE(journal.Begin(disk.path(), "delete", {"a.spx"}));
    EXPECT_EQ(journal.Fault(), platform::WriteFault::NoRoom);
    EXPECT_TRUE(disk.entries().isEmpty()) << disk.entries().join(", ").toStdString();

    const QString user = folder("readonly");
    ReadOnlyFolder readOnly(user);
    if (!readOnly.made()) GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_FALSE(journal.Begin(user, "delete", {"a.spx"}));
    EXPECT_EQ(journal.Fault(), platform::WriteFault::ReadOnly);
}

// A real process killed after writing its entry: the entry is left, and a
// finish in this process finds and removes it.
TEST_F(Journal, AKilledProcessLeavesItsEntryForTheNextLogin) {
    const QString user = folder("u");
    ASSERT_TRUE(RunKilledChild("JournalChild.WritesAnEntryAndIsKilled", {{kChildFolderEnv, user}}));
    ASSERT_EQ(workEntries(user).size(), 1);
    QStringList finished;
    EXPECT_EQ(
        platform::FinishUnfinishedWork(
            user, {{"delete", [&](const JournalEntry& e) { return finished << e.paths, true; }}}),
        1);
    EXPECT_EQ(finished, (QStringList{"record/a.spx", "record/b.spx"}));
    EXPECT_TRUE(workEntries(user).isEmpty());
}

// The note of a session's end matches the file only as the session left it,
// only in the folder it was written for; it is no work for a login, and a
// new note or a session's beginning takes the old one away.
TEST_F(Journal, ASessionsEndNoteMatchesOnlyTheFileAsItWasLeft) {
    struct Case {
        const char* name;
        // Does something to the noted file u/user.db (or its folder) and
        // answers the file to look up.
        std::function<QString(const QString& user, const QString& elsewhere)> after;
        bool noted;
        bool asLeft;
    };
    const Case cases[] = {
        {"left alone", [](const QString& user, const QString&) { return user + "/user.db"; }, true,
         true},
        {"written to, same size",
         [](const QString& user, const QString&) {
             QFile file(user + "/user.db");
             file.open(QIODevice::ReadWrite);
             file.write("X");
             return user + "/user.db";
         },
         true, false},
        {"grown",
         [](const QString& user, const QString&) {
             QFile file(user + "/user.db");
             file.open(QIODevice::Append);
             file.write("more");
             return user + "/user.db";
         },
         true, false},
        {"replaced by a copy of itself",
         [](const QString& user, const QString&) {
             QFile::copy(user + "/user.db", user + "/copy");
             QFile::remove(user + "/user.db");
             QFile::rename(user + "/copy", user + "/user.db");
             return user + "/user.db";
         },
         true, false},
        {"gone",
         [](const QString& user, const QString&) {
             QFile::remove(user + "/user.db");
             return user + "/user.db";
         },
         true, false},
        {"another file of the folder",
         [](const QString& user, const QString&) {
             writeFileBytes(user + "/other.db", "the database as it was left");
             return user + "/other.db";
         },
         false, false},
        {"note and file copied to another folder",
         [](const QString& user, const QString& elsewhere) {
             for (const QString& name :
                  QDir(user).entryList(QDir::Files | QDir::Hidden | QDir::System))
                 EXPECT_TRUE(QFile::copy(user + "/" + name, elsewhere + "/" + name))
                     << name.toStdString();
             return elsewhere + "/user.db";
         },
         false, false},
        {"a session began",
         [](const QString& user, const QString&) {
             platform::ForgetSessionEnd(user + "/user.db");
             return user + "/user.db";
         },
         false, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        const QString user = folder(QString("u%1").arg(round));
        const QString elsewhere = folder(QString("elsewhere%1").arg(round++));
        ASSERT_TRUE(writeFileBytes(user + "/user.db", "the database as it was left"));
        ASSERT_TRUE(platform::NoteSessionEnd(user + "/user.db")) << c.name;
        const QString file = c.after(user, elsewhere);
        EXPECT_EQ(platform::SessionEndNoted(file), c.noted) << c.name;
        EXPECT_EQ(platform::LeftAsSessionEnded(file), c.asLeft) << c.name;
        EXPECT_TRUE(platform::UnfinishedWork(user).isEmpty()) << c.name << ": a note is no work";
    }
}

TEST_F(Journal, ASessionsEndNoteIsOnePerFileAndNeedsARegularFile) {
    const QString user = folder("u");
    const QString db = user + "/user.db";
    ASSERT_TRUE(writeFileBytes(db, "first session"));
    ASSERT_TRUE(platform::NoteSessionEnd(db));
    ASSERT_TRUE(writeFileBytes(user + "/other.db", "another database"));
    ASSERT_TRUE(platform::NoteSessionEnd(user + "/other.db"));
    ASSERT_TRUE(writeFileBytes(db, "second session, longer"));
    ASSERT_TRUE(platform::NoteSessionEnd(db));
    EXPECT_EQ(noteFiles(user).size(), 2);
    EXPECT_TRUE(platform::LeftAsSessionEnded(db));
    EXPECT_TRUE(workEntries(user).isEmpty()) << "a note is no entry of work";
    WorkJournal work;
    ASSERT_TRUE(work.Begin(user, "delete", {"record/a.spx"}));
    platform::ForgetSessionEnd(db);
    EXPECT_EQ(noteFiles(user).size(), 1) << "the other file's note stays";
    EXPECT_TRUE(platform::LeftAsSessionEnded(user + "/other.db"));
    EXPECT_EQ(workEntries(user).size(), 1) << "work in hand stays";
    EXPECT_TRUE(work.End());

    ASSERT_TRUE(QDir().mkpath(user + "/folder.db"));
    EXPECT_FALSE(platform::NoteSessionEnd(user + "/folder.db"));
    EXPECT_FALSE(platform::NoteSessionEnd(user + "/missing.db"));
    EXPECT_EQ(noteFiles(user).size(), 1);
}

// Whether a job still runs is its lock's to say: an entry no job holds is
// unfinished whatever process, host or boot it names; one a live job
// holds, in another process, is not, until that job is killed.
TEST_F(Journal, ALiveJobIsToldByItsLockNotByThePidHostOrBootItNames) {
    QProcess unrelated;
    unrelated.start("sleep", {"600"});
    ASSERT_TRUE(unrelated.waitForStarted());
    const QByteArray livePid = QByteArray::number(unrelated.processId());
    struct Case {
        const char* name;
        QByteArray key, value;
    };
    const Case cases[] = {
        {"its pid now an unrelated live process's", "pid", livePid},
        {"pid 1, as a run in a pid namespace writes", "pid", "1"},
        {"written on a host since renamed", "host", "renamed-host"},
        {"written in another boot", "boot", "00000000-0000-0000-0000-000000000000"},
    };
    int round = 0;
    for (const Case& c : cases) {
        const QString user = folder(QString("u%1").arg(round++));
        const QString file = leftEntry(user, "delete", {"a.spx"});
        rewrite(file, c.key, c.value);
        const QList<JournalEntry> entries = platform::UnfinishedWork(user);
        ASSERT_EQ(entries.size(), 1) << c.name;
        EXPECT_EQ(entries[0].paths, QStringList{"a.spx"}) << c.name;
    }
    unrelated.kill();
    unrelated.waitForFinished();

    const QString user = folder("held");
    QProcess holder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolderEnv, user);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=JournalChild.HoldsAnEntryUntilKilled"});
    ASSERT_TRUE(holder.waitForStarted());
    // The entry takes its name once written whole, locked. One listing a
    // look: two could fall before and after the child makes its ".new".
    const auto written = [&] {
        const QStringList entries = workEntries(user);
        return !entries.isEmpty() && entries.filter(QRegularExpression("\\.new$")).isEmpty();
    };
    const QDeadlineTimer deadline(60000);
    while (!written() && !deadline.hasExpired()) QThread::msleep(10);
    ASSERT_TRUE(written());
    EXPECT_TRUE(platform::UnfinishedWork(user).isEmpty()) << "a live job's entry";
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(platform::UnfinishedWork(user).size(), 1) << "the killed job's entry";
}

// An entry being finished is held by the one finishing it: a second look
// meanwhile (another login) does not take it too.
TEST_F(Journal, AnEntryBeingFinishedIsNoOtherLooksWork) {
    const QString user = folder("u");
    leftEntry(user, "delete", {"a.spx"});
    const QList<JournalEntry> first = platform::UnfinishedWork(user);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(platform::UnfinishedWork(user).isEmpty());
    int inner = -1;
    EXPECT_EQ(platform::FinishUnfinishedWork(
                  first, {{"delete",
                           [&](const JournalEntry&) {
                               inner = int(platform::UnfinishedWork(user).size());
                               return true;
                           }}}),
              1);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(workEntries(user).isEmpty());
}

// Runs the child of a test in a new pid namespace, as a container starts
// the program; its exit code, or -1 where no namespace can be made here.
int runInPidNamespace(const char* test, const QString& user) {
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) return -1;
    QProcess probe;
    probe.start(unshare, {"--pid", "--fork", "true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return -1;
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolderEnv, user);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(unshare, {"--pid", "--fork", QCoreApplication::applicationFilePath(),
                          QString("--gtest_filter=JournalChild.") + test});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -2;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
}

// In a pid namespace every run is pid 1: a killed run's entry there names
// this very number, and is unfinished all the same; and a run in its own
// namespace, which cannot see this process, leaves this live job alone.
TEST_F(Journal, APidNamespaceNeitherHidesAKilledRunNorKillsALiveOne) {
    const QString user = folder("u");
    const int ended = runInPidNamespace("WritesAnEntryAsPidOneAndEnds", user);
    if (ended == -1) GTEST_SKIP() << "no pid namespace can be made here";
    ASSERT_EQ(ended, 0);
    ASSERT_EQ(workEntries(user).size(), 1);
    EXPECT_TRUE(readFileBytes(user + "/" + workEntries(user).front()).contains("\npid=1\n"));
    const QList<JournalEntry> left = platform::UnfinishedWork(user);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].paths, QStringList{"record/a.spx"});

    const QString live = folder("live");
    WorkJournal inHand;
    ASSERT_TRUE(inHand.Begin(live, "delete", {"record/b.spx"}));
    EXPECT_EQ(runInPidNamespace("CountsUnfinishedWork", live), 10) << "found a live job's entry";
    EXPECT_TRUE(inHand.End());
}

// A file named as an entry that is none, even one of 2 GiB, and an entry
// written for another folder are set aside under names that say so, each
// answered once for the login to tell; neither is ever work of the folder.
TEST_F(Journal, AStrayEntryIsSetAsideAndAnsweredOnce) {
    const QString user = folder("u");
    const QString other = folder("other");
    const QString zeros = user + "/.telcompanion-work.0000abcd";
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    ASSERT_TRUE(writeFileBytes(user + "/.telcompanion-work.0000beef",
                               "telcompanion unfinished work\npath=a.spx\n"));
    const QString copied = leftEntry(other, "delete", {"record/x.spx", "record/y.spx"});
    ASSERT_TRUE(QFile::copy(copied, user + "/" + QFileInfo(copied).fileName()));
    const QString mine = leftEntry(user, "delete", {"record/mine.spx"});
    WorkJournal live;
    ASSERT_TRUE(live.Begin(user, "fetch", {"record/live.spx"}));

    const QList<platform::StrayEntry> stray = platform::SetAsideStrayEntries(user);
    ASSERT_EQ(stray.size(), 3);
    int damaged = 0;
    for (const platform::StrayEntry& entry : stray) {
        EXPECT_TRUE(QFileInfo::exists(entry.file));
        if (entry.damaged) {
            ++damaged;
            EXPECT_TRUE(QFileInfo(entry.file).fileName().startsWith(".telcompanion-damaged-work."))
                << entry.file.toStdString();
            continue;
        }
        EXPECT_TRUE(
            QFileInfo(entry.file).fileName().startsWith(".telcompanion-other-folders-work."))
            << entry.file.toStdString();
        EXPECT_EQ(entry.kind, "delete");
        EXPECT_EQ(entry.writtenFor, QFileInfo(other).canonicalFilePath());
        EXPECT_EQ(entry.paths, (QStringList{"record/x.spx", "record/y.spx"}));
    }
    EXPECT_EQ(damaged, 2);
    QStringList own = {QFileInfo(live.File()).fileName(), QFileInfo(mine).fileName()};
    own.sort();
    QStringList now = workEntries(user);
    now.sort();
    EXPECT_EQ(now, own) << "the folder's own entries stay";
    EXPECT_TRUE(platform::SetAsideStrayEntries(user).isEmpty()) << "told once";
    const QList<JournalEntry> left = platform::UnfinishedWork(user);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].file, mine);
    EXPECT_TRUE(live.End());
}

// A stray of a name set aside before (the same folder copied in again) is
// set aside beside the first: neither replaces the other.
TEST_F(Journal, AStraySetAsideNeverReplacesOneSetAsideBefore) {
    const QString user = folder("u");
    const QString name = user + "/.telcompanion-work.0000beef";
    QStringList kept;
    for (const char* bytes : {"not an entry, first", "second"}) {
        ASSERT_TRUE(writeFileBytes(name, bytes));
        const QList<platform::StrayEntry> stray = platform::SetAsideStrayEntries(user);
        ASSERT_EQ(stray.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(name));
        kept << QString::fromLatin1(readFileBytes(stray[0].file));
    }
    QStringList aside;
    for (const QString& file :
         QDir(user).entryList({".telcompanion-damaged-work.*"}, QDir::Files | QDir::Hidden))
        aside << QString::fromLatin1(readFileBytes(user + '/' + file));
    aside.sort();
    kept.sort();
    EXPECT_EQ(aside, kept);
    EXPECT_EQ(aside.size(), 2);
}

TEST(JournalChild, WritesAnEntryAndIsKilled) {
    const QString user = qEnvironmentVariable(kChildFolderEnv);
    if (user.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill test";
    WorkJournal journal;
    ASSERT_TRUE(journal.Begin(user, "delete", {"record/a.spx"}));
    ASSERT_TRUE(journal.Add({"record/b.spx"}));
    std::raise(SIGKILL);
}

TEST(JournalChild, HoldsAnEntryUntilKilled) {
    const QString user = qEnvironmentVariable(kChildFolderEnv);
    if (user.isEmpty()) GTEST_SKIP() << "runs only as the child of the lock test";
    WorkJournal journal;
    ASSERT_TRUE(journal.Begin(user, "delete", {"record/a.spx"}));
    while (true) QThread::msleep(50);
}

// The first process of a pid namespace ignores its own SIGKILL: it ends
// without ending its job instead.
TEST(JournalChild, WritesAnEntryAsPidOneAndEnds) {
    const QString user = qEnvironmentVariable(kChildFolderEnv);
    if (user.isEmpty()) GTEST_SKIP() << "runs only as the child of the namespace test";
    if (::getpid() != 1) ::_exit(3);
    WorkJournal journal;
    if (!journal.Begin(user, "delete", {"record/a.spx"})) ::_exit(4);
    ::_exit(0);
}

TEST(JournalChild, CountsUnfinishedWork) {
    const QString user = qEnvironmentVariable(kChildFolderEnv);
    if (user.isEmpty()) GTEST_SKIP() << "runs only as the child of the namespace test";
    ::_exit(10 + int(platform::UnfinishedWork(user).size()));
}

}  // namespace

namespace {

// A file made anew in the place of another, as a new database put where a
// missing one was, is another file, though the disk may give it the old
// one's number; a file written to stays the same.
TEST(FileIdentity, AFileMadeAnewInAnothersPlaceIsAnotherFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("user.db");
    ASSERT_TRUE(writeFileBytes(path, "first"));
    const QString first = platform::FileIdentity(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("more");
    file.close();
    EXPECT_EQ(platform::FileIdentity(path), first);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(writeFileBytes(path, "again"));
        EXPECT_NE(platform::FileIdentity(path), first) << round;
    }
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(platform::FileIdentity(path), QString());
}

}  // namespace
