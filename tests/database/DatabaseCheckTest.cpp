// The check of a database file before the program works in it, as far as it
// reads the file: what it opens, and what it answers when it cannot judge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "database/DatabaseCheck.h"
#include "platform/WorkJournal.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/ScopedEnvironment.h"

namespace {

using DatabaseCheck = DbFixture;

// A file exactly as an ended session left it passes without being opened;
// once changed, it is opened and read again.
TEST_F(DatabaseCheck, AFileAsItsSessionLeftItIsNotOpened) {
    ASSERT_TRUE(NoteDatabaseSound(path));
    EXPECT_EQ(CheckDatabaseFile(path), DatabaseFileState::Sound);
    EXPECT_EQ(access.loads, 0);
    EXPECT_EQ(access.totalCalls(), 0);

    seed("INSERT INTO GrpCard VALUES (1, 0, 'a', 1, 0)");
    EXPECT_EQ(CheckDatabaseFile(path), DatabaseFileState::Sound);
    EXPECT_GT(access.calls("DbOpen"), 0);
}

// Without the access library nothing can be judged, journal beside or not:
// the file counts as sound, and stays as it is.
TEST_F(DatabaseCheck, WithoutTheLibraryAFileBesideAJournalCountsAsSound) {
    ASSERT_TRUE(writeFileBytes(path + "-journal", QByteArray(512, 'j')));
    const QByteArray bytes = readFileBytes(path);
    access.libraryMissing = true;
    DatabaseFindings found;
    EXPECT_EQ(CheckDatabaseFile(path, &found), DatabaseFileState::Sound);
    EXPECT_EQ(found.replayFile, path + "-journal");
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(readFileBytes(path + "-journal"), QByteArray(512, 'j'));
}

// The copy a check makes to replay a journal in lies in a folder of its own
// in the temporary folder: one a killed check left (its lock free) goes at
// the next check, one a running check holds stays, and the check's own is
// gone when it answers.
TEST_F(DatabaseCheck, ACopyAKilledCheckLeftGoesAndOneInUseStays) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QString left = temp.filePath(platform::HiddenName("check-AbC123"));
    const QString held = temp.filePath(platform::HiddenName("check-XyZ789"));
    for (const QString& scratch : {left, held}) {
        ASSERT_TRUE(QDir().mkpath(scratch));
        ASSERT_TRUE(writeFileBytes(scratch + "/check.db", readFileBytes(path)));
    }
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(writeFileBytes(path + "-journal", QByteArray(512, 'j')));

    CheckDatabaseFile(path);
    ::close(lock);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(held).fileName()});
    EXPECT_EQ(readFileBytes(held + "/check.db"), readFileBytes(path));
}

}  // namespace
