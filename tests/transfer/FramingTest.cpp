// Writing a file as data frames and reading a framed package file back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "core/AppException.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/MemorySerialPort.h"
#include "support/SimulatedTelephone.h"
#include "transfer/FilePackage.h"
#include "transfer/FrameWriter.h"

namespace {

// Runs the source through frame::WriteFrames from one in-memory buffer into another and returns
// the wire bytes; a result of zero or less fails the calling test.
QByteArray frameBytes(const QByteArray& source, uint8_t kind = frame::kCardPackageKind) {
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_GT(frame::WriteFrames(in, kind, out), 0);
    return out.data();
}

// The frames of a wire stream, each content unescaped (the telephone's reading).
QList<QByteArray> contentsOf(const QByteArray& wire) {
    // Adjacent frames share no flag, so splitting on 0x7E leaves empty pieces between and around
    // them; only the non-empty pieces are frames.
    QList<QByteArray> frames;
    for (const QByteArray& part : wire.split('\x7E'))
        if (!part.isEmpty()) frames.append(SimulatedTelephone::unescape(part));
    return frames;
}

// Each byte is added as 0 to 255, so a byte 0xFF adds 255 rather than the -1 a signed char would
// give.
quint32 unsignedSum(const QByteArray& bytes) {
    quint32 sum = 0;
    for (char c : bytes) sum += uint8_t(c);
    return sum;
}

// Worked sum: the header 03 11 FF 00 05 adds 3+17+255+0+5 = 280 and the data 01..0A adds 55,
// giving 335 = 0x0000014F. The size field 00 05 is 10 halved.
TEST(FrameWriter, TenBytesMakeOneFrameWithTheUnsignedSum) {
    const QByteArray wire = frameBytes(bytesFromHex("0102030405060708090A"));
    EXPECT_EQ(hexBytes(wire), "7E 03 11 FF 00 05 01 02 03 04 05 06 07 08 09 0A 00 00 01 4F 7E");
}

// dataPerFrame lists the data bytes each unescaped frame should carry, in order.
struct SizeCase {
    const char* name;
    int size;
    QList<int> dataPerFrame;
};
// Lets the test output print a case by its name rather than as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Only the first frame carries the four header bytes after its kind byte; every later frame has
// just the 0x04 byte before its data.
TEST_P(FrameSizeTest, BlocksOf4000WithTheEmptyBlockAfterAFullOne) {
    QByteArray source(GetParam().size, 0);
    for (int i = 0; i < source.size(); ++i) source[i] = char(i * 7);
    const QByteArray wire = frameBytes(source);
    const QList<QByteArray> frames = contentsOf(wire);
    ASSERT_EQ(frames.size(), GetParam().dataPerFrame.size());
    QByteArray data;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray& f = frames[i];
        const int head = i == 0 ? 5 : 1;
        EXPECT_EQ(uint8_t(f[0]), i == 0 ? 0x03 : 0x04);
        EXPECT_EQ(f.size() - head - 4, GetParam().dataPerFrame[i]) << "frame " << i;
        // The last four bytes are a big-endian sum over every unescaped byte before them, kind and
        // header included.
        const quint32 stated = qFromBigEndian<quint32>(f.constData() + f.size() - 4);
        EXPECT_EQ(stated, unsignedSum(f.left(f.size() - 4)));
        data += f.mid(head, f.size() - head - 4);
    }
    EXPECT_EQ(data, source);
    const QByteArray head = frames[0].mid(1, 4);
    QByteArray expected("\x11\xFF", 2);
    // For 8001 bytes the size field is (8001>>9)&0xFF = 0x0F, then (8001>>1)&0xFF = 4000&0xFF =
    // 0xA0.
    expected += char((GetParam().size >> 9) & 0xFF);
    expected += char((GetParam().size >> 1) & 0xFF);
    EXPECT_EQ(hexBytes(head), hexBytes(expected));
}

