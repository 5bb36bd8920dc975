/*
 * Checks that SafeSave, SaveWholeFile and CopyWholeFile replace a target whole or not at all: on a
 * disk filled by FullDisk in two ways, on a save dropped before commit, and on missing folders or
 * sources. Each full-disk test starts from a target holding kOld with 8192 bytes of room left, and
 * calls makeRoom after a failure before reading back. The last test checks which names count as
 * the program's own leftover copies and that removal reaches into a subfolder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>

#include "platform/SafeSave.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

using platform::CopyWholeFile;
using platform::SafeSave;
using platform::SaveWholeFile;

namespace {

const QByteArray kOld = "old content\r\nkept byte for byte\r\n";

// Larger than the room left, so the failure comes in the middle of the data,
// and smaller than a buffered file's buffer, so no write before the flush
// meets the full disk.
QByteArray bigContent() {
    QByteArray bytes;
    for (int i = 0; bytes.size() < 12000; ++i) bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

class SafeSaveOnFullDisk : public ::testing::TestWithParam<FullDisk::Kind> {
protected:
    // The old target is written before leaveRoom, so the setup itself never meets the full disk.
    void SetUp() override {
        ASSERT_TRUE(writeFileBytes(target, kOld));
        disk.leaveRoom(8192);
    }
    // disk is declared before target, so it already exists when target is initialised from it;
    // these two members must keep this order.
    FullDisk disk{GetParam()};
    QString target = disk.file("settings.ini");
};

TEST_P(SafeSaveOnFullDisk, AFailedSaveKeepsTheOldFileAndLeavesNothingBeside) {
    QString error;
    EXPECT_FALSE(SaveWholeFile(target, bigContent(), &error));
    EXPECT_FALSE(error.isEmpty());
    std::cout << FullDisk::name(disk.kind()) << ": " << error.toStdString() << "\n";
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(target), kOld);
    // Only the target remains: the failed save left no temporary copy beside it.
    EXPECT_EQ(disk.entries(), QStringList{"settings.ini"});
}

TEST_P(SafeSaveOnFullDisk, WithRoomAgainTheSameSaveSucceeds) {
    EXPECT_FALSE(SaveWholeFile(target, bigContent()));
    disk.makeRoom();
    EXPECT_TRUE(SaveWholeFile(target, bigContent()));
    EXPECT_EQ(readFileBytes(target), bigContent());
}

TEST_P(SafeSaveOnFullDisk, ACommitAfterAFailedWriteFails) {
    SafeSave file(target);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.write(bigContent()), -1);
    // The caller that ignores the failed write still cannot commit it.
    EXPECT_FALSE(file.commit());
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(target), kOld);
}

// A cache file is not synced, but a write that fails still leaves the old
// file whole and nothing beside it; with room again it is replaced whole.
TEST_P(SafeSaveOnFullDisk, AnUnsyncedCacheSaveKeepsTheOldFileUntilItIsWhole) {
    const auto save = [&] {
        SafeSave file(target, SafeSave::Durability::AtomicOnly);
        // The save counts only if open succeeds, write reports every byte and commit succeeds.
        return file.open() && file.write(bigContent()) == bigContent().size() && file.commit();
    };
    EXPECT_FALSE(save());
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(disk.entries(), QStringList{"settings.ini"});
    disk.makeRoom();
    EXPECT_TRUE(save());
    EXPECT_EQ(readFileBytes(target), bigContent());
    EXPECT_EQ(disk.entries(), QStringList{"settings.ini"});
}

TEST_P(SafeSaveOnFullDisk, AFailedCopyKeepsTheOldTarget) {
    QTemporaryDir elsewhere;
    const QString source = elsewhere.filePath("source.bin");
    // Room is made while the source is written and taken away again before the copy, so only
    // writing the target can fail.
    disk.makeRoom();
    ASSERT_TRUE(writeFileBytes(source, bigContent()));
    disk.leaveRoom(8192);
    bool noRoom = false;
    // No error text is asked for; noRoom tells whether the failure was for lack of space.
    EXPECT_FALSE(CopyWholeFile(source, target, nullptr, &noRoom));
    EXPECT_TRUE(noRoom);  // the full disk, not the source, is the cause
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(disk.entries(), QStringList{"settings.ini"});
    EXPECT_TRUE(CopyWholeFile(source, target));
    EXPECT_EQ(readFileBytes(target), bigContent());
}

INSTANTIATE_TEST_SUITE_P(Disks, SafeSaveOnFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return FullDisk::name(info.param); });

TEST(SafeSave, ANewFileAppearsOnlyOnCommit) {
    QTemporaryDir dir;
    const QString target = dir.filePath("new.lst");
    SafeSave file(target);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.write("abc"), 3);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(readFileBytes(target), "abc");
    // Hidden files are listed too, so a leftover temporary would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.lst"});
}

TEST(SafeSave, ASaveDroppedUncommittedLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("kept.ini");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    {
        SafeSave file(target);
        ASSERT_TRUE(file.open());
        // The scope ends without commit, so destroying the SafeSave must discard the partial copy.
        file.write("half");
    }
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.ini"});
}

TEST(SafeSave, TheNewFileKeepsThePermissionsOfTheOld) {
    QTemporaryDir dir;
    const QString target = dir.filePath("private.ini");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // Only these bits are compared: owner read and write must stay set, and the group read and
    // write and others' read bits must stay clear.
    const auto seen = ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, ownerOnly));
    ASSERT_TRUE(SaveWholeFile(target, "new"));
    EXPECT_EQ(QFile::permissions(target) & seen, ownerOnly);
}

TEST(SafeSave, AMissingFolderOrSourceIsAFailure) {
    QTemporaryDir dir;
    QString error;
    // The parent folders do not exist, so not even a temporary copy can be made.
    EXPECT_FALSE(SaveWholeFile(dir.filePath("no/such/file"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CopyWholeFile(dir.filePath("none"), dir.filePath("copy")));
    EXPECT_FALSE(QFile::exists(dir.filePath("copy")));
}

}  // namespace

namespace {

// Only names under the program's hidden prefix are its copies: a user's file
// that merely ends like one stays.
TEST(SafeSave, LeftoverCopiesAreKnownByTheirWholeNameAndRemovedBelowAFolder) {
    struct Case {
        const char* name;
        bool leftover;
    };
    // The two leftovers carry the hidden prefix, a name, an eight-character lowercase tag and
    // .new; the others lack the prefix, end in another extension, use upper case, have seven
    // characters or have an empty name.
    const Case cases[] = {{".telcompanion-a.spx.0123abcd.new", true},
                          {".telcompanion-Rec.bin.deadbeef.new", true},
                          {"a.spx.0123abcd.new", false},
                          {"minutes.cafebabe.new", false},
                          {"letter.12345678.new", false},
                          {"report.20241216.new", false},
                          {"notes.new", false},
                          {".telcompanion-a.spx.0123abcd.new.spx", false},
                          {".telcompanion-a.spx.0123ABCD.new", false},
                          {".telcompanion-a.spx.0123abc.new", false},
                          {".telcompanion-.0123abcd.new", false}};
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub")));
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsLeftoverTemporary(QString::fromLatin1(c.name)), c.leftover) << c.name;
        // Files go into sub, so the removal must look below the folder it is given.
        ASSERT_TRUE(writeFileBytes(dir.filePath(QStringLiteral("sub/") + c.name), "x"));
    }
    // 2 is the count of names marked leftover above; every other file must still exist afterwards.
    EXPECT_EQ(platform::RemoveLeftoverTemporaries(dir.path()), 2);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QStringLiteral("sub/") + c.name)), !c.leftover)
            << c.name;
}

}  // namespace
