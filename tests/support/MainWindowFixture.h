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
    void SetUp() override { logIn(QString()); }
    // Logs in anew, as the same user, with the data folder at dataDir (empty:
    // the settings' own).
    void logIn(const QString& dataDir) {
        main_.reset();
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
        if (!dataDir.isEmpty()) ParamL->DataDir = dataDir;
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
    void addGroup(int id, const QString& level, const QString& name) const {
        seed(QStringLiteral("INSERT INTO GrpCard VALUES (%1, %2, '%3', %1, 0)")
                 .arg(id)
                 .arg(level, name));
    }
    void addCard(int id, int group) const {
        seed(
            QStringLiteral("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order, BC_Status) "
                           "VALUES (%1, %2, '卡%1', %1, 0)")
                .arg(id)
                .arg(group));
    }
    void addDepartment(int id, int parent, int level, const QString& name) const {
        seed(QStringLiteral("INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, "
                            "Dep_Order, Dep_Status) VALUES (%1, %2, %3, '%4', %1, 0)")
                 .arg(id)
                 .arg(parent)
                 .arg(level)
                 .arg(name));
    }
    void addCall(int id, int direction) const {
        seed(QStringLiteral("INSERT INTO CallRecord VALUES (%1, %2, 0, '王%1', '1380000%1', "
                            "'2024-01-01 10:00:00', 30, 0, 0)")
                 .arg(id)
                 .arg(direction));
    }
    void addRecording(int id, int call, const QString& file = QString()) const {
        seed(QStringLiteral("INSERT INTO VoiceRecord VALUES (%1, %2, '%3', "
                            "'2024-01-01 10:00:00', 30, 0, '备注%1')")
                 .arg(id)
                 .arg(call)
                 .arg(file.isEmpty() ? QStringLiteral("/mnt/mmc/record/%1.spx").arg(id) : file));
    }
    void addStaff(int id, int department) const {
        seed(QStringLiteral("INSERT INTO Staff (SC_Id, Dep_Id, SC_Name, SC_Order, SC_Stat) "
                            "VALUES (%1, %2, '员工%1', %1, 0)")
                 .arg(id)
                 .arg(department));
    }
    void addLeaveWord(int id, const QString& title) const {
        seed(QStringLiteral("INSERT INTO LeaveWord VALUES (%1, '/data/local/record/%1.spx', "
                            "'%2', '2024-01-02 09:00:00', 12, 0)")
                 .arg(id)
                 .arg(title));
    }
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
