// A login finishes the unfinished work written down in the user's own
// folder, exactly as written: it deletes no file of the user's for its name,
// never follows a link out of the folder, and takes no record copied from
// elsewhere for its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "core/ParamL.h"
#include "database/RecordingDeletes.h"
#include "platform/WorkJournal.h"
#include "shell/LoginFixture.h"
#include "support/FileBytes.h"
#include "support/MainWindowFixture.h"

namespace {

class UnfinishedWorkLogin : public LoggedInWindow {
protected:
    // An entry of the user's journal as a run killed mid-delete leaves it:
    // for the user's database, held by no job.
    QString leftDelete(const QString& userDir, const QStringList& paths,
                       const char* kind = kDeleteWork) const {
        platform::WorkJournal journal;
        EXPECT_TRUE(journal.Begin(userDir, QLatin1String(kind), paths,
                                  DatabaseValues(userDir, main_->UserDbFile)));
        const QString file = journal.File();
        // Its job's lock goes, as the kernel drops a killed run's.
        EXPECT_TRUE(journal.Leave());
        return file;
    }
    // The same user logs in again through the login window: picked in the
    // list, then 登录.
    void logInAgain() {
        const QString user = ParamL->GetUserName();
        if (!login_) {
            TDBUser users(folder.copyTemplate(platform::kUsersDbName));
            ASSERT_NE(users.AddUser(user, ""), -1);
            login_ = std::make_unique<TfrmLogin>();
        }
        showActive(login_.get());
        clickItem(login_->lbUsers, user, QEvent::MouseButtonPress);
        login_->btnEnter->click();
        ASSERT_FALSE(login_->isVisible());
        ASSERT_TRUE(DBApp);
    }
    void TearDown() override {
        login_.reset();
        LoggedInWindow::TearDown();
    }
    // The files set aside in folder under the name that says why.
    static QStringList setAside(const QString& folder, const QString& why) {
        return QDir(folder).entryList({".telcompanion-" + why + "*"}, QDir::Files | QDir::Hidden);
    }
    static bool present(const QString& path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    }

private:
    std::unique_ptr<TfrmLogin> login_;
};

// Files the user made, whatever they are named, survive a login; only the
// program's own hidden copies go.
TEST_F(UnfinishedWorkLogin, NamesAreNotOwnership) {
    struct Case {
        const char* relative;  // to the user folder
        bool programs;
    };
    const Case cases[] = {
        {"record/own/report.20241216.new", false},
        {"record/minutes.cafebabe.new", false},
        {"letter.12345678.new", false},
        {"record/c00001.spx.part", false},
        {"record/c00002.spx.0123abcd.new", false},
        {"record/.telcompanion-c00002.spx.0123abcd.new", true},
        {".telcompanion-Groups.lst.89abcdef.new", true},
    };
    for (const Case& c : cases) {
        const QString path = main_->UserDir + c.relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(writeFileBytes(path, "kept"));
    }
    logInAgain();
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(main_->UserDir + c.relative), !c.programs) << c.relative;
}

// A link inside the recording folder leads no deletion out of it: listed
// through a link, a file outside stays; a listed link goes itself.
TEST_F(UnfinishedWorkLogin, AFinishNeverFollowsALinkOutOfTheUserFolder) {
    const QString outside = folder.file("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    for (const char* name : {"a.spx", "b.spx", "c.spx", "d.spx"})
        ASSERT_TRUE(writeFileBytes(outside + "/" + name, "outside"));
    ASSERT_TRUE(QFile::link(outside, main_->RecordDir + "linkdir"));
    ASSERT_TRUE(QFile::link(outside + "/d.spx", main_->RecordDir + "linkfile"));
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "gone.spx", "mine"));
    leftDelete(main_->UserDir, {"record/linkdir/a.spx", "record/linkdir/b.spx", "record/linkfile",
                                "record/gone.spx"});
    ASSERT_TRUE(writeFileBytes(main_->UserDir + "record/linkdir/c.spx", "through the link"));
    logInAgain();
    for (const char* name : {"a.spx", "b.spx", "c.spx", "d.spx"})
        EXPECT_TRUE(QFileInfo::exists(outside + "/" + name)) << name;
    EXPECT_FALSE(present(main_->RecordDir + "linkfile"));
    EXPECT_FALSE(present(main_->RecordDir + "gone.spx"));
    EXPECT_TRUE(present(main_->RecordDir + "linkdir"));
}

