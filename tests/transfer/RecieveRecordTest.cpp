// Fetching recordings end to end against the simulated telephone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/RecordingPaths.h"
#include "platform/AnsiText.h"
#include "support/FileBytes.h"
#include "support/TelephoneFixture.h"
#include "transfer/RecieveRecord.h"

namespace {

using Outcome = TransferWorker::Outcome;

const QString kDay1 = "/mnt/mmc/record/day1/a.spx";
const QString kDay2 = "/data/local/record/day2/b.spx";
const QString kDay3 = "/mnt/mmc/record/day3/c.spx";

// Byte i is seed + i*31, wrapped to a char. For seed 1 the bytes are 1, 32, 63, 94, and so on.
// Each test recording uses its own seed, so two files swapped or mixed up compare unequal.
QByteArray recording(int size, char seed) {
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i) data[i] = char(seed + i * 31);
    return data;
}

// Each test writes a record list, builds a RecieveRecord worker on the fixture's port and checks
// the local tree, "export.list" and the commands the telephone saw.
class RecieveRecordTest : public TelephoneFixture {
protected:
    // Makes the cache folder first, since each run writes "record.lst" into it and the worker
    // writes "export.list" there. It then puts three recordings on the simulated telephone; a
    // later addRecording for the same path replaces that content, as the escape-heavy and
    // interrupted tests rely on.
    RecieveRecordTest() {
        QDir().mkpath(cache());
        phone.addRecording(kDay1, recording(9000, 1));
        phone.addRecording(kDay2, recording(3000, 2));
        phone.addRecording(kDay3, recording(5000, 3));
    }
    // The recordings folder sits in user/alice/record and the cache in user/Temp, both under the
    // fixture's temporary dir. The refused-paths test lists that whole "user" tree to show nothing
    // landed elsewhere.
    QString records() const { return dir.filePath("user/alice/record"); }
    QString cache() const { return dir.filePath("user/Temp"); }
    // Writes one remote path per line, each ended by CRLF and converted with platform::toAnsi.
    // Truncate makes every run replace the previous list rather than add to it.
    void writeRecordList(const QStringList& paths) {
        QFile f(cache() + "/record.lst");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const QString& p : paths) f.write(platform::toAnsi(p) + "\r\n");
    }
    // The usb flag is a std::atomic and cannot be copied, so the worker sees the same flag the
    // test later sets to false.
    TransferWorker* makeWorker(const QString& port) override {
        return new RecieveRecord(records(), cache(), port, total, usb);
    }
    // Total must be set before the base run, because makeWorker reads it when the worker is built.
    // It is the denominator in the "count i/n" notices.
    std::unique_ptr<WorkerProbe> run(const QStringList& paths) {
        writeRecordList(paths);
        total = int(paths.size());
        return TelephoneFixture::run();
    }
    // A missing file reads as "<missing>", so it never equals an expected content, not even an
    // empty one.
    QByteArray local(const QString& relative) const {
        QFile f(records() + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The "<missing>" marker tells an absent list apart from an empty one; the missing-list and
    // dead-port tests expect "", so the list was written empty.
    QByteArray exportList() const {
        QFile f(cache() + "/export.list");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Keeps only the commands whose first byte is 0x14 and drops that byte, which leaves the
    // remote path the worker asked for.
    QList<QByteArray> requests() const {
        QList<QByteArray> paths;
        for (const QByteArray& c : phone.commandsReceived())
            if (c.startsWith('\x14')) paths.append(c.mid(1));
        return paths;
    }
    // Every file under the recordings folder, relative to it.
    QStringList filesUnder(const QString& folder) const {
        // Walks the folder recursively and prefixes each nested file with its folder names, so
        // "day1/a.spx" comes out from day1. Empty or missing folders add nothing. Sorting makes
        // the result independent of directory order.
        QStringList files;
        QDir root(folder);
        for (const QFileInfo& info :
             root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (info.isDir()) {
                for (const QString& f : filesUnder(info.filePath()))
                    files << info.fileName() + "/" + f;
            } else {
                files << info.fileName();
            }
        }
        files.sort();
        return files;
    }
    // Stays 0 unless run() or a test sets it before start().
    int total = 0;
    std::atomic<bool> usb{true};
};

TEST_F(RecieveRecordTest, RecordingsArriveInTheirSubFolders) {
    auto probe = run({kDay1, kDay2});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(local("day1/a.spx"), recording(9000, 1));
    EXPECT_EQ(local("day2/b.spx"), recording(3000, 2));
    EXPECT_EQ(exportList(), (kDay1 + "\r\n" + kDay2 + "\r\n").toLatin1());
    EXPECT_EQ(probe->notices.filter("count "), (QStringList{"count 1/2", "count 2/2"}));
    EXPECT_EQ(requests(), (QList<QByteArray>{kDay1.toLatin1(), kDay2.toLatin1()}));
    // One step more than the database receive's three for this two-file run.
    EXPECT_EQ(probe->steps(), 3 + 1);
    EXPECT_EQ(filesUnder(records()), (QStringList{"day1/a.spx", "day2/b.spx"}));
    // A completed fetch keeps "record.lst"; a cancel removes it (see
    // ACancelDeletesThePartialFile).
    EXPECT_TRUE(QFile::exists(cache() + "/record.lst"));
}

// A recording already on disk is kept as it is and is not requested again. It is still counted and
// still written to "export.list".
TEST_F(RecieveRecordTest, AnExistingFileIsNotAskedForButListed) {
    QDir().mkpath(records() + "/day1");
    QFile existing(records() + "/day1/a.spx");
    existing.open(QIODevice::WriteOnly);
    existing.write("kept");
    existing.close();
    auto probe = run({kDay1, kDay2});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(local("day1/a.spx"), "kept");
    EXPECT_EQ(requests(), QList<QByteArray>{kDay2.toLatin1()});
    // The first two commands are both 0x20, so no request for kDay1 went between them.
    EXPECT_EQ(phone.commandsReceived().mid(0, 2), (QList<QByteArray>{"\x20", "\x20"}));
    EXPECT_EQ(exportList(), (kDay1 + "\r\n" + kDay2 + "\r\n").toLatin1());
    EXPECT_EQ(probe->notices.filter("count "), (QStringList{"count 1/2", "count 2/2"}));
}

TEST_F(RecieveRecordTest, ASkippedFileIsNeitherWrittenNorListed) {
    // The telephone skips kDay1 when asked. The run still completes, but only kDay2 is written and
    // listed.
    setFaults([](auto& f) { f.skipPaths = {kDay1}; });
    auto probe = run({kDay1, kDay2});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(filesUnder(records()), QStringList{"day2/b.spx"});
    EXPECT_EQ(exportList(), (kDay2 + "\r\n").toLatin1());
}

// The refused paths are a parent-step escape, a control byte, a "~" and a name of over 90
// characters. Only the first two are on the telephone, so a request for them would have returned
// data.
TEST_F(RecieveRecordTest, UnsafeOrUnsendablePathsAreNeverRequested) {
    const QString outside = "/mnt/mmc/record/../../../escape.spx";
    const QString foreign = "/mnt/mmc/record/a\x01b.spx";
    const QString flagged = "/mnt/mmc/record/a~b.spx";
    const QString tooLong = "/mnt/mmc/record/" + QString(90, 'x') + ".spx";
    phone.addRecording(outside, "evil");
    phone.addRecording(foreign, "evil");
    auto probe = run({outside, foreign, flagged, tooLong, kDay2});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(requests(), QList<QByteArray>{kDay2.toLatin1()});
    EXPECT_EQ(exportList(), (kDay2 + "\r\n").toLatin1());
    EXPECT_EQ(filesUnder(dir.path() + "/user"),
              (QStringList{"Temp/export.list", "Temp/record.lst", "alice/record/day2/b.spx"}));
    // All five listed paths are counted, the refused ones included, so the counter still reaches
    // 5/5.
    EXPECT_EQ(probe->notices.filter("count ").size(), 5);
}

TEST_F(RecieveRecordTest, EscapeHeavyRecordingsArriveWhole) {
    const QByteArray flags(12000, '\x7E');
    QByteArray mixed = recording(9000, 5);
    // Even positions alternate between the two framing bytes: i=0 gets 0x7E, i=2 gets 0x7D, i=4
    // gets 0x7E again. Odd positions keep the recording's own bytes.
    for (int i = 0; i < mixed.size(); i += 2) mixed[i] = (i % 4) ? '\x7D' : '\x7E';
    phone.addRecording(kDay1, flags);
    phone.addRecording(kDay2, mixed);
    auto probe = run({kDay1, kDay2});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(local("day1/a.spx"), flags);
    EXPECT_EQ(local("day2/b.spx"), mixed);
    EXPECT_TRUE(probe->errors().isEmpty());
}

TEST_F(RecieveRecordTest, APathOutsideTheTelephoneFoldersIsFetchedWhole) {
    const QString other = "/sdcard/calls/c.spx";
    phone.addRecording(other, recording(2000, 4));
    auto probe = run({other});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(requests(), QList<QByteArray>{other.toLatin1()});
    // A path outside the known telephone folders keeps its whole path below the recordings folder,
    // minus the leading slash.
    EXPECT_EQ(local("sdcard/calls/c.spx"), recording(2000, 4));
    EXPECT_EQ(exportList(), (other + "\r\n").toLatin1());
}

// A carriage return inside a remote path survives "record.lst" but would
// split "export.list" into two lines.
TEST_F(RecieveRecordTest, APathWithAControlCharacterIsNeitherFetchedNorListed) {
    const QString broken = "/mnt/mmc/record/a\rb.spx";
    phone.addRecording(broken, "evil");
    auto probe = run({broken, kDay2});
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(requests(), QList<QByteArray>{kDay2.toLatin1()});
    EXPECT_EQ(exportList(), (kDay2 + "\r\n").toLatin1());
    EXPECT_EQ(filesUnder(records()), QStringList{"day2/b.spx"});
}

// With no "record.lst" the run sends only the first 0x20 and still completes, writing an empty
// "export.list".
TEST_F(RecieveRecordTest, AMissingRecordListEndsAtTheFirstReady) {
    auto probe = start();
    ASSERT_TRUE(probe->waitDone());
    EXPECT_EQ(probe->outcome, Outcome::Completed);
    EXPECT_EQ(exportList(), "");
    EXPECT_EQ(phone.commandsReceived(), QList<QByteArray>{"\x20"});
}

// Even when the port fails, an empty "export.list" is written. The outcome is plain Failed and the
// error text has no reconnect hint.
TEST_F(RecieveRecordTest, APortThatDoesNotOpenStillWritesAnEmptyList) {
    writeRecordList({kDay1});
    total = 1;
    auto probe = start(dir.filePath("ttyNONE"));
    ASSERT_TRUE(probe->waitDone());
    EXPECT_EQ(probe->notices,
              (QStringList{QString::fromUtf8("error 2 通讯无法建立！"), "finished Failed"}));
    EXPECT_EQ(exportList(), "");
}

// A list that cannot be written is a failure, not a run that fetched nothing.
TEST_F(RecieveRecordTest, AnExportListThatCannotBeWrittenIsReported) {
    // A directory at the list's name makes opening it as a file fail. The recording is already
    // fetched by then, so only the list step fails.
    ASSERT_TRUE(QDir(cache()).mkdir("export.list"));
    auto probe = run({kDay2});
    ASSERT_TRUE(probe->waitDone());
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_EQ(probe->errors(),
              QStringList{QString::fromUtf8("error 2 打开文件出错：") + cache() + "/export.list!"});
    EXPECT_EQ(local("day2/b.spx"), recording(3000, 2));
}

// A recording is written into a file made new: a link or a file at its
// partial name, or a link on the way below the recordings folder, stops the
// fetch naming the link, and the place it leads to stays as it was.
TEST_F(RecieveRecordTest, NoLinkAtOrOnTheWayToARecordingIsWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString outsideFile = elsewhere.filePath("mine.txt");
    ASSERT_TRUE(writeFileBytes(outsideFile, "mine"));
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath("folder")));
    // day1 must exist before the .part link can be placed inside it.
    ASSERT_TRUE(QDir().mkpath(records() + "/day1"));
    struct Case {
        QString remote;
        QString linkAt;
        QString leadsTo;
        QString named;
    };
    // The first case puts a file link at the partial name. The second replaces the day2 folder
    // with a link to a folder elsewhere. In both cases the error names the link itself, not its
    // target.
    const Case cases[] = {
        {kDay1, records() + "/day1/a.spx.part", outsideFile, records() + "/day1/a.spx.part"},
        {kDay2, records() + "/day2", elsewhere.filePath("folder"), records() + "/day2"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::link(c.leadsTo, c.linkAt));
        auto probe = run({c.remote});
        EXPECT_EQ(probe->outcome, Outcome::Failed);
        EXPECT_EQ(probe->errors(),
                  QStringList{QString::fromUtf8("error 2 打开文件出错：") + c.named + "!"});
    }
    EXPECT_EQ(readFileBytes(outsideFile), "mine");
    EXPECT_TRUE(QDir(elsewhere.filePath("folder")).isEmpty());
    // The link survives the refused fetch, and no finished a.spx appears beside it.
    EXPECT_TRUE(QFileInfo(records() + "/day1/a.spx.part").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(records() + "/day1/a.spx"));
}

