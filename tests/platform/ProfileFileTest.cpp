#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AnsiText.h"
#include "platform/ProfileFile.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

using platform::ProfileFile;

namespace {

// A small file in GBK with CR LF line ends, joined from lines.
QByteArray ansiFile(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += platform::toAnsi(line) + "\r\n";
    return bytes;
}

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

class ProfileFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("sample.ini");
        ASSERT_TRUE(writeFileBytes(path, ansiFile(kSample)));
    }
    QTemporaryDir dir;
    QString path;
};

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
    EXPECT_EQ(file.readString(c.section, c.key, "<default>"), c.expected);
}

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
                      ReadCase{"FirstSectionWins", "main", "Late", "<default>"},
                      ReadCase{"OtherSection", "other", "name", "other"},
                      ReadCase{"CommentIsNoKey", "Main", "; kept comment", "<default>"}),
    [](const auto& info) { return std::string(info.param.label); });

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

QStringList replaced(QStringList lines, int at, const QString& line) {
    lines[at] = line;
    return lines;
}
QStringList inserted(QStringList lines, int at, const QString& line) {
    lines.insert(at, line);
    return lines;
}

class ProfileFileWrite : public ProfileFileFixture,
                         public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileFileWrite, KeepsEveryOtherLine) {
    const WriteCase& c = GetParam();
    {
        ProfileFile file(path);
        ASSERT_TRUE(file.open());
        file.writeString(c.section, c.key, c.value);
        ASSERT_TRUE(file.save());
    }
    EXPECT_EQ(readFileBytes(path), ansiFile(c.expected));
    ProfileFile again(path);
    ASSERT_TRUE(again.open());
    const QString oneLine = QString(c.value).replace('\r', ' ').replace('\n', ' ');
    EXPECT_EQ(again.readString(c.section, c.key, "<default>"), oneLine);
}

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
    file.writeString(QStringLiteral("名片"), QStringLiteral("姓名"), QStringLiteral("张三"));
    ASSERT_TRUE(file.save());
    // "[名片]" "姓名=张三" in GBK, with CR LF, no signature.
    EXPECT_EQ(readFileBytes(path),
              QByteArray("[\xC3\xFB\xC6\xAC]\r\n\xD0\xD5\xC3\xFB=\xD5\xC5\xC8\xFD\r\n"));
    ProfileFile again(path);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.readString(QStringLiteral("名片"), QStringLiteral("姓名"), {}),
              QStringLiteral("张三"));
}

struct RewriteCase {
    const char* label;
    QByteArray before;
    QByteArray after;
};
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.label;
}

class ProfileFileRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(ProfileFileRewrite, WritesCrLfOnlyWhenSomethingChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rewrite.ini");
    ASSERT_TRUE(writeFileBytes(path, GetParam().before));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.readString("s", "b", {}), "2");
    file.writeString("S", "A", "3");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readFileBytes(path), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileRewrite,
                         ::testing::Values(RewriteCase{"LineFeedsBecomeCrLf", "[S]\nA=1\nB=2",
                                                       "[S]\r\nA=3\r\nB=2\r\n"},
                                           RewriteCase{"UnchangedFileNotRewritten",
                                                       "[S]\nA=3\nB=2\n", "[S]\nA=3\nB=2\n"}),
                         [](const auto& info) { return std::string(info.param.label); });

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
    EXPECT_FALSE(file.save());
    EXPECT_TRUE(QFileInfo(path).isDir());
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
    file.writeString("Main", "Long", QString(10000, 'x'));
    disk.leaveRoom(4096);
    EXPECT_FALSE(file.save());
    disk.makeRoom();
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(disk.entries(), QStringList{"user.ini"});
    // The change is still pending and goes out once there is room.
    EXPECT_TRUE(file.save());
    ProfileFile reread(path);
    ASSERT_TRUE(reread.open());
    EXPECT_EQ(reread.readString("Main", "Long", ""), QString(10000, 'x'));
}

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
    ASSERT_TRUE(writeFileBytes(path, "\xEF\xBB\xBF" + ansiFile({"[Directory]", "DataDir=/a/"})));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.readString("Directory", "DataDir", "<default>"), "/a/");
    file.writeString("Directory", "DataDir", "/b/");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readFileBytes(path), ansiFile({"[Directory]", "DataDir=/b/"}));
}

}  // namespace

namespace {

// A file that begins with two byte-order marks: the reader drops one, so the
// first line begins with the other, and a save followed by a read must keep
// that line (and every other) as it was.
TEST(ProfileFile, SecondByteOrderMarkSurvivesSaveAndRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("twice.ini");
    ASSERT_TRUE(writeFileBytes(path, "\xEF\xBB\xBF\xEF\xBB\xBF" + ansiFile({"kept", "[Main]"})));
    ProfileFile file(path);
    ASSERT_TRUE(file.open());
    file.writeString("Main", "Name", "v");
    ASSERT_TRUE(file.save());

    ProfileFile reread(path);
    ASSERT_TRUE(reread.open());
    EXPECT_EQ(reread.readString("Main", "Name", "<none>"), "v");
    reread.writeString("Main", "Name", "w");
    ASSERT_TRUE(reread.save());
    EXPECT_EQ(readFileBytes(path), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                              "kept\r\n[Main]\r\nName=w\r\n"));
}

}  // namespace
