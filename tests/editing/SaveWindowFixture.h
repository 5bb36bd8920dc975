#pragma once
// A main window logged in on a temporary program folder, the message service
// scripted, the user's database seeded and read back with SQLite directly.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>
#include <memory>

#include "core/ParamL.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

class SaveWindow : public ::testing::Test {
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
    QStringList rows(const QString& sql) const { return sqliteRows(main_->UserDbFile, sql); }
    void addGroup(int id, int level, const QString& name, int order = 0) const {
        seed(QStringLiteral("INSERT INTO GrpCard VALUES (%1, %2, '%3', %4, 0)")
                 .arg(id)
                 .arg(level)
                 .arg(name)
                 .arg(order));
    }
    void addCategory(int id, const QString& name, int order = 0) const {
        seed(QStringLiteral("INSERT INTO GrpResource VALUES (%1, '%2', 0, %3, 0)")
                 .arg(id)
                 .arg(name)
                 .arg(order));
    }
    void addDepartment(int id, int parent, int level, const QString& name, int order = 0) const {
        seed(QStringLiteral("INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, "
                            "Dep_Order, Dep_Status) VALUES (%1, %2, %3, '%4', %5, 0)")
                 .arg(id)
                 .arg(parent)
                 .arg(level)
                 .arg(name)
                 .arg(order));
    }
    // Every update of the table fails.
    void refuseUpdates(const QString& table) const {
        seed(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                 .arg(table));
    }

    // Selects the node of tvTree at that absolute index, as a click does.
    void selectIndex(int index) const {
        main_->tvTree->setCurrentItem(shell::NodeAt(main_->tvTree, index));
    }
    // One line per node of both trees in pre-order: depth dashes, the name in
    // tvTree and the id in tvShape.
    QStringList trees() const {
        QStringList out;
        for (int i = 0; i < shell::NodeCount(main_->tvTree); ++i) {
            const QTreeWidgetItem* view = shell::NodeAt(main_->tvTree, i);
            const QTreeWidgetItem* shape = shell::NodeAt(main_->tvShape, i);
            out << QString(shell::DepthOf(view), QLatin1Char('-')) + view->text(0) + '/' +
                       (shape ? shape->text(0) : QStringLiteral("<none>"));
        }
        return out;
    }
    platform::StringGrid& list() const { return *main_->sgList->grid(); }
    // Edits a cell of the list as the editor does: the row gets the modified
    // bit and Save follows it.
    void edit(int col, int row, const QString& text, int statusCol) const {
        list().setCell(col, row, text);
        list().setCell(statusCol, row, QStringLiteral("2"));
        main_->UpdateSaveState();
    }
    QString cache(const QString& name) const { return main_->CacheDir + name; }
    QStringList cacheLines(const QString& name) const { return LoadListFile(cache(name)); }
    QStringList cacheFiles() const {
        return QDir(main_->CacheDir).entryList(QDir::Files, QDir::Name);
    }
    bool saveEnabled() const {
        EXPECT_EQ(main_->tlbEditSave->isEnabled(), main_->pmiListSave->isEnabled());
        return main_->tlbEditSave->isEnabled();
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmMain> main_;
};