// Another user's record copied into this user's folder is not this user's
// work: nothing it lists goes; it is set aside and told once.
TEST_F(UnfinishedWorkLogin, ARecordCopiedFromAnotherFolderIsLeftAlone) {
    const QString other = ParamL->DataDir + "/bob/";
    ASSERT_TRUE(QDir().mkpath(other + "record"));
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "mine.spx", "mine"));
    const QString entry = leftDelete(other, {"record/mine.spx"});
    const QString copy = main_->UserDir + QFileInfo(entry).fileName();
    ASSERT_TRUE(QFile::copy(entry, copy));
    logInAgain();
    EXPECT_EQ(readFileBytes(main_->RecordDir + "mine.spx"), "mine");
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(setAside(main_->UserDir, "other-folders-work.").size(), 1);
    EXPECT_EQ(messages.texts().filter(QStringLiteral("别的文件夹的未完成工作记录")).size(), 1);
    // The entry written here is finished: a file no row names goes.
    leftDelete(main_->UserDir, {"record/mine.spx"});
    logInAgain();
    EXPECT_FALSE(QFileInfo::exists(main_->RecordDir + "mine.spx"));
}

// A user folder copied whole (cp -a) into a new data folder brings the entry
// of a job killed in the old one: it names files of the old folder, and the
// login tells it once (its job, its files, where it came from), finishing
// nothing of it; the next login says nothing.
TEST_F(UnfinishedWorkLogin, AnEntryOfACopiedUserFolderIsToldOnceAndFinishesNothing) {
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "a.spx", "a"));
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "b.spx", "b"));
    leftDelete(main_->UserDir, {"record/a.spx", "record/b.spx"});
    const QString oldUser = QFileInfo(main_->UserDir).canonicalFilePath();
    const QString newData = folder.file("newdata");
    ASSERT_TRUE(QDir().mkpath(newData));
    QProcess copy;
    copy.start("cp", {"-a", oldUser, newData + "/"});
    ASSERT_TRUE(copy.waitForFinished());
    ASSERT_EQ(copy.exitCode(), 0);
    const QString newUser = newData + "/" + QFileInfo(oldUser).fileName() + "/";
    ParamL->DataDir = newData;
    messages.boxes.clear();
    logInAgain();
    ASSERT_EQ(main_->UserDir, platform::FolderPath(newUser));
    EXPECT_EQ(readFileBytes(newUser + "record/a.spx"), "a");
    EXPECT_EQ(readFileBytes(newUser + "record/b.spx"), "b");
    const QStringList told = messages.texts().filter(QStringLiteral("别的文件夹的未完成工作记录"));
    ASSERT_EQ(told.size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("列出 2 个文件"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(oldUser))) << told[0].toStdString();
    EXPECT_EQ(setAside(newUser, "other-folders-work.").size(), 1);

    messages.boxes.clear();
    logInAgain();
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(newUser + "record/a.spx"));
}

// An entry that is none, even of 2 GiB, is not read whole at each login: it
// is set aside under a name that says so and told once.
TEST_F(UnfinishedWorkLogin, ADamagedEntryIsSetAsideAndToldOnce) {
    const QString damaged = main_->UserDir + ".telcompanion-work.0000abcd";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    messages.boxes.clear();
    logInAgain();
    EXPECT_FALSE(QFileInfo::exists(damaged));
    ASSERT_EQ(setAside(main_->UserDir, "damaged-work.").size(), 1);
    const QStringList told = messages.texts().filter(QStringLiteral("无法读取的未完成工作记录"));
    ASSERT_EQ(told.size(), 1) << messages.texts().join('|').toStdString();
    messages.boxes.clear();
    logInAgain();
    EXPECT_EQ(messages.texts(), QStringList{});
}

