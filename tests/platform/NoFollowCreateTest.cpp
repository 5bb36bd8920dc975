// Every file the program creates is made new without following a link: a
// link or a file already at the name, or a link on the way below the folder
// the caller names, is never written through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/ProfileFile.h"
#include "platform/SafeSave.h"
#include "platform/WavWriter.h"
#include "support/FileBytes.h"

namespace {

const QByteArray kOutside = "a file outside every folder of the program\n";

class NoFollowCreate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root("record/day1")));
        ASSERT_TRUE(QDir().mkpath(outside("folder")));
        ASSERT_TRUE(writeFileBytes(outside("file"), kOutside));
    }
    QString root(const QString& name = QString()) const {
        return name.isEmpty() ? dir.filePath("root") : dir.filePath("root/" + name);
    }
    QString outside(const QString& name) const { return dir.filePath("outside-" + name); }
    void link(const QString& target, const QString& at) const {
        ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
    }
    // The outside file and folder are as they were.
    void expectOutsideUntouched() const {
        EXPECT_EQ(readFileBytes(outside("file")), kOutside);
        EXPECT_TRUE(QDir(outside("folder")).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(outside("gone")));
    }
    QTemporaryDir dir;
};

TEST_F(NoFollowCreate, ATakenNameOrALinkOnTheWayIsRefusedAndNothingIsWrittenThrough) {
    struct Case {
        const char* what;
        const char* relative;
        const char* linkTarget;  // outside name the link leads to; nullptr: a plain file there
        const char* linkAt;      // below root
        int error;
    };
    const Case cases[] = {
        {"link to a file", "record/day1/a.spx.part", "file", "record/day1/a.spx.part", EEXIST},
        {"link that leads nowhere", "record/day1/b.spx.part", "gone", "record/day1/b.spx.part",
         EEXIST},
        {"file of another's", "record/day1/c.spx.part", nullptr, "record/day1/c.spx.part", EEXIST},
        {"link to a folder on the way", "record/day2/d.spx.part", "folder", "record/day2", ENOTDIR},
    };
    for (const Case& c : cases) {
        const QString at = root(QString::fromLatin1(c.linkAt));
        if (c.linkTarget)
            link(outside(QString::fromLatin1(c.linkTarget)), at);
        else
            ASSERT_TRUE(writeFileBytes(at, "theirs"));
        errno = 0;
        const int fd = platform::CreateNewFileInside(root(), QString::fromLatin1(c.relative));
        const int error = errno;
        EXPECT_EQ(fd, -1) << c.what;
        if (fd >= 0) ::close(fd);
        // A link on the way is met by O_NOFOLLOW as ELOOP or ENOTDIR.
        if (c.error == ENOTDIR)
            EXPECT_TRUE(error == ENOTDIR || error == ELOOP) << c.what << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.what;
        if (!c.linkTarget) {
            EXPECT_EQ(readFileBytes(at), "theirs") << c.what;
        }
    }
    expectOutsideUntouched();
}

// The folder the caller names is its own, and may itself be a link the user
// made (recordings moved to another disk): the file is made where it leads.
TEST_F(NoFollowCreate, TheCallersFolderMayBeALinkAndANewNameIsMade) {
    const QString moved = outside("folder");
    link(moved, root("moved"));
    QFile file;
    ASSERT_TRUE(platform::OpenNewFile(file, root("moved"), "x.spx.part"));
    EXPECT_EQ(file.write("new"), 3);
    file.close();
    EXPECT_EQ(readFileBytes(moved + "/x.spx.part"), "new");
    EXPECT_EQ(file.fileName(), root("moved") + "/x.spx.part");
    EXPECT_TRUE(file.rename(root("moved") + "/x.spx"));
    EXPECT_EQ(readFileBytes(moved + "/x.spx"), "new");
}

// The WAV writer's own file beside its target is made new: a link left at
// the name it once used, or the target itself being a link, leads nowhere.
TEST_F(NoFollowCreate, TheWavWriterWritesNoLinkThrough) {
    const QString beside = root("record/day1/a.wav");
    link(outside("file"), beside + ".part");
    const QString over = root("record/day1/b.wav");
    link(outside("file"), over);
    for (const QString& target : {beside, over}) {
        platform::WavWriter out(target, 8000, 1);
        ASSERT_TRUE(out.ok()) << target.toStdString();
        const int16_t samples[4] = {1, 2, 3, 4};
        out.write(samples, 4);
        ASSERT_TRUE(out.commit());
        const QFileInfo written(target);
        EXPECT_FALSE(written.isSymLink());
        EXPECT_EQ(written.size(), 44 + 8);
    }
    expectOutsideUntouched();
}

// A settings file made empty at first use is made new too.
TEST_F(NoFollowCreate, AMissingSettingsFileIsNotMadeThroughALinkThatLeadsNowhere) {
    const QString settings = root("zs.ini");
    link(outside("gone"), settings);
    EXPECT_FALSE(platform::ProfileFile::createIfMissing(settings));
    expectOutsideUntouched();
    EXPECT_TRUE(platform::ProfileFile::createIfMissing(root("ls.ini")));
    EXPECT_TRUE(QFileInfo(root("ls.ini")).isFile());
}

}  // namespace
