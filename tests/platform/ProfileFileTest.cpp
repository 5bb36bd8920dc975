/*
 * Checks ProfileFile, which reads and writes INI-style settings: section and key names match
 * whatever their case, values are trimmed and unquoted, and text is decoded from GBK or UTF-8 as
 * the file's bytes say. Each case writes bytes into a QTemporaryDir, opens a ProfileFile on the
 * path, reads with readString and changes with writeString. Only save puts anything on disk, and a
 * second ProfileFile then reads the result back. Saves must leave unchanged lines and their line
 * ends byte for byte, fail without harming the old file or leaving temporary files behind, and
 * refuse paths that are not regular files or links to one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/AnsiText.h"
#include "platform/ProfileFile.h"
#include "support/FifoWatchdog.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

using platform::ProfileFile;

namespace {

// A small file in GBK with CR LF line ends, joined from lines.
QByteArray ansiFile(const QStringList& lines) {
    // Each line goes through platform::toAnsi and gets CR LF, the last one too, so expected files
    // built here end with a line end.
    QByteArray bytes;
    for (const QString& line : lines) bytes += platform::toAnsi(line) + "\r\n";
    return bytes;
}

// The write cases refer to these lines by index: 2 is Name=first, 4 is Empty=, 9 the blank line
// ending the first [Main], 13 Name=other. [main] at 10 is the same section again in other case,
// and the ';' line is a comment.
const QStringList kSample = {
    "; kept comment",
    "[Main]",
    "Name=first",
    "name=second",
    "Empty=",
    "  Spaced =  padded value  ",
    "Quoted=\"  quoted  \"",
    "OneQuote=\"half",
    QStringLiteral("Chinese=中文值"),
    "",
    "[main]",
    "Late=only in the second copy",
    "[Other]",
    "Name=other",
};

// Each test gets its own temporary directory holding sample.ini with kSample in GBK and CR LF.
class ProfileFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("sample.ini");
        // A fatal failure in SetUp ends the test before its body runs, so no case works on a
        // missing file.
        ASSERT_TRUE(writeFileBytes(path, ansiFile(kSample)));
    }
    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed, so
    // every case starts from a fresh sample.ini.
    QTemporaryDir dir;
    QString path;
};

// Section and key are looked up as given; expected is '<default>' where the lookup should fall
// back to the default the test passes.
struct ReadCase {
    const char* label;
    QString section;
    QString key;
    QString expected;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.label;
}

class ProfileFileRead : public ProfileFileFixture,
                        public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileFileRead, ReadsAsTheProfileFunctionsDo) {
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    const ReadCase& c = GetParam();
    // The passed default comes back only when no matching key is found; a key present with an
    // empty value gives the empty string.
    EXPECT_EQ(file.readString(c.section, c.key, "<default>"), c.expected);
}

// Name=first and name=second are one key, and the first wins. Late is found though it sits in the
// second copy of [main], so every copy of a section is searched. Values lose surrounding spaces,
// then one pair of enclosing quotes; a lone quote stays. A ';' line gives no key even when asked
// for by its whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileRead,
    ::testing::Values(ReadCase{"CaseInsensitiveNames", "MAIN", "NAME", "first"},
                      ReadCase{"FirstKeyWins", "Main", "name", "first"},
                      ReadCase{"EmptyValueIsNotDefault", "Main", "Empty", ""},
                      ReadCase{"MissingKeyGivesDefault", "Main", "Missing", "<default>"},
                      ReadCase{"MissingSectionGivesDefault", "Nowhere", "Name", "<default>"},
                      ReadCase{"NamesAndValuesTrimmed", "Main", "Spaced", "padded value"},
                      ReadCase{"EnclosingQuotesRemoved", "Main", "Quoted", "  quoted  "},
                      ReadCase{"LoneQuoteKept", "Main", "OneQuote", "\"half"},
                      ReadCase{"GbkValueDecoded", "Main", "Chinese", QStringLiteral("中文值")},
                      ReadCase{"KeyInALaterCopyOfTheSection", "main", "Late",
                               "only in the second copy"},
                      ReadCase{"OtherSection", "other", "name", "other"},
                      ReadCase{"CommentIsNoKey", "Main", "; kept comment", "<default>"}),
    [](const auto& info) { return std::string(info.param.label); });

// expected lists every line of the file after the save, so a change anywhere else fails the
// comparison.
struct WriteCase {
    const char* label;
    QString section;
    QString key;
    QString value;
    QStringList expected;  // the whole file afterwards
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.label;
}

// lines is taken by value, so kSample itself never changes and each case gets its own copy.
QStringList replaced(QStringList lines, int at, const QString& line) {
    lines[at] = line;
    return lines;
}
// Inserts before index at, pushing that line and the rest down by one.
QStringList inserted(QStringList lines, int at, const QString& line) {
    lines.insert(at, line);
    return lines;
}

class ProfileFileWrite : public ProfileFileFixture,
                         public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileFileWrite, KeepsEveryOtherLine) {
    const WriteCase& c = GetParam();
    {
        // The object lives only inside this block, so the bytes below are read after it is gone;
        // save is what put the change on disk.
        ProfileFile file(path);
        ASSERT_TRUE(file.open());
        file.writeString(c.section, c.key, c.value);
        ASSERT_TRUE(file.save());
    }
    EXPECT_EQ(readFileBytes(path), ansiFile(c.expected));
    ProfileFile again(path);
    ASSERT_TRUE(again.open());
    // A value stays on one line: each CR and each LF becomes a space, so 'a\r\n[Main]\nName=b'
    // reads back as 'a  [Main] Name=b', two spaces from CR LF, and no [Main] section or Name key
    // is forged.
    const QString oneLine = QString(c.value).replace('\r', ' ').replace('\n', ' ');
    EXPECT_EQ(again.readString(c.section, c.key, "<default>"), oneLine);
}

// The key keeps the spelling the caller gives, so MAIN/name turns 'Name=first' into 'name=new'. A
// new key goes at the end of the first copy of its section, before its blank line at index 9; a
// new section and its key go after the last line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileWrite,
    ::testing::Values(
        WriteCase{"ReplacedInPlace", "MAIN", "name", "new", replaced(kSample, 2, "name=new")},
        WriteCase{"EmptyValueReplaced", "Main", "Empty", "now set",
                  replaced(kSample, 4, "Empty=now set")},
        WriteCase{"KeyAddedBeforeBlankLineOfItsSection", "Main", "Added", "x",
                  inserted(kSample, 9, "Added=x")},
        WriteCase{"KeyAddedAtEndOfLastSection", "Other", "Added", "y",
                  kSample + QStringList{"Added=y"}},
        WriteCase{"SectionAddedAtEnd", "New", "Key", "v", kSample + QStringList{"[New]", "Key=v"}},
        WriteCase{"ChineseValueInGbk", "Other", "Name", QStringLiteral("电话"),
                  replaced(kSample, 13, QStringLiteral("Name=电话"))},
        WriteCase{"LineBreakCannotForgeAKey", "Other", "Name", "a\r\n[Main]\nName=b",
                  replaced(kSample, 13, "Name=a  [Main] Name=b")}),
    [](const auto& info) { return std::string(info.param.label); });

// Opening a path with no file succeeds and every read gives the default. createIfMissing then
// makes a file of zero bytes, and returns false when its folder does not exist.
TEST(ProfileFile, MissingFileIsCreatedEmptyAndReadsAsEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    ProfileFile missing(path);
    ASSERT_TRUE(missing.open());
    EXPECT_EQ(missing.readString("A", "B", "d"), "d");
    ASSERT_TRUE(ProfileFile::createIfMissing(path));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_FALSE(ProfileFile::createIfMissing(dir.filePath("no/such/folder.ini")));
}

TEST(ProfileFile, GbkBytesOnDiskRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("gbk.ini");
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    // Section, key and value are all Chinese, so every part of both lines goes through the
    // encoding.
    file.writeString(QStringLiteral("名片"), QStringLiteral("姓名"), QStringLiteral("张三"));
    ASSERT_TRUE(file.save());
    // "[名片]" "姓名=张三" in GBK, with CR LF, no signature.
    EXPECT_EQ(readFileBytes(path),
              QByteArray("[\xC3\xFB\xC6\xAC]\r\n\xD0\xD5\xC3\xFB=\xD5\xC5\xC8\xFD\r\n"));
    // A fresh object decodes the GBK bytes back to the same text.
    ProfileFile again(path);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.readString(QStringLiteral("名片"), QStringLiteral("姓名"), {}),
              QStringLiteral("张三"));
}

// before is written as is; after is the exact file expected once S/A is set to 3.
struct RewriteCase {
    const char* label;
    QByteArray before;
    QByteArray after;
};
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.label;
}

class ProfileFileRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(ProfileFileRewrite, ChangesOnlyTheChangedLineAndKeepsEveryLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rewrite.ini");
    ASSERT_TRUE(writeFileBytes(path, GetParam().before));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    // Lower-case names find [S] and B=2 whatever ends the lines, so the lines are split correctly.
    EXPECT_EQ(file.readString("s", "b", {}), "2");
    // Upper-case S and A match the existing A line, which is changed in place.
    file.writeString("S", "A", "3");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readFileBytes(path), GetParam().after);
}

// A last line without an end keeps none after the save, and a lone CR or lone LF stays where it
// stood. In the third case A is already 3 and the file comes out byte for byte as before.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileRewrite,
    ::testing::Values(RewriteCase{"LineFeedsStay", "[S]\nA=1\nB=2", "[S]\nA=3\nB=2"},
                      RewriteCase{"MixedEndsStay", "[S]\r\nA=1\rB=2\n", "[S]\r\nA=3\rB=2\n"},
                      RewriteCase{"UnchangedFileNotRewritten", "[S]\nA=3\nB=2\n",
                                  "[S]\nA=3\nB=2\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder at the path makes open fail. A path in a missing folder still opens, with no keys, and
// accepts a write, but save fails as no file can be made there.
TEST(ProfileFile, UnreadableOrUnwritablePathFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    ProfileFile folder(dir.filePath("folder.ini"));
    EXPECT_FALSE(folder.open());

    ProfileFile nowhere(dir.filePath("missing/x.ini"));
    ASSERT_TRUE(nowhere.open());
    nowhere.writeString("S", "A", "1");
    EXPECT_FALSE(nowhere.save());
}

TEST(ProfileFile, FailedSaveLeavesNoTemporaryFileBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.ini");
    ASSERT_TRUE(writeFileBytes(path, "[S]\r\nA=old\r\n"));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    file.writeString("S", "A", "new");
    // A folder in the way of the temporary file's rename: the save fails.
    QFile::remove(path);
    ASSERT_TRUE(QDir(dir.path()).mkdir("keep.ini"));
    // The save fails; afterwards the folder still stands and no file, hidden or not, is left, so
    // whatever temporary file save wrote has been removed.
    EXPECT_FALSE(file.save());
    EXPECT_TRUE(QFileInfo(path).isDir());
    // QDir::Files with QDir::Hidden lists plain and hidden files but not folders, so the keep.ini
    // folder is not counted.
    const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(",").toStdString();
}

class ProfileFileOnFullDisk : public ::testing::TestWithParam<FullDisk::Kind> {};

// The save must fail and keep the old settings, not empty them.
TEST_P(ProfileFileOnFullDisk, AFailedSaveKeepsTheOldFile) {
    FullDisk disk(GetParam());
    const QString path = disk.file("user.ini");
    const QByteArray old = ansiFile(kSample);
    ASSERT_TRUE(writeFileBytes(path, old));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    // Ten thousand 'x' characters are one byte each in GBK, so the new file needs more than 10000
    // bytes, above the 4096 left before the save.
    file.writeString("Main", "Long", QString(10000, 'x'));
    disk.leaveRoom(4096);
    EXPECT_FALSE(file.save());
    disk.makeRoom();
    // With room made again, the file still holds the old bytes and the folder holds only user.ini,
    // with no temporary file left.
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(disk.entries(), QStringList{"user.ini"});
    // The change is still pending and goes out once there is room.
    EXPECT_TRUE(file.save());
    // A fresh object reads the long value back, so the second save wrote it whole.
    ProfileFile reread(path);
    ASSERT_TRUE(reread.open());
    EXPECT_EQ(reread.readString("Main", "Long", ""), QString(10000, 'x'));
}

// Each instance is named by FullDisk::name for its kind.
INSTANTIATE_TEST_SUITE_P(Disks, ProfileFileOnFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return FullDisk::name(info.param); });

}  // namespace

namespace {

// An editor that saved the file with a byte-order mark: the first section is
// still found, and a save changes its value in place instead of adding a
// second section of the same name.
TEST(ProfileFile, ByteOrderMarkHidesNoSection) {
    QTemporaryDir dir;
    const QString path = dir.filePath("marked.ini");
    // The lines are ASCII and have the same bytes in GBK and UTF-8, so only the mark tells the
    // encoding.
    ASSERT_TRUE(writeFileBytes(path, "\xEF\xBB\xBF" + ansiFile({"[Directory]", "DataDir=/a/"})));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    // The mark is not taken as part of the first line, so [Directory] is found.
    EXPECT_EQ(file.readString("Directory", "DataDir", "<default>"), "/a/");
    file.writeString("Directory", "DataDir", "/b/");
    ASSERT_TRUE(file.save());
    // The signature says UTF-8, and the file is written back as it was read.
    EXPECT_EQ(readFileBytes(path), "\xEF\xBB\xBF" + ansiFile({"[Directory]", "DataDir=/b/"}));
}

}  // namespace

namespace {

// A file that begins with two byte-order marks: the reader drops one, so the
// first line begins with the other, and a save followed by a read must keep
// that line (and every other) as it was.
TEST(ProfileFile, SecondByteOrderMarkSurvivesSaveAndRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("twice.ini");
    // The first line begins with the second mark, then 'kept'; it is neither a section nor a key
    // and must be written back byte for byte.
    ASSERT_TRUE(writeFileBytes(path, "\xEF\xBB\xBF\xEF\xBB\xBF" + ansiFile({"kept", "[Main]"})));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    file.writeString("Main", "Name", "v");
    ASSERT_TRUE(file.save());

    ProfileFile reread(path);
    ASSERT_TRUE(reread.open());
    // The reread sees the key the first save added under [Main].
    EXPECT_EQ(reread.readString("Main", "Name", "<none>"), "v");
    reread.writeString("Main", "Name", "w");
    ASSERT_TRUE(reread.save());
    // Name=w stands where Name=v was added, at the end of [Main], the last section, and ends with
    // CR LF like the lines before it.
    EXPECT_EQ(readFileBytes(path), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                              "kept\r\n[Main]\r\nName=w\r\n"));
}

}  // namespace

namespace {

// The file as an editor saves it, in the given bytes, with CR LF.
QByteArray joined(const QList<QByteArray>& lines) {
    // Like ansiFile, but the lines come already encoded, so a case can mix ASCII lines with GBK or
    // UTF-8 ones.
    QByteArray bytes;
    for (const QByteArray& line : lines) bytes += line + "\r\n";
    return bytes;
}

// signature is put before the file, empty for none; utf8 says how the Chinese lines are encoded
// and what IsUtf8 must report.
struct EncodingCase {
    const char* label;
    QByteArray signature;
    bool utf8;
};
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.label;
}

class ProfileFileEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Chinese in the file and in what is written stays in the file's own
// encoding: every line not changed byte for byte, the changed one encoded
// as the others.
TEST_P(ProfileFileEncoding, IsReadAndWrittenBackInTheEncodingOfTheFile) {
    const EncodingCase& c = GetParam();
    // Encodes a line as the case's file does, for building both the file and the expected result.
    const auto enc = [&c](const QString& text) {
        return c.utf8 ? text.toUtf8() : platform::toAnsi(text);
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("edited.ini");
    // Section names are ASCII and Chinese appears only in values, so without a signature the
    // encoding must be told from the value bytes, as in the Gbk and Utf8 cases.
    ASSERT_TRUE(writeFileBytes(
        path, c.signature + joined({"[CardGroup Label]", enc(QStringLiteral("Stat=状态")),
                                    enc(QStringLiteral("Name=名称")), "[Directory]",
                                    enc(QStringLiteral("DataDir=/数据/"))})));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    // IsUtf8 reports the encoding chosen when the file was read.
    EXPECT_EQ(file.IsUtf8(), c.utf8);
    EXPECT_EQ(file.readString("CardGroup Label", "Stat", {}), QStringLiteral("状态"));
    EXPECT_EQ(file.readString("Directory", "DataDir", {}), QStringLiteral("/数据/"));
    // One key is replaced in the first section and one added at the end of the last, where the new
    // line gets CR LF and the file's encoding.
    file.writeString("CardGroup Label", "Name", QStringLiteral("组名"));
    file.writeString("Directory", "TempDir", QStringLiteral("/缓存/"));
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readFileBytes(path),
              c.signature + joined({"[CardGroup Label]", enc(QStringLiteral("Stat=状态")),
                                    enc(QStringLiteral("Name=组名")), "[Directory]",
                                    enc(QStringLiteral("DataDir=/数据/")),
                                    enc(QStringLiteral("TempDir=/缓存/"))}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileEncoding,
                         ::testing::Values(EncodingCase{"Gbk", "", false},
                                           EncodingCase{"Utf8", "", true},
                                           EncodingCase{"Utf8WithSignature", "\xEF\xBB\xBF", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Lines ended by a lone CR, as an old editor leaves them, are lines, and
// keep their ends when another line changes.
TEST(ProfileFile, LinesEndedByCarriageReturnsAreRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cr.ini");
    // Three lines end with a lone CR and the last has no end.
    ASSERT_TRUE(writeFileBytes(path, "[Directory]\rDataDir=/d/\r[Other]\rA=1"));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.readString("Directory", "DataDir", "<default>"), "/d/");
    EXPECT_EQ(file.readString("Other", "A", "<default>"), "1");
    file.writeString("Directory", "DataDir", "/e/");
    ASSERT_TRUE(file.save());
    // Only DataDir changed; every CR stays and the last line still has no end.
    EXPECT_EQ(readFileBytes(path), "[Directory]\rDataDir=/e/\r[Other]\rA=1");
    // A key added after a last line without an end ends that line as the
    // file's first line ends.
    file.writeString("Other", "B", "2");
    ASSERT_TRUE(file.save());
    // A1 now ends with CR, like the first line, and B=2 gets CR too.
    EXPECT_EQ(readFileBytes(path), "[Directory]\rDataDir=/e/\r[Other]\rA=1\rB=2\r");
}

// A key in a later copy of its section is found, and changed where it stands.
TEST(ProfileFile, AKeyInASecondCopyOfItsSectionIsChangedWhereItStands) {
    QTemporaryDir dir;
    const QString path = dir.filePath("twice.ini");
    // The lower-case [directory] comes first; DataDir exists only in the second copy.
    ASSERT_TRUE(
        writeFileBytes(path, "[directory]\r\nTempDir=/t/\r\n[Directory]\r\nDataDir=/d/\r\n"));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.readString("Directory", "DataDir", "<default>"), "/d/");
    file.writeString("Directory", "DataDir", "/e/");
    // WorkDir is in neither copy; it goes to the end of the first one, [directory], as the
    // expected bytes show.
    file.writeString("Directory", "WorkDir", "/w/");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readFileBytes(path),
              "[directory]\r\nTempDir=/t/\r\nWorkDir=/w/\r\n[Directory]\r\nDataDir=/e/\r\n");
}

// make builds the odd entry at path, perhaps a link to target; cause is the start of the message
// expected from Oddity and errorText. The Fifo row leaves make empty.
struct OddCase {
    const char* label;
    std::function<void(const QString& path, const QString& target)> make;
    QString cause;
};
void PrintTo(const OddCase& c, std::ostream* os) {
    *os << c.label;
}

class OddSettingsFile : public ::testing::TestWithParam<OddCase> {};

// Nothing but a regular file is read or written, nothing is made through a
// link, and the cause is said; what stands there stays as it is.
TEST_P(OddSettingsFile, IsNeitherReadNorWrittenNorCreatedThrough) {
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.ini");
    const QString target = dir.filePath("elsewhere/target.ini");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    std::unique_ptr<FifoWatchdog> fifo;
    // The Fifo row has no make, and calling an empty std::function throws std::bad_function_call,
    // so the fifo is made by FifoWatchdog and kept alive for the whole test.
    if (QString(GetParam().label) == "Fifo") {
        fifo = std::make_unique<FifoWatchdog>(path);
        ASSERT_TRUE(fifo->made());
    } else {
        GetParam().make(path, target);
    }
    // Taken before any call, so the kind of entry can be compared with what stands there
    // afterwards.
    const QFileInfo before(path);
    // Oddity names what stands at the path; for a link to a regular file it is empty, as a later
    // test checks.
    EXPECT_TRUE(ProfileFile::Oddity(path).startsWith(GetParam().cause))
        << ProfileFile::Oddity(path).toStdString();
    // createIfMissing must fail rather than make anything in place of, or through, the entry.
    EXPECT_FALSE(ProfileFile::createIfMissing(path));
    ProfileFile file(path);
    EXPECT_FALSE(file.open());
    if (fifo) fifo->done();
    // After the failed open, errorText begins with the same cause as Oddity.
    EXPECT_TRUE(file.errorText().startsWith(GetParam().cause)) << file.errorText().toStdString();
    file.writeString("S", "A", "1");
    // The write is accepted in memory, but save must refuse it.
    EXPECT_FALSE(file.save());
    if (fifo) {
        EXPECT_FALSE(fifo->fired());
    }
    // Nothing was created at the link's target.
    EXPECT_FALSE(QFileInfo::exists(target));
    const QFileInfo after(path);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    // The directory holds exactly the two entries, so no temporary or replacement file was left.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"elsewhere", "odd.ini"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSettingsFile,
    ::testing::Values(OddCase{"Fifo", nullptr, QStringLiteral("是命名管道（FIFO）")},
                      OddCase{"Folder",
                              [](const QString& path, const QString&) {
                                  // An ASSERT inside this lambda returns only from the lambda, not
                                  // from the test body.
                                  ASSERT_TRUE(QDir().mkdir(path));
                              },
                              QStringLiteral("是文件夹")},
                      OddCase{"DanglingLink",
                              [](const QString& path, const QString& target) {
                                  // QFile::link(target, path) makes path a link to target, which
                                  // does not exist, so the link dangles.
                                  ASSERT_TRUE(QFile::link(target, path));
                              },
                              QStringLiteral("是指向不存在的文件的链接")},
                      OddCase{"LinkToAFolder",
                              [](const QString& path, const QString& target) {
                                  // The link points to the elsewhere folder, which the test body
                                  // created.
                                  ASSERT_TRUE(QFile::link(QFileInfo(target).path(), path));
                              },
                              QStringLiteral("是指向文件夹的链接")}),
    [](const auto& info) { return std::string(info.param.label); });

// A link to a regular file is followed: the file is read, and written where
// the link leads, the link staying a link.
TEST(ProfileFile, ALinkToARegularFileIsFollowedAndStaysALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath("linked.ini");
    const QString target = dir.filePath("real.ini");
    ASSERT_TRUE(writeFileBytes(target, "[S]\r\nA=1\r\n"));
    ASSERT_TRUE(QFile::link(target, path));
    // A link to a regular file is no oddity.
    EXPECT_TRUE(ProfileFile::Oddity(path).isEmpty());
    // The file already exists through the link, and createIfMissing reports success.
    EXPECT_TRUE(ProfileFile::createIfMissing(path));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.readString("S", "A", {}), "1");
    file.writeString("S", "A", "2");
    ASSERT_TRUE(file.save());
    // After the save the path is still a link and the new text is in the target.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readFileBytes(target), "[S]\r\nA=2\r\n");
}

}  // namespace