// The recordings folder itself may be a link the user made (recordings moved
// to another disk): the fetch writes where it leads, and still follows no
// link below it.
TEST_F(RecieveRecordTest, TheRecordingsFolderMayBeALinkButNoLinkBelowIt) {
    QTemporaryDir otherDisk;
    QTemporaryDir elsewhere;
    // The parent of the recordings folder is created so that the link can take the folder's place.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(records()).absolutePath()));
    ASSERT_TRUE(QFile::link(otherDisk.path(), records()));
    ASSERT_TRUE(QFile::link(elsewhere.path(), otherDisk.filePath("day2")));
    auto probe = run({kDay1, kDay2});
    // day1 is written through the top-level link while day2, a link below it, is refused. The run
    // therefore fails even though one file arrived.
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    EXPECT_EQ(readFileBytes(otherDisk.filePath("day1/a.spx")), recording(9000, 1));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(QFileInfo(records()).isSymLink());
}

class RecieveRecordInterrupted : public RecieveRecordTest {
protected:
    // Replaces kDay2 with a 200000-byte recording and slows the telephone, so a stop can land
    // while the second file is in transfer.
    RecieveRecordInterrupted() {
        phone.addRecording(kDay2, recording(200000, 2));
        phone.setPacing(400000);
    }
    // Waits until the second file is on its way.
    std::unique_ptr<WorkerProbe> startAndWaitForSecondFile() {
        writeRecordList({kDay1, kDay2, kDay3});
        total = 3;
        auto probe = start();
        // EXPECT rather than ASSERT, so a timed-out wait still returns the probe. kDay3 is never
        // reached in these tests.
        EXPECT_TRUE(probe->pumpUntil([&] { return phone.blocksSent() >= 5; }, 5000));
        return probe;
    }
    // filesUnder lists no hidden files, and it must find no leftover of day2, whether finished or
    // partial.
    void expectOnlyTheFirstFileKept() {
        EXPECT_EQ(filesUnder(records()), QStringList{"day1/a.spx"});
        EXPECT_EQ(local("day1/a.spx"), recording(9000, 1));
    }
};