// A restore finishes only the temporaries it writes below the recording
// folder: an entry that also names the user's database, a file outside the
// recording folder or one of the user's recordings is refused whole, kept
// and told, and nothing it names moves or goes.
TEST_F(UnfinishedWorkLogin, ARestoreEntryNamingOtherFilesIsRefusedWhole) {
    const QString own = "record/.telcompanion-a.spx.0123abcd.new";
    ASSERT_TRUE(writeFileBytes(main_->RecordDir + "mine.spx", "mine"));
    ASSERT_TRUE(writeFileBytes(main_->UserDir + "notes.txt", "beside"));
    const QString database = QFileInfo(main_->UserDbFile).fileName();
    const QStringList strays = {database, "notes.txt", "record/mine.spx"};
    for (const QString& stray : strays) {
        SCOPED_TRACE(stray.toStdString());
        const QByteArray before = readFileBytes(main_->UserDir + stray);
        ASSERT_TRUE(writeFileBytes(main_->UserDir + own, "written"));
        platform::WorkJournal journal;
        ASSERT_TRUE(journal.Begin(main_->UserDir, "restore", {own, stray},
                                  {{"backup", "/backups/record.bin"}, {"step", "files"}}));
        const QString entry = journal.File();
        ASSERT_TRUE(journal.Leave());
        messages.boxes.clear();
        logInAgain();
        EXPECT_TRUE(QFileInfo::exists(entry)) << "kept";
        const QStringList told = messages.texts().filter(QStringLiteral("不是它所做的文件"));
        ASSERT_EQ(told.size(), 1) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(main_->UserDir + stray)));
        EXPECT_EQ(readFileBytes(main_->UserDir + stray), before);
        EXPECT_FALSE(QFileInfo::exists(main_->RecordDir + "a.spx")) << "not half done";
        ASSERT_TRUE(QFile::remove(entry));
    }
}

// A delete's or a receive's entry finishes only recordings inside the
// recording folder (and a receive its own files): one that lists any other
// file, the user's database first of all, is refused whole, kept and told.
TEST_F(UnfinishedWorkLogin, AnEntryListingAFileOutsideItsKindIsRefusedWholeAndTold) {
    const QString db = QFileInfo(main_->UserDbFile).fileName();
    struct Case {
        const char* kind;
        QString outside;
    };
    const Case cases[] = {{kDeleteWork, db},
                          {kFetchWork, db},
                          {kDeleteWork, QStringLiteral("letter.txt")},
                          {kFetchWork, QStringLiteral("Tmp.db")}};
    ASSERT_TRUE(writeFileBytes(main_->UserDir + "letter.txt", "mine"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.outside.toStdString());
        ASSERT_TRUE(writeFileBytes(main_->RecordDir + "gone.spx", "no row names it"));
        const QString entry = leftDelete(main_->UserDir, {"record/gone.spx", c.outside}, c.kind);
        messages.boxes.clear();
        logInAgain();
        EXPECT_TRUE(QFileInfo::exists(main_->UserDir + c.outside));
        EXPECT_TRUE(QFileInfo::exists(main_->RecordDir + "gone.spx"));
        EXPECT_TRUE(QFileInfo::exists(entry));
        EXPECT_EQ(messages.boxes.size(), 1);
        if (!messages.boxes.isEmpty()) {
            EXPECT_TRUE(messages.boxes[0].text.contains(entry));
            EXPECT_TRUE(messages.boxes[0].text.contains(c.outside));
        }
        ASSERT_TRUE(QFile::remove(entry));
    }
}

}  // namespace
