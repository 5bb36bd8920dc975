#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/Deleter.h"
#include "platform/FolderWalk.h"
#include "support/FileBytes.h"

namespace {

// A folder to delete in, holding record/a.spx, record/sub/b.spx, and links
// out of it: record/linkdir to a folder outside, record/linkfile to a file
// outside; and a folder outside with the files the links lead to.
class Deleter : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(QDir().mkpath(in("record/sub")));
        ASSERT_TRUE(QDir().mkpath(out("")));
        for (const char* name : {"record/a.spx", "record/sub/b.spx"})
            ASSERT_TRUE(writeFileBytes(in(name), "in"));
        for (const char* name : {"a.spx", "sub.spx", "kept.txt"})
            ASSERT_TRUE(writeFileBytes(out(name), "outside"));
        ASSERT_TRUE(QFile::link(out(""), in("record/linkdir")));
        ASSERT_TRUE(QFile::link(out("kept.txt"), in("record/linkfile")));
    }
    QString in(const QString& name) const { return root_->filePath("user/" + name); }
    QString out(const QString& name) const { return root_->filePath("elsewhere/" + name); }
    QString folder() const { return root_->filePath("user"); }
    void expectOutsideWhole() const {
        for (const char* name : {"a.spx", "sub.spx", "kept.txt"})
            EXPECT_EQ(readFileBytes(out(name)), "outside") << name;
    }
    static bool present(const QString& path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    }

    std::unique_ptr<QTemporaryDir> root_;
};

TEST_F(Deleter, RemovesInsideItsFolderAndNeverThroughALink) {
    struct Case {
        const char* relative;
        bool answer;
        const char* gone;  // what the deletion removed, if anything
        const char* stays;
    };
    const Case cases[] = {
        {"record/a.spx", true, "record/a.spx", "record/sub/b.spx"},
        {"record/sub", true, "record/sub", "record/a.spx"},
        {"record/linkdir", true, "record/linkdir", "record/a.spx"},
        {"record/linkfile", true, "record/linkfile", "record/a.spx"},
        // A link on the way leads out: refused, nothing goes.
        {"record/linkdir/a.spx", false, nullptr, "record/linkdir"},
        {"record/../../elsewhere/a.spx", false, nullptr, "record/a.spx"},
        {"/record/a.spx", false, nullptr, "record/a.spx"},
        {"record//a.spx", false, nullptr, "record/a.spx"},
        {"record/./a.spx", false, nullptr, "record/a.spx"},
        {"", false, nullptr, "record/a.spx"},
        {"record/missing.spx", true, nullptr, "record/a.spx"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(platform::RemoveInside(folder(), QString::fromUtf8(c.relative)), c.answer)
            << c.relative;
        if (c.gone) {
            EXPECT_FALSE(present(in(c.gone))) << c.relative;
        }
        EXPECT_TRUE(present(in(c.stays))) << c.relative;
        expectOutsideWhole();
    }
}

TEST_F(Deleter, AWholeTreeTakesItsLinksButNotWhatTheyLeadTo) {
    EXPECT_TRUE(platform::RemoveTree(in("record")));
    EXPECT_FALSE(present(in("record")));
    expectOutsideWhole();
    // A tree that is itself a link: the link goes, its target stays.
    ASSERT_TRUE(QFile::link(out(""), in("aside")));
    EXPECT_TRUE(platform::RemoveTree(in("aside")));
    EXPECT_FALSE(present(in("aside")));
    expectOutsideWhole();
}

TEST_F(Deleter, APathIsJudgedByItsPlaceInTheFolder) {
    struct Case {
        const char* path;
        bool answer;
        const char* gone;  // what the deletion removed, if anything
    };
    // No ".." is resolved as text: after a link the system would name
    // another place ("record/linkdir/.." is the folder outside's parent).
    const Case cases[] = {
        {"record/a.spx", true, "record/a.spx"},      {"record//a.spx", true, "record/a.spx"},
        {"record/linkdir/a.spx", false, nullptr},    {"../elsewhere/a.spx", false, nullptr},
        {"record/linkdir/../a.spx", false, nullptr}, {"record/sub/../a.spx", false, nullptr}};
    for (const Case& c : cases) {
        SetUp();
        const QString absolute = folder() + "/" + QString::fromUtf8(c.path);
        EXPECT_EQ(platform::RemovePathInside(folder(), absolute), c.answer) << c.path;
        if (c.gone) {
            EXPECT_FALSE(present(in(c.gone))) << c.path;
        }
        EXPECT_TRUE(present(in("record/sub/b.spx"))) << c.path;
        if (!c.answer) {
            EXPECT_TRUE(present(in("record/a.spx"))) << c.path;
        }
        expectOutsideWhole();
    }
    EXPECT_FALSE(platform::RemovePathInside(folder(), out("a.spx")));
    EXPECT_FALSE(platform::RemovePathInside(folder(), folder()));
    expectOutsideWhole();
}

// A folder swapped for a link while it is being removed: what the removal
// opened is what it lists and empties; the link and what it leads to stay.
TEST_F(Deleter, AFolderSwappedForALinkIsListedThroughWhatWasOpened) {
    struct SwappingWalk : platform::FolderWalk {
        std::function<void()> swap;
        QString at;
        QFileInfoList entries(const QString& folder, const std::atomic<bool>* stop) override {
            if (folder == at && swap) std::exchange(swap, nullptr)();
            return platform::directoryWalk().entries(folder, stop);
        }
    } walk;
    walk.at = in("record/sub");
    walk.swap = [this] {
        ASSERT_TRUE(QDir().rename(in("record/sub"), in("moved")));
        ASSERT_TRUE(QFile::link(out(""), in("record/sub")));
    };
    platform::setFolderWalk(&walk);
    EXPECT_FALSE(platform::RemoveTree(in("record")));
    platform::setFolderWalk(nullptr);
    EXPECT_FALSE(present(in("moved/b.spx")));
    EXPECT_TRUE(QFileInfo(in("record/sub")).isSymLink());
    expectOutsideWhole();
}

TEST_F(Deleter, FoldersMadeUnwritableGoToo) {
    ASSERT_TRUE(writeFileBytes(in(".mark"), "mark"));
    ASSERT_TRUE(QFile::setPermissions(in("record/sub"), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_TRUE(platform::RemoveTree(in("record")));
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{".mark"});
    expectOutsideWhole();
}

TEST_F(Deleter, AStopLeavesTheRestAndSaysSo) {
    std::atomic<bool> stop{true};
    EXPECT_FALSE(platform::RemoveTree(in("record"), &stop));
    EXPECT_TRUE(present(in("record")));
    stop = false;
    EXPECT_TRUE(platform::RemoveTree(in("record"), &stop));
    EXPECT_FALSE(present(in("record")));
}

}  // namespace
