/*
 * Tests the list-file layer, which writes lines as GBK text with CR LF after each and reads CR LF,
 * LF or a lone CR as a line end. For the same bytes, DecodeListFile, LoadListFile and the
 * piece-by-piece ListFileReader must all give the same lines, and CountListFileLines must agree
 * with them. SaveListFile replaces a file whole and raises ListFileError naming the file.
 * SaveCacheFile returns a write fault instead, and on a full disk holds the lines so every reader
 * still returns them until the file is written, removed or its folder dropped. While a
 * KeepWrittenListFile lasts, reads of its file return what was written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "database/ListFile.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

// One byte string and the lines it must decode to; name labels the generated test.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class ListFileDecode : public ::testing::TestWithParam<DecodeCase> {};

// DecodeListFile works on the bytes in memory, with no file involved.
TEST_P(ListFileDecode, SplitsAtEveryLineEnd) {
    EXPECT_EQ(DecodeListFile(GetParam().bytes), GetParam().lines);
}

// The reader gives a file the lines a whole read gives, and counts them.
TEST_P(ListFileDecode, ReadsTheSameLinesAPieceAtATime) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Grp1.tmp");
    ASSERT_TRUE(writeFileBytes(path, GetParam().bytes));
    // Reading through a file brings in the reader's pieces, which the whole decode does not have.
    ListFileReader reader(path);
    QStringList lines;
    for (QString line; reader.next(line);) lines << line;
    EXPECT_EQ(lines, GetParam().lines);
    // CountListFileLines must agree with the number of lines read.
    EXPECT_EQ(CountListFileLines(path), GetParam().lines.size());
}

// The reader takes the file in pieces of 64 KiB: lines and breaks across them.
constexpr int kPiece = 64 * 1024;

// Lines of every length up to a few hundred bytes, ended in turn by CR LF,
// LF and CR: a break falls on every offset of the bytes counted together.
DecodeCase breaksAtEveryOffset() {
    // The end is picked by length modulo 3: length 1 gets LF, 2 gets CR, 3 gets CR LF, and so on
    // up to 299.
    DecodeCase c{"breaks_at_every_offset", {}, {}};
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (int length = 1; length < 300; ++length) {
        c.bytes += QByteArray(length, 'x') + ends[length % 3];
        c.lines << QString(length, 'x');
    }
    return c;
}

// In the cases near kPiece, 65535 x bytes fill all but the last byte of the first piece. A CR, or
// the first byte of a two-byte character, then falls on that last byte. lf_then_cr shows LF
// followed by CR counts as two ends, unlike CR LF. A file that finishes with a line end gets no
// empty line after it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ListFileDecode,
    ::testing::Values(DecodeCase{"empty", "", {}}, DecodeCase{"no_end", "a", {"a"}},
                      DecodeCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
                      DecodeCase{"mixed_ends", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
                      DecodeCase{"empty_lines", "a\r\n\r\n\n", {"a", "", ""}},
                      DecodeCase{"lf_then_cr", "a\n\rb", {"a", "", "b"}},
                      DecodeCase{"only_break", "\r\n", {""}},
                      DecodeCase{"gbk", "\xd5\xc5\xc8\xfd,1\r\n", {QStringLiteral("张三,1")}},
                      DecodeCase{"crlf_across_pieces",
                                 QByteArray(kPiece - 1, 'x') + "\r\nb",
                                 {QString(kPiece - 1, 'x'), "b"}},
                      DecodeCase{"lone_cr_ends_a_piece",
                                 QByteArray(kPiece - 1, 'x') + "\r\rb\r",
                                 {QString(kPiece - 1, 'x'), "", "b"}},
                      DecodeCase{"gbk_across_pieces",
                                 QByteArray(kPiece - 1, 'x') + "\xd5\xc5\r\n",
                                 {QString(kPiece - 1, 'x') + QStringLiteral("张")}},
                      DecodeCase{"line_longer_than_two_pieces",
                                 "a\n" + QByteArray(3 * kPiece, 'y') + "\nb",
                                 {"a", QString(3 * kPiece, 'y'), "b"}},
                      breaksAtEveryOffset()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListFile, EncodesGbkWithCrLfAfterEveryLine) {
    // Every line, the last included, gets CR LF; no lines give no bytes, and one empty line gives
    // CR LF alone.
    EXPECT_EQ(EncodeListFile({QStringLiteral("姓名,id"), "\"a\",1"}),
              QByteArray("\xd0\xd5\xc3\xfb,id\r\n\"a\",1\r\n"));
    EXPECT_EQ(EncodeListFile({}), QByteArray());
    EXPECT_EQ(EncodeListFile({""}), QByteArray("\r\n"));
}

TEST(ListFile, SavesAndLoadsWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Grp1.tmp");
    const QStringList lines{QStringLiteral("图标标识,姓名"), QStringLiteral("0,\"张三\""), "", "x"};
    SaveListFile(path, lines);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // No UTF-8 byte order mark is written before the text.
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf"));
    EXPECT_TRUE(bytes.endsWith("x\r\n"));
    EXPECT_EQ(LoadListFile(path), lines);
}

TEST(ListFile, SaveReplacesEarlierFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Groups.lst");
    // The shorter second save leaves no tail of the first, and no other file, hidden ones
    // included, stays beside it.
    SaveListFile(path, {"h", "1", "2", "3"});
    SaveListFile(path, {"h"});
    EXPECT_EQ(LoadListFile(path), QStringList{"h"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Groups.lst"});
}

TEST(ListFile, FailuresRaiseListFileError) {
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath("no/such/Grp1.tmp");
    EXPECT_THROW(SaveListFile(missingFolder, {"h"}), ListFileError);
    EXPECT_THROW(LoadListFile(dir.filePath("missing.tmp")), ListFileError);
    EXPECT_THROW(ListFileReader(dir.filePath("missing.tmp")), ListFileError);
    // Counting a missing file gives 0 rather than raising, unlike loading or opening a reader.
    EXPECT_EQ(CountListFileLines(dir.filePath("missing.tmp")), 0);
    try {
        LoadListFile(dir.filePath("missing.tmp"));
    } catch (const ListFileError& e) {
        // The message names the missing file.
        EXPECT_TRUE(e.message.contains("missing.tmp"));
    }
}

namespace {

QStringList readLineByLine(const QString& path) {
    ListFileReader reader(path);
    QStringList lines;
    for (QString line; reader.next(line);) lines << line;
    return lines;
}

// Lines enough to span several of the writer's batches.
QStringList manyLines() {
    QStringList many{QStringLiteral("姓名,分组")};
    for (int i = 0; i < 5000; ++i) many << QStringLiteral("第%1行,13800000000").arg(i);
    return many;
}

}  // namespace

// A file written while it is kept is read from the bytes written, whatever
// the disk holds since, and from the disk again once the keep has ended; a
// file not kept is read from the disk all along.
TEST(ListFile, AKeptFileIsReadAsWrittenUntilTheKeepEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Grp1.tmp");
    const QString other = dir.filePath("Grp2.tmp");
    const QStringList many = manyLines();
    const QByteArray changed = "caption\r\nchanged\r\n";
    {
        // The keep is given the path with /./ in it, yet it applies to the file the writer opens
        // by the plain path.
        const KeepWrittenListFile keep(dir.path() + "/./Grp1.tmp");
        ListFileWriter streamed(path, platform::SafeSave::Durability::AtomicOnly);
        for (const QString& line : many) {
            // Each line is appended to line() and closed with endLine; commit then finishes the
            // file.
            streamed.line().append(line);
            streamed.endLine();
        }
        streamed.commit();
        // The other file is written during the keep but is not kept, so its later change on disk
        // is what loading shows.
        ASSERT_EQ(SaveCacheFile(other, many), platform::WriteFault::None);
        EXPECT_EQ(readFileBytes(path), EncodeListFile(many)) << "the file is written as ever";
        // The disk now differs from what was written, and reads of the kept path must not see
        // this.
        ASSERT_TRUE(writeFileBytes(path, changed));
        ASSERT_TRUE(writeFileBytes(other, changed));
        EXPECT_EQ(LoadListFile(path), many);
        EXPECT_EQ(readLineByLine(path), many);
        EXPECT_EQ(CountListFileLines(path), many.size());
        EXPECT_EQ(LoadListFile(other), (QStringList{"caption", "changed"}));
    }
    // Once the keep ends, the changed bytes on disk are read: two lines.
    EXPECT_EQ(LoadListFile(path), (QStringList{"caption", "changed"}));
    EXPECT_EQ(CountListFileLines(path), 2);
}

// Runs each full-disk test on a small tmpfs and under a file size limit.
class ListFileOnFullDisk : public ::testing::TestWithParam<FullDisk::Kind> {};

TEST_P(ListFileOnFullDisk, AFailedSaveRaisesAndKeepsTheOldFile) {
    FullDisk disk(GetParam());
    const QString path = disk.file("Card.tmp");
    SaveListFile(path, {"caption", "row 1"});
    const QByteArray old = readFileBytes(path);
    QStringList many{"caption"};
    for (int i = 0; i < 500; ++i) many << QStringLiteral("第%1行,13800000000").arg(i);
    // 4096 bytes of room hold the old two lines but not 500 rows of about twenty bytes each.
    disk.leaveRoom(4096);
    try {
        SaveListFile(path, many);
        // Reaching this line means the save reported nothing.
        ADD_FAILURE() << "no error raised";
    } catch (const ListFileError& e) {
        // The file and the true cause are named.
        EXPECT_TRUE(e.message.contains("Card.tmp"));
        EXPECT_TRUE(e.message.contains(QStringLiteral("磁盘空间不足"))) << e.message.toStdString();
    }
    disk.makeRoom();
    // The old bytes stay, and no partial or temporary file is left in the folder.
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(disk.entries(), QStringList{"Card.tmp"});
}

INSTANTIATE_TEST_SUITE_P(Disks, ListFileOnFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return FullDisk::name(info.param); });

// A cache file that cannot be written is held in its place: every reader
// gives its lines until the file is written, removed, or its folder emptied.
TEST_P(ListFileOnFullDisk, ACacheFileThatCannotBeWrittenIsHeldInItsPlace) {
    FullDisk disk(GetParam());
    const QString path = disk.file("Grp1.tmp");
    const QString streamed = disk.file("REC4.tmp");
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath("Grp1.tmp");
    ASSERT_EQ(SaveCacheFile(path, {"caption", "old"}), platform::WriteFault::None);
    const QByteArray old = readFileBytes(path);
    QStringList many{QStringLiteral("姓名,分组")};
    for (int i = 0; i < 500; ++i) many << QStringLiteral("第%1行,13800000000").arg(i);
    // No room at all, so any write of a file fails.
    disk.leaveRoom(0);

    EXPECT_EQ(SaveCacheFile(path, many), platform::WriteFault::NoRoom);
    // HeldInstead makes a streamed writer hold its lines in the file's place when the file cannot
    // be written, as SaveCacheFile does.
    ListFileWriter writer(streamed, ListFileWriter::HeldInstead{});
    for (const QString& line : many) {
        writer.line().append(line);
        writer.endLine();
    }
    writer.commit();
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(path), old) << "the old file stays whole";
    // The held writer never creates the file on disk, yet every reader below returns its lines.
    EXPECT_FALSE(QFileInfo::exists(streamed));
    for (const QString& held : {path, streamed}) {
        EXPECT_TRUE(ListFileExists(held));
        EXPECT_EQ(LoadListFile(held), many);
        EXPECT_EQ(readLineByLine(held), many);
        EXPECT_EQ(CountListFileLines(held), many.size());
    }

    // Written at last: the file, not the copy, is read.
    ASSERT_EQ(SaveCacheFile(path, {"caption", "new"}), platform::WriteFault::None);
    EXPECT_EQ(LoadListFile(path), (QStringList{"caption", "new"}));
    EXPECT_EQ(CountListFileLines(path), 2);

    // Removed: neither file nor copy stays.
    disk.leaveRoom(0);
    // Held again, so that removal has a held copy to drop as well as the file.
    ASSERT_EQ(SaveCacheFile(path, many), platform::WriteFault::NoRoom);
    disk.makeRoom();
    RemoveListFile(path);
    EXPECT_FALSE(ListFileExists(path));
    EXPECT_THROW(LoadListFile(path), ListFileError);

    // The folder emptied: its copies go, another folder's stay.
    ASSERT_TRUE(QDir().mkpath(elsewhere.path()));
    ListFileWriter another(other, ListFileWriter::HeldInstead{});
    another.line().append("kept");
    another.endLine();
    another.commit();
    // Dropping by the disk's folder leaves the copy under the other folder; there, a trailing
    // slash on the path still matches it.
    DropHeldListFiles(disk.path());
    EXPECT_FALSE(ListFileExists(streamed));
    EXPECT_EQ(LoadListFile(other), QStringList{"kept"});
    DropHeldListFiles(elsewhere.path() + '/');
    EXPECT_FALSE(ListFileExists(other));
}

// A kept file that cannot be written is held in its place as any other, and
// stays held when the keep ends.
TEST_P(ListFileOnFullDisk, AKeptFileThatCannotBeWrittenStaysHeld) {
    FullDisk disk(GetParam());
    const QString path = disk.file("Grp1.tmp");
    const QStringList many = manyLines();
    ASSERT_EQ(SaveCacheFile(path, {"caption", "old"}), platform::WriteFault::None);
    {
        // The keep is made after the file holds its old lines, and the failed save happens inside
        // it.
        const KeepWrittenListFile keep(path);
        disk.leaveRoom(0);
        EXPECT_EQ(SaveCacheFile(path, many), platform::WriteFault::NoRoom);
        disk.makeRoom();
    }
    // Readers still give the held lines after the keep ends, while the bytes on disk remain the
    // old two lines.
    EXPECT_EQ(LoadListFile(path), many);
    EXPECT_EQ(readFileBytes(path), EncodeListFile({"caption", "old"}));
}
