#pragma once
// A main window logged in as a new user on a temporary program folder, with
// the message service scripted and direct SQLite access to the user's
// database for seeding it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>
#include <QTreeWidget>
#include <memory>

#include "core/ParamL.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

class LoggedInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
        ParamL->SetUserName(QStringLiteral("张三"));
        main_->OpenUserWorkspace();
        ASSERT_TRUE(QFileInfo::exists(main_->UserDbFile));
    }
    void TearDown() override {
        main_.reset();
        frmMain = nullptr;
        delete RecordPlayer;
        RecordPlayer = nullptr;
    }

    void seed(const QString& sql) const { sqliteExec(main_->UserDbFile, sql); }
    QString cache(const QString& name) const { return main_->CacheDir + name; }
    bool cached(const QString& name) const { return QFileInfo::exists(cache(name)); }
    // The files of the cache folder, sorted.
    QStringList cacheFiles() const;

    // One line per node of both trees in pre-order: depth dashes, then the
    // name in tvTree and the id in tvShape at the same absolute index.
    QStringList trees() const;
    QString selectedName() const {
        auto* node = main_->tvTree->currentItem();
        return node ? node->text(0) : QString();
    }
    int selectedIndex() const {
        return shell::AbsoluteIndex(main_->tvTree, main_->tvTree->currentItem());
    }
    int shapeIndex() const {
        return shell::AbsoluteIndex(main_->tvShape, main_->tvShape->currentItem());
    }
    void selectIndex(int index) const {
        main_->tvTree->setCurrentItem(shell::NodeAt(main_->tvTree, index));
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmMain> main_;
};
