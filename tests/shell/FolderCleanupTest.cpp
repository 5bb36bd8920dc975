// Emptying the cache folder and deleting folder trees never reach outside the
// folders the program owns.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "ViewWindowFixture.h"

namespace {

// Logs in and puts keep.txt in a temporary folder outside the data folder. outsideIntact checks
// that this file survives each deletion.
class FolderCleanup : public ViewWindow {
protected:
    void SetUp() override {
        ViewWindow::SetUp();
        login();
        touch(outside_.filePath("keep.txt"));
    }

public:
    QString data() const { return ParamL->DataDir; }
    QString outside() const { return outside_.path(); }

protected:
    bool outsideIntact() const { return QFileInfo::exists(outside_.filePath("keep.txt")); }
    // A folder with files, a hidden file and nested folders.
    QString makeTree(const QString& folder) const {
        // A hidden file and a nested folder make the deletion handle both kinds.
        QDir().mkpath(folder + "/a/b");
        touch(folder + "/top.wav");
        touch(folder + "/.hidden");
        touch(folder + "/a/b/deep.wav");
        return folder;
    }

    QTemporaryDir outside_;
};

struct Refusal {
    const char* name;
    std::function<QString(const FolderCleanup&)> path;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class RefusedFolder : public FolderCleanup, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedFolder, IsLeftAsItIs) {
    makeTree(data() + QStringLiteral("张三/record/tmp"));
    // This link inside the data folder points outside, so the link case has a real folder behind
    // it.
    QFile::link(outside(), data() + "link");
    QDir().mkpath(outside() + "/sub");
    const QString path = GetParam().path(*this);
    // Each refused path must leave the tree under the data folder, the data folder itself,
    // keep.txt and the outside sub folder standing.
    EXPECT_FALSE(main_->DeleteFolderTree(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data() + QStringLiteral("张三/record/tmp/a/b/deep.wav")));
    EXPECT_TRUE(QFileInfo(data()).isDir());
    EXPECT_TRUE(outsideIntact());
    EXPECT_TRUE(QFileInfo(outside() + "/sub").isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedFolder,
    ::testing::Values(
        Refusal{"Empty", [](const FolderCleanup&) { return QString(); }},
        Refusal{"Relative",
                [](const FolderCleanup&) { return QStringLiteral("user/张三/record"); }},
        Refusal{"FileSystemRoot", [](const FolderCleanup&) { return QStringLiteral("/"); }},
        Refusal{"TheDataFolderItself", [](const FolderCleanup& t) { return t.data(); }},
        Refusal{"OutsideTheDataFolder", [](const FolderCleanup& t) { return t.outside(); }},
        Refusal{"DotDotOutOfTheDataFolder",
                [](const FolderCleanup& t) {
                    // The path climbs out of the data folder with .. before naming a folder again,
                    // so it only looks as if it lay inside.
                    return t.data() + QStringLiteral("张三/../../") +
                           QFileInfo(t.data()).dir().dirName();
                }},
        Refusal{"ThroughALinkOutOfTheDataFolder",
                [](const FolderCleanup& t) { return t.data() + "link/sub"; }},
        Refusal{"MissingFolder",
                [](const FolderCleanup& t) { return t.data() + QStringLiteral("张三/none"); }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(FolderCleanup, NestedFolderIsRemovedWholly) {
    const QString tmp = makeTree(main_->RecordDir + "tmp");
    EXPECT_TRUE(main_->DeleteFolderTree(tmp));
    EXPECT_FALSE(QFileInfo::exists(tmp));
    // Only the named folder goes, and RecordDir above it stays.
    EXPECT_TRUE(QFileInfo(main_->RecordDir).isDir());
}

TEST_F(FolderCleanup, LinksInsideAreRemovedNotFollowed) {
    const QString tmp = makeTree(main_->RecordDir + "tmp");
    // Links inside the tree are removed as links, and the folder and file they point to keep their
    // contents.
    ASSERT_TRUE(QFile::link(outside(), tmp + "/a/outside"));
    ASSERT_TRUE(QFile::link(outside_.filePath("keep.txt"), tmp + "/keep.lnk"));
    EXPECT_TRUE(main_->DeleteFolderTree(tmp));
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(FolderCleanup, AFolderThatIsALinkLosesOnlyTheLink) {
    const QString link = main_->RecordDir + "tmp";
    ASSERT_TRUE(QFile::link(outside(), link));
    // The link goes, and the folder it pointed to is left whole.
    EXPECT_TRUE(main_->DeleteFolderTree(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(outsideIntact());
}

TEST_F(FolderCleanup, TheChosenBackupFolderMayGo) {
    const QString backup = makeTree(outside() + "/2024-03-05");
    // A folder outside the data folder is refused unless it is passed again as the allowed folder.
    // Its parent is refused even then.
    EXPECT_FALSE(main_->DeleteFolderTree(backup));
    EXPECT_FALSE(main_->DeleteFolderTree(outside(), backup));
    EXPECT_TRUE(main_->DeleteFolderTree(backup, backup));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(FolderCleanup, CurrentFolderInsideMovesToTheParent) {
    const QString tmp = makeTree(main_->RecordDir + "tmp");
    ASSERT_TRUE(QDir::setCurrent(tmp + "/a"));
    EXPECT_TRUE(main_->DeleteFolderTree(tmp));
    EXPECT_FALSE(QFileInfo::exists(tmp));
    // The current folder, once inside the deleted tree, moves to the folder holding it. Canonical
    // paths are compared because links may spell the same folder differently.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(),
              QFileInfo(main_->RecordDir).canonicalFilePath());
}

TEST_F(FolderCleanup, CacheLosesOnlyItsOwnRegularFiles) {
    const QString cache = main_->CacheDir;
    touch(cache + "Groups.lst");
    touch(cache + ".hidden");
    QDir().mkpath(cache + "kept");
    ASSERT_TRUE(QFile::link(outside_.filePath("keep.txt"), cache + "outside.lnk"));
    // Only regular files with names the program writes are removed. Folders, links and other names
    // stay.
    main_->DeleteCacheFiles();
    EXPECT_FALSE(QFileInfo::exists(cache + "Groups.lst"));
    // Not a name the program writes: someone else's.
    EXPECT_TRUE(QFileInfo::exists(cache + ".hidden"));
    EXPECT_TRUE(QFileInfo(cache + "kept").isDir());
    EXPECT_TRUE(QFileInfo(cache + "outside.lnk").isSymLink());
    EXPECT_TRUE(outsideIntact());
}

// A rebuild lets the window take its turns while large files go: the step
// given runs after each file removed, and only then.
TEST_F(FolderCleanup, CacheEmptyingRunsTheStepAfterEachFile) {
    const QString cache = main_->CacheDir;
    for (const char* name : {"Grp1.tmp", "Grp2.tmp", "Groups.lst"}) touch(cache + name);
    QDir().mkpath(cache + "kept");
    QList<int> left;
    main_->DeleteCacheFiles(
        [&] { left.append(int(QDir(cache).entryList(QDir::Files | QDir::Hidden).size())); });
    EXPECT_EQ(left, (QList<int>{2, 1, 0}));
}

TEST_F(FolderCleanup, CacheFolderThatIsALinkIsNotEmptied) {
    QDir(main_->CacheDir).removeRecursively();
    QString cache = main_->CacheDir;
    // CacheDir ends with a separator. Chopping it lets the link take the cache folder's own path.
    cache.chop(1);
    ASSERT_TRUE(QFile::link(outside(), cache));
    main_->DeleteCacheFiles();
    EXPECT_TRUE(outsideIntact());
}

}  // namespace
