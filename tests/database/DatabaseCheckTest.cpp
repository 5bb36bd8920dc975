// The check of a database file before the program works in it, as far as it
// reads the file: what it opens, and what it answers when it cannot judge.
#include <gtest/gtest.h>

#include "database/DatabaseCheck.h"
#include "platform/WorkJournal.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"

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
    EXPECT_EQ(found.journal, path + "-journal");
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(readFileBytes(path + "-journal"), QByteArray(512, 'j'));
}

}  // namespace
