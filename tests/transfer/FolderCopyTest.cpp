// The recursive recording-folder copy on its own: counts, files never
// replaced, and copies that could never end refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/FolderWalk.h"
#include "platform/SafeSave.h"
#include "support/FifoWatchdog.h"
#include "support/FileBytes.h"
#include "transfer/FolderCopy.h"
#include "transfer/ImportRecord.h"

namespace {

class FolderCopyTest : public ::testing::Test {
protected:
    void put(const QString& relative, const QByteArray& bytes) const {
        const QString path = dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(writeFileBytes(path, bytes));
    }
    QTemporaryDir dir;
};

// A file already at the destination is never replaced; it counts as
// copied only where it holds the same bytes, else as not copied, by name.
TEST_F(FolderCopyTest, CopiesEveryDepthCountsAndKeepsExistingFiles) {
    put("src/a.spx", "a");
    put("src/b.spx", "b");
    put("src/x/y/z/deep.spx", "deep");
    put("dst/a.spx", "a");
    put("dst/b.spx", "mine");
    std::vector<int> positions;
    FolderCopy copy([&](int position, int maximum) {
        EXPECT_EQ(maximum, FolderCopy::kProgressMaximum);
        positions.push_back(position);
    });
    ASSERT_TRUE(copy.Run(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(copy.Copied(), 1);
    EXPECT_EQ(copy.Kept(), 1);
    EXPECT_EQ(copy.Failed(), 1);
    EXPECT_EQ(copy.NotCopied(), QStringList{"b.spx"});
    EXPECT_EQ(readFileBytes(dir.filePath("dst/a.spx")), "a");
    EXPECT_EQ(readFileBytes(dir.filePath("dst/b.spx")), "mine");
    EXPECT_EQ(readFileBytes(dir.filePath("dst/x/y/z/deep.spx")), "deep");
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 0);
}

// The destination may itself be a link (a record folder moved to another
// disk), but a link at a folder below it leads the copy nowhere: its files
// count as not copied and the place it leads to stays as it was.
TEST_F(FolderCopyTest, NoLinkBelowTheDestinationIsWrittenThrough) {
    put("src/a.spx", "a");
    put("src/day1/b.spx", "b");
    put("src/day2/c.spx", "c");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("disk2/record")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    ASSERT_TRUE(QFile::link(dir.filePath("disk2/record"), dir.filePath("dst")));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("disk2/record/day2")));
    FolderCopy copy;
    ASSERT_TRUE(copy.Run(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(copy.Copied(), 2);
    EXPECT_EQ(copy.Failed(), 1);
    EXPECT_EQ(readFileBytes(dir.filePath("disk2/record/a.spx")), "a");
    EXPECT_EQ(readFileBytes(dir.filePath("disk2/record/day1/b.spx")), "b");
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
}

// A folder below the destination swapped for a link while the copy runs
// (between the folder's making and its files' writing) leads nothing out:
// no file and no folder is made where the link leads, and what went that
// way counts as not copied.
TEST_F(FolderCopyTest, ALinkPlantedOnTheWayWhileCopyingIsNotWrittenThrough) {
    put("src/a.spx", "a");
    put("src/day1/b.spx", "b");
    put("src/day1/sub/c.spx", "c");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    struct PlantingWalk : platform::FolderWalk {
        QString at, to;
        QFileInfoList entries(const QString& folder, const std::atomic<bool>* stop) override {
            if (folder.endsWith("/src/day1")) {
                QDir(at).removeRecursively();
                QFile::link(to, at);
            }
            return platform::directoryWalk().entries(folder, stop);
        }
    } walk;
    walk.at = dir.filePath("dst/day1");
    walk.to = dir.filePath("elsewhere");
    platform::setFolderWalk(&walk);
    FolderCopy copy;
    const bool ran = copy.Run(dir.filePath("src"), dir.filePath("dst"));
    platform::setFolderWalk(nullptr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(copy.Copied(), 1);
    EXPECT_EQ(copy.Failed(), 2);
    EXPECT_EQ(readFileBytes(dir.filePath("dst/a.spx")), "a");
    EXPECT_TRUE(QFileInfo(dir.filePath("dst/day1")).isSymLink());
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
}

// A name taken while the copy was written (another writer, or a file that
// a case-blind file system takes for the same name) holds the copy only
// where it holds its bytes; otherwise the file is not copied, and named.
TEST_F(FolderCopyTest, ANameTakenBeforeTheMoveInCountsAsCopiedOnlyWithTheSameBytes) {
    put("src/same.spx", "same");
    put("src/other.spx", "backup's");
    put("src/free.spx", "free");
    FolderCopy copy;
    copy.WriteAllFirst();
    copy.SetCommitGate([&] {
        put("dst/same.spx", "same");
        put("dst/other.spx", "someone else's");
        return true;
    });
    ASSERT_TRUE(copy.Run(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(copy.Copied(), 1);
    EXPECT_EQ(copy.Kept(), 1);
    EXPECT_EQ(copy.Failed(), 1);
    EXPECT_EQ(copy.NotCopied(), QStringList{"other.spx"});
    EXPECT_EQ(readFileBytes(dir.filePath("dst/other.spx")), "someone else's");
    EXPECT_EQ(QDir(dir.filePath("dst")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"free.spx", "other.spx", "same.spx"}));
}

// Repainting a bar per file costs more than copying a recording: the
// progress comes at the start, about every 50 ms and at the end.
TEST_F(FolderCopyTest, ProgressIsPacedNotReportedPerFile) {
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) put(QStringLiteral("src/f%1/%2.spx").arg(i % 3).arg(i), "x");
    int calls = 0;
    int last = -1;
    FolderCopy copy([&](int position, int) {
        ++calls;
        last = position;
    });
    ASSERT_TRUE(copy.Run(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(copy.Copied(), kFiles);
    EXPECT_GE(calls, 2);
    EXPECT_LT(calls, kFiles / 3);
    EXPECT_EQ(last, 0);
}

TEST_F(FolderCopyTest, RefusesADestinationInsideTheSource) {
    put("src/a.spx", "a");
    for (const QString& destination : {QStringLiteral("src"), QStringLiteral("src/inner")}) {
        FolderCopy copy;
        EXPECT_FALSE(copy.Run(dir.filePath("src"), dir.filePath(destination)))
            << destination.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("src/inner")));
    }
    // The same through a link to the source.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("src")).constData(),
                        QFile::encodeName(dir.filePath("link")).constData()),
              0);
    FolderCopy copy;
    EXPECT_FALSE(copy.Run(dir.filePath("src"), dir.filePath("link/inner")));
}

TEST_F(FolderCopyTest, FolderLinksAreNotFollowedButCounted) {
    put("src/a.spx", "a");
    ASSERT_EQ(::symlink("..", QFile::encodeName(dir.filePath("src/up")).constData()), 0);
    ASSERT_EQ(::symlink(".", QFile::encodeName(dir.filePath("src/self")).constData()), 0);
    FolderCopy copy;
    ASSERT_TRUE(copy.Run(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(
        QDir(dir.filePath("dst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"a.spx"});
    EXPECT_EQ(copy.Copied(), 1);
    EXPECT_EQ(copy.Failed(), 2);
}

// Only regular files below the folder are opened: a FIFO would block the
// copy for good and a link could lead out of the folder. What an interrupted
// copy left is not copied at all.
TEST_F(FolderCopyTest, OpensOnlyRegularFilesAndSkipsLeftovers) {
    put("src/a.spx", "a");
    put("src/.telcompanion-b.spx.0123abcd.new", "half");
    put("secret.txt", "not a recording");
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("secret.txt")).constData(),
                        QFile::encodeName(dir.filePath("src/link.spx")).constData()),
              0);
    FifoWatchdog fifo(dir.filePath("src/pipe.spx"));
    ASSERT_TRUE(fifo.made());
    FolderCopy copy;
    ASSERT_TRUE(copy.Run(dir.filePath("src"), dir.filePath("dst")));
    fifo.done();
    EXPECT_FALSE(fifo.fired());
    EXPECT_EQ(
        QDir(dir.filePath("dst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"a.spx"});
    EXPECT_EQ(copy.Copied(), 1);
    EXPECT_EQ(copy.Failed(), 2);
}

// Asks the copy to stop as it reads its second folder, after the first
// folder's file was written.
struct StopAtSecondFolder : platform::FolderWalk {
    explicit StopAtSecondFolder(std::atomic<bool>& stop) : stop(stop) {
        platform::setFolderWalk(this);
    }
    ~StopAtSecondFolder() override { platform::setFolderWalk(nullptr); }
    QFileInfoList entries(const QString& folder, const std::atomic<bool>* flag) override {
        if (++folders == 2) stop = true;
        return platform::directoryWalk().entries(folder, flag);
    }
    std::atomic<bool>& stop;
    int folders = 0;
};

TEST_F(FolderCopyTest, StopsWhenAskedAndReportsFoldersItCannotCreate) {
    put("src/one.spx", "1");
    put("src/sub/two.spx", "2");
    put("src/sub/three.spx", "3");
    std::atomic<bool> stop{true};
    FolderCopy stopped({}, &stop);
    ASSERT_TRUE(stopped.Run(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(stopped.Copied(), 0);
    // Every file the stop left behind counts, not only the one in hand.
    EXPECT_EQ(stopped.Failed(), 3);

    // Stopped after its first file was written: nothing is moved in, nothing
    // is left half made, and no sync of the file system holds the stop.
    std::atomic<bool> later{false};
    StopAtSecondFolder walk(later);
    {
        FolderCopy interrupted({}, &later);
        ASSERT_TRUE(interrupted.Run(dir.filePath("src"), dir.filePath("cut")));
        EXPECT_EQ(interrupted.Copied(), 0);
        EXPECT_EQ(interrupted.Failed(), 3);
    }
    EXPECT_EQ(walk.folders, 2);
    EXPECT_TRUE(QDir(dir.filePath("cut")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A file where the sub-folder should go: its two files cannot be copied.
    put("blocked/sub", "a file");
    FolderCopy blocked;
    ASSERT_TRUE(blocked.Run(dir.filePath("src"), dir.filePath("blocked")));
    EXPECT_EQ(blocked.Copied(), 1);
    EXPECT_EQ(blocked.Failed(), 2);
}

// Names below folder: the files moved in, and the copies written beside
// their targets and not yet moved in.
struct Below {
    QStringList files;
    int written = 0;
};
Below below(const QString& folder) {
    Below seen;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (platform::IsLeftoverTemporary(it.fileName()))
            ++seen.written;
        else
            seen.files << QDir(folder).relativeFilePath(it.filePath());
    }
    seen.files.sort();
    return seen;
}

// A restore's copy writes every file beside its place, names them in the
// restore's entry and asks for the rows, then tells when the files are
// durable (the rows are committed only then); it moves them in only once the
// rows are in. When they cannot go in, it leaves nothing behind, the entry
// neither.
TEST_F(FolderCopyTest, ARestoreCopyMovesNothingInUntilItsRowsAreIn) {
    put("backup/record/a.spx", "a");
    put("backup/record/2024/b.spx", "b");
    put("backup/record/2024/c.spx", "c");
    for (const bool rowsIn : {true, false}) {
        SCOPED_TRACE(rowsIn ? "rows in" : "rows not in");
        const QString target = dir.filePath(rowsIn ? "mine" : "dropped");
        platform::WorkJournal entry;
        ASSERT_TRUE(entry.Begin(dir.path(), "restore"));
        const QString mark = entry.File();
        std::atomic<int> copied{-1}, failed{-1};
        std::atomic<bool> asked{false};
        std::atomic<bool> durableBeforeAsked{false};
        std::atomic<int> durableTold{0};
        auto* worker = new ImportRecord(dir.filePath("backup"), target);
        QObject::connect(
            worker, &ImportRecord::copyFinished, worker,
            [&](int c, int f, bool) {
                copied = c;
                failed = f;
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ImportRecord::readyForRows, worker,
            [&] {
                durableBeforeAsked = worker->RecordingsDurable();
                asked = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ImportRecord::recordingsDurable, worker, [&] { ++durableTold; },
            Qt::DirectConnection);
        worker->CarryEntry(std::move(entry));
        worker->start();
        const QDeadlineTimer deadline(30000);
        while (!asked && !deadline.hasExpired()) QThread::msleep(5);
        ASSERT_TRUE(asked);
        ASSERT_EQ(below(target).written, 3);
        EXPECT_TRUE(below(target).files.isEmpty());
        EXPECT_EQ(copied, -1);
        const QByteArray text = readFileBytes(mark);
        EXPECT_EQ(text.count("\npath="), 3) << text.constData();
        EXPECT_TRUE(text.endsWith("value.step=rows\n")) << text.constData();
        EXPECT_TRUE(worker->AwaitsRows());
        EXPECT_FALSE(durableBeforeAsked);
        while (!worker->RecordingsDurable() && !deadline.hasExpired()) QThread::msleep(5);
        EXPECT_TRUE(worker->RecordingsDurable());
        EXPECT_EQ(durableTold, 1);
        // Durable, the files still wait for the rows.
        EXPECT_TRUE(below(target).files.isEmpty());
        EXPECT_TRUE(worker->AwaitsRows());

        worker->RowsDone(rowsIn);
        ASSERT_TRUE(worker->wait(30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Below after = below(target);
        EXPECT_EQ(after.written, 0);
        EXPECT_FALSE(QFile::exists(mark));
        if (rowsIn) {
            EXPECT_EQ(after.files, (QStringList{"2024/b.spx", "2024/c.spx", "a.spx"}));
            EXPECT_EQ(readFileBytes(dir.filePath("mine/2024/c.spx")), "c");
            EXPECT_EQ(copied, 3);
            EXPECT_EQ(failed, 0);
        } else {
            EXPECT_TRUE(after.files.isEmpty());
            EXPECT_EQ(copied, 0);
            EXPECT_EQ(failed, 3);
        }
    }
}

}  // namespace