TEST_F(RecieveRecordInterrupted, ACancelDeletesThePartialFile) {
    auto probe = startAndWaitForSecondFile();
    probe->cancel();
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Cancelled);
    EXPECT_EQ(phone.stopsReceived(), 1);
    expectOnlyTheFirstFileKept();
    EXPECT_EQ(exportList(), (kDay1 + "\r\n").toLatin1());
    // Unlike a completed run, a cancel also removes "record.lst".
    EXPECT_FALSE(QFile::exists(cache() + "/record.lst"));
}

TEST_F(RecieveRecordInterrupted, AHangUpDeletesThePartialFileAndIsReported) {
    setFaults([](auto& f) { f.hangUpInBlock = 6; });
    auto probe = startAndWaitForSecondFile();
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    // A hang-up gives the same read-failure text as the database receive.
    EXPECT_EQ(probe->errors(), QStringList{QString::fromUtf8("error 2 从智能电话读取数据出错!")});
    expectOnlyTheFirstFileKept();
    EXPECT_EQ(exportList(), (kDay1 + "\r\n").toLatin1());
}

// Reported as the database receive reports it: a failure, with what arrived
// whole still listed.
TEST_F(RecieveRecordInterrupted, AUsbDropFailsAndDeletesThePartialFile) {
    auto probe = startAndWaitForSecondFile();
    usb = false;
    ASSERT_TRUE(probe->waitDone(3000));
    EXPECT_EQ(probe->outcome, Outcome::Failed);
    expectOnlyTheFirstFileKept();
    EXPECT_EQ(exportList(), (kDay1 + "\r\n").toLatin1());
}

