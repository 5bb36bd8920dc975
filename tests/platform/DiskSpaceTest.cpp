// The one place that answers whether a disk has room and why a write
// failed: each answer from a scripted free space, and a file that takes no
// writes read back from a real read-only mount.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "platform/DiskSpace.h"
#include "support/CaseBlindDisk.h"
#include "support/FakeDiskSpace.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

namespace {

using platform::Room;

constexpr qint64 kMiB = 1 << 20;

struct RoomCase {
    const char* label;
    qint64 free;  // -1: unknown
    qint64 needed;
    qint64 unit;
    Room answer;
};

void PrintTo(const RoomCase& c, std::ostream* out) {
    *out << c.label;
}

class RoomForCases : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomForCases, CountsInWholeUnits) {
    const RoomCase& c = GetParam();
    ScopedDiskSpace disk(c.free);
    EXPECT_EQ(platform::RoomFor(QDir::tempPath(), c.needed, c.unit), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomForCases,
    ::testing::Values(RoomCase{"Unknown", -1, 1, 1, Room::Unknown},
                      RoomCase{"Exactly", 100, 100, 1, Room::Enough},
                      RoomCase{"OneByteShort", 100, 101, 1, Room::Short},
                      RoomCase{"TenMiBInTen", 10 * kMiB, 10 * kMiB, kMiB, Room::Enough},
                      RoomCase{"TenMiBInNineAndAHalf", 9 * kMiB + kMiB / 2, 10 * kMiB, kMiB,
                               Room::Short},
                      RoomCase{"UnderOneMiBInNone", 0, kMiB - 1, kMiB, Room::Enough}),
    [](const auto& info) { return std::string(info.param.label); });

// A copy counts every file below its source once, except those its target
// already holds; the engine's write needs itself twice and a margin.
TEST(RoomForCopy, CountsOnlyTheFilesTheCopyWrites) {
    QTemporaryDir dir;
    const QString source = dir.filePath("from"), into = dir.filePath("into");
    ASSERT_TRUE(QDir().mkpath(source + "/sub") && QDir().mkpath(into + "/sub"));
    for (const char* name : {"a", "b", "sub/c"})
        ASSERT_TRUE(writeFileBytes(source + "/" + name, QByteArray(1000, 'x')));
    ScopedDiskSpace disk(3100);
    EXPECT_EQ(platform::RoomForCopy(dir.path(), 100, source), Room::Enough);
    EXPECT_EQ(platform::RoomForCopy(dir.path(), 101, source), Room::Short);
    ASSERT_TRUE(writeFileBytes(into + "/sub/c", "already there"));
    EXPECT_EQ(platform::RoomForCopy(dir.path(), 1100, source, into), Room::Enough);
    EXPECT_EQ(platform::RoomForCopy(dir.path(), 1101, source, into), Room::Short);
    disk.bytes = -1;
    EXPECT_EQ(platform::RoomForCopy(dir.path(), 0, source), Room::Unknown);

    disk.bytes = 2 * 1000 + platform::kEngineMargin;
    EXPECT_FALSE(platform::NoRoomFor(dir.path(), 1000));
    EXPECT_TRUE(platform::NoRoomFor(dir.path(), 1001));
    EXPECT_EQ(platform::FaultOfFolder(dir.path(), 1001), platform::WriteFault::NoRoom);
}

// The write failure's words: the full disk where the disk lacks the bytes,
// else the system's words, else the file named.
TEST(WriteFailureText, NamesTheFullDiskOrTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("out.xls");
    const QString shown = QDir::toNativeSeparators(file);
    ScopedDiskSpace disk(99);
    EXPECT_EQ(platform::WriteFailureText(file, 100, "系统的话"),
              QStringLiteral("磁盘空间不足，无法写入文件：") + shown);
    disk.bytes = 100;
    EXPECT_EQ(platform::WriteFailureText(file, 100, "系统的话"), QStringLiteral("系统的话"));
    EXPECT_EQ(platform::WriteFailureText(file, 100, QString()),
              QStringLiteral("无法写入文件：") + shown);
}

// Read back from the file system, so that root, who passes any mode, is
// judged as the mount tells.
TEST(FileTakesNoWrites, IsReadBackFromTheFileSystem) {
    QTemporaryDir dir;
    const QString file = dir.filePath("u.db");
    ASSERT_TRUE(writeFileBytes(file, "bytes"));
    EXPECT_FALSE(platform::FileTakesNoWrites(file));
    EXPECT_FALSE(platform::FileTakesNoWrites(dir.filePath("missing.db")));
    const ReadOnlyFolder mount(file);
    if (!mount.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    EXPECT_TRUE(platform::FileTakesNoWrites(file));
    EXPECT_FALSE(platform::FileTakesNoWrites(dir.path()));
    EXPECT_EQ(platform::ReadOnlyFileText(file),
              QStringLiteral("文件只读，不能写入：") + QDir::toNativeSeparators(file));
}

// A folder not made yet is judged by the folder above it that is, so a
// write under a read-only folder is told as such; a disk that went away
// (its FUSE process ended, as when a stick is pulled out) is told as gone.
TEST(FaultOfFolder, JudgesAFolderNotMadeYetByTheOneAboveAndTellsAGoneDisk) {
    QTemporaryDir dir;
    const QString inside = dir.filePath("not/made/yet");
    EXPECT_EQ(platform::FaultOfFolder(inside), platform::WriteFault::None);
    {
        const ReadOnlyFolder mount(dir.path());
        if (!mount.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
        EXPECT_EQ(platform::FaultOfFolder(inside), platform::WriteFault::ReadOnly);
    }
    CaseBlindDisk stick;
    if (!stick.made()) GTEST_SKIP() << stick.why().toStdString();
    const QString folder = stick.file("calls");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(platform::FaultOfFolder(folder), platform::WriteFault::None);
    stick.pullOut();
    // What the kernel had cached of the folder lasts a moment longer.
    struct stat info {};
    for (int i = 0; i < 500 && ::stat(QFile::encodeName(folder).constData(), &info) == 0; ++i)
        QThread::msleep(10);
    EXPECT_EQ(platform::FaultOfFolder(folder), platform::WriteFault::Gone);
    EXPECT_EQ(
        platform::FaultText(platform::WriteFault::Gone, folder),
        QStringLiteral("文件夹不存在或所在的磁盘已移除：") + QDir::toNativeSeparators(folder));
}

}  // namespace