// A source of exactly 4000 bytes ends with a frame holding no data. For an empty source the first
// frame, with its header, holds no data.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, {0}}, SizeCase{"Ten", 10, {10}},
                                           SizeCase{"Exactly4000", 4000, {4000, 0}},
                                           SizeCase{"Size8001", 8001, {4000, 4000, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each 0x7E in the data is escaped to two bytes, so one full block would pass the escaped-frame
// limit; the writer splits it across two frames.
TEST(FrameWriter, ABlockOfFlagBytesIsSplitSoThatEveryFrameFits) {
    const QByteArray source(4000, '\x7E');
    const QByteArray wire = frameBytes(source);
    QByteArray data;
    int frames = 0;
    for (const QByteArray& escaped : wire.split('\x7E')) {
        if (escaped.isEmpty()) continue;
        EXPECT_LE(escaped.size(), 4998);
        const QByteArray f = SimulatedTelephone::unescape(escaped);
        const int head = frames++ == 0 ? 5 : 1;
        data += f.mid(head, f.size() - head - 4);
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(data, source);
}

TEST(FrameWriter, AFlagByteInTheSizeIsEscaped) {
    // Size 0xFC: (0xFC >> 1) = 0x7E
    const QByteArray wire = frameBytes(QByteArray(0xFC, 'a'));
    EXPECT_TRUE(hexBytes(wire).startsWith("7E 03 11 FF 00 7D 5E 61"));
}

class FilePackageTest : public ::testing::Test {
protected:
    // The QFile closes when it goes out of scope at the return, so the bytes are on disk before
    // the path is used.
    QString write(const QByteArray& bytes) {
        const QString path = dir.filePath("Rec.bin");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// The 0x7D bytes also double when escaped, so 8001 of them need four frames, not three; frameCount
// reports one more than that.
TEST_F(FilePackageTest, CountsOneMoreThanItsFramesAndReadsThemEscaped) {
    const QByteArray wire = frameBytes(QByteArray(8001, '\x7D'));
    FilePackage reader(write(wire));
    EXPECT_EQ(reader.frameCount(), 4 + 1);
    QByteArray again;
    int n;
    while ((n = reader.ReadFrame()) > 0) {
        EXPECT_TRUE(reader.IsDataBlock());
        // content() holds the frame still escaped and without its flags, so wrapping it in two
        // flags gives back the wire exactly.
        again += '\x7E' + QByteArray(reinterpret_cast<const char*>(reader.content()), n) + '\x7E';
    }
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(again, wire);
    reader.Rewind();
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_GT(reader.ReadFrame(), 0);
}

TEST_F(FilePackageTest, KnowsWhenTheLastFrameWasRead) {
    const QByteArray wire = frameBytes(QByteArray(4500, '\x01'));
    FilePackage reader(write(wire));
    EXPECT_FALSE(reader.NoFrameLeft());
    EXPECT_GT(reader.ReadFrame(), 0);
    EXPECT_FALSE(reader.NoFrameLeft());
    EXPECT_GT(reader.ReadFrame(), 0);
    EXPECT_TRUE(reader.NoFrameLeft());
    // NoFrameLeft is already true after the last frame is read, while AtEnd turns true only once a
    // further read returns -1.
    EXPECT_FALSE(reader.AtEnd());
    reader.Rewind();
    EXPECT_FALSE(reader.NoFrameLeft());
}

// A frame longer than the limit reads as 0 bytes, and so does a frame with no closing flag.
// Reading goes on to the frames after a rejected one.
TEST_F(FilePackageTest, AFrameTooLongOrCutOffGivesNothing) {
    const QByteArray good = frameBytes("abc");
    const QByteArray tooLong = '\x7E' + QByteArray(4999, '\x04') + '\x7E';
    FilePackage reader(write(tooLong + good + "\x7E\x04\x01"));
    EXPECT_EQ(reader.frameCount(), 3) << "the cut-off frame runs into the end";
    EXPECT_EQ(reader.ReadFrame(), 0);
    // good.size() - 2 is the frame without its two flags.
    EXPECT_EQ(reader.ReadFrame(), good.size() - 2);
    EXPECT_EQ(reader.ReadFrame(), 0);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FilePackageTest, AMissingFileRaisesTheOpenError) {
    try {
        FilePackage reader(dir.filePath("none.bin"));
        FAIL() << "opened a missing file";
    } catch (const AppException& e) {
        EXPECT_EQ(e.level, 2);
        EXPECT_EQ(e.message, QString::fromUtf8("打开二进制文件出错!"));
    }
}

TEST(FramedFile, TheTargetHoldsTheFramesOfTheSource) {
    QTemporaryDir dir;
    QFile source(dir.filePath("pkg.bin"));
    source.open(QIODevice::WriteOnly);
    source.write(QByteArray(8001, 'c'));
    source.close();
    // The return is the number of frames written: 4000, 4000 and 1 data bytes.
    EXPECT_EQ(frame::WriteFramedFile(source.fileName(), 0x11, dir.filePath("Rec.bin")), 3);
    QFile target(dir.filePath("Rec.bin"));
    target.open(QIODevice::ReadOnly);
    EXPECT_EQ(target.readAll(), frameBytes(QByteArray(8001, 'c')));
}

// A failed write must leave the old package as it was, not truncated.
TEST(FramedFile, AMissingSourceLeavesTheOldTargetWhole) {
    QTemporaryDir dir;
    QFile old(dir.filePath("Rec.bin"));
    old.open(QIODevice::WriteOnly);
    old.write("older package");
    old.close();
    EXPECT_EQ(frame::WriteFramedFile(dir.filePath("none.bin"), 0x11, old.fileName()), -1);
    EXPECT_EQ(readFileBytes(old.fileName()), "older package");
}

TEST(FramedFile, AnUnwritableTargetIsAFailure) {
    QTemporaryDir dir;
    EXPECT_EQ(frame::WriteFramedFile(dir.filePath("x"), 0x11, dir.filePath("no/such/Rec.bin")), -1);
}

// With only 8192 bytes free, the framed 30000 bytes cannot fit; the old package must stay whole.
TEST(FramedFile, AFullDiskLeavesTheOldPackageWhole) {
    QTemporaryDir elsewhere;
    const QString source = elsewhere.filePath("pkg.bin");
    ASSERT_TRUE(writeFileBytes(source, QByteArray(30000, 'p')));
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    const QString target = disk.file("Rec.bin");
    ASSERT_TRUE(writeFileBytes(target, "older package"));
    disk.leaveRoom(8192);
    EXPECT_EQ(frame::WriteFramedFile(source, 0x11, target), -1);
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(target), "older package");
    // Nothing is left on the disk beside the target, so a failed write leaves no partial file.
    EXPECT_EQ(disk.entries(), QStringList{"Rec.bin"});
}

}  // namespace