struct LocalPathCase {
    const char* name;
    const char* remote;
    const char* local;  // relative to the recordings folder; empty: refused
};
// Lets gtest print the case name instead of the raw struct bytes.
void PrintTo(const LocalPathCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalPathTest : public ::testing::TestWithParam<LocalPathCase> {};

TEST_P(LocalPathTest, InsideTheRecordingsFolderOrRefused) {
    // The folder is fixed and absolute, so each expected result is known exactly.
    const QString folder = "/home/u/user/alice/record";
    const QString expected = *GetParam().local ? folder + "/" + GetParam().local : QString();
    EXPECT_EQ(LocalRecordingPath(folder, QString::fromUtf8(GetParam().remote)), expected);
}

// The table pins down the mapping. Known telephone prefixes are stripped only at the start; other
// absolute paths keep everything after the slash; relative paths stay as they are. Refused are
// ".", "..", empty parts, a trailing slash, a backslash, and tab, CR, LF or DEL. "a..b.spx" is
// allowed because dots inside a name are not a step. The name lambda uses each case's name as the
// test name, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Paths, LocalPathTest,
    ::testing::Values(LocalPathCase{"MemoryCard", "/mnt/mmc/record/day1/a.spx", "day1/a.spx"},
                      LocalPathCase{"Internal", "/data/local/record/b.spx", "b.spx"},
                      LocalPathCase{"Chinese", "/mnt/mmc/record/张三/录音.spx", "张三/录音.spx"},
                      LocalPathCase{"OtherFolderKeptWhole", "/tmp/a.spx", "tmp/a.spx"},
                      LocalPathCase{"PrefixNotAtStart", "/x/mnt/mmc/record/a.spx",
                                    "x/mnt/mmc/record/a.spx"},
                      LocalPathCase{"RelativeKeptWhole", "day/a.spx", "day/a.spx"},
                      LocalPathCase{"OtherFolderParentStep", "/x/../../a.spx", ""},
                      LocalPathCase{"OtherFolderEmptyPart", "//etc/passwd", ""},
                      LocalPathCase{"Root", "/", ""},
                      LocalPathCase{"ControlCharacter", "/mnt/mmc/record/a\tb.spx", ""},
                      LocalPathCase{"OtherFolderControlCharacter", "/x/a\x7f.spx", ""},
                      LocalPathCase{"ParentStep", "/mnt/mmc/record/../a.spx", ""},
                      LocalPathCase{"DeepParentStep", "/mnt/mmc/record/d/../../../a", ""},
                      LocalPathCase{"DotStep", "/mnt/mmc/record/./a.spx", ""},
                      LocalPathCase{"EmptyPart", "/mnt/mmc/record/d//a.spx", ""},
                      LocalPathCase{"AbsoluteRest", "/mnt/mmc/record//etc/passwd", ""},
                      LocalPathCase{"Backslash", "/mnt/mmc/record/d\\..\\a.spx", ""},
                      LocalPathCase{"FolderItself", "/mnt/mmc/record/", ""},
                      LocalPathCase{"TrailingSlash", "/mnt/mmc/record/d/", ""},
                      LocalPathCase{"DotsInName", "/mnt/mmc/record/a..b.spx", "a..b.spx"},
                      LocalPathCase{"LineBreak", "/mnt/mmc/record/a\r\nb.spx", ""},
                      LocalPathCase{"CarriageReturn", "/mnt/mmc/record/a\rb.spx", ""},
                      LocalPathCase{"Tab", "/mnt/mmc/record/a\tb.spx", ""},
                      LocalPathCase{"Delete", "/mnt/mmc/record/a\x7f.spx", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
