/*
 * Each test gets a fresh TfrmMain in SetUp, published through the global frmMain. TearDown
 * destroys the window and deletes any RecordPlayer or AboutBox left behind, then resets those
 * globals so the next test starts empty. The helpers drive the window's controls directly: select
 * builds matching node paths in tvTree and tvShape, fillList writes a header row and data rows
 * into the grid behind sgList, and login sets a user name on ParamL before opening the workspace.
 */
#pragma once
// A main window on a temporary program folder, with message boxes, the clock
// and the desktop's open action standing in; trees and lists are filled by
// hand.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTreeWidget>
#include <memory>

#include "core/ParamL.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitAbout.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/FakeDesktop.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

// Creates or truncates the file and leaves one byte in it, so it exists and is not empty. If the
// open fails, ASSERT_TRUE returns from this function before writing.
inline void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class ViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
    }
    void TearDown() override {
        // The window goes here, while the fakes held as members are still installed.
        main_.reset();
        frmMain = nullptr;
        delete RecordPlayer;
        RecordPlayer = nullptr;
        delete AboutBox;
        AboutBox = nullptr;
    }
    void login() {
        ParamL->SetUserName(QStringLiteral("张三"));
        main_->OpenUserWorkspace();
    }
    // Adds the path of nodes to both trees, reusing nodes that exist, and
    // selects its last node in both.
    void select(const QStringList& path) {
        QTreeWidgetItem* view = nullptr;
        QTreeWidgetItem* shape = nullptr;
        for (const QString& text : path) {
            view = childOf(main_->tvTree, view, text);
            shape = childOf(main_->tvShape, shape, text);
        }
        main_->tvTree->setCurrentItem(view);
        main_->tvShape->setCurrentItem(shape);
    }
    // Looks for a child whose column 0 matches among parent's children, or among the top-level
    // items when parent is null. The first match is reused; otherwise a new item is appended,
    // owned by parent or by the tree. So select({"A","B"}) called twice makes A/B only once.
    static QTreeWidgetItem* childOf(QTreeWidget* tree, QTreeWidgetItem* parent,
                                    const QString& text) {
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* child = parent ? parent->child(i) : tree->topLevelItem(i);
            if (child->text(0) == text) return child;
        }
        return parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree, {text});
    }
    platform::StringGrid& list() const { return *main_->sgList->grid(); }
    void fillList(const QStringList& header, const QList<QStringList>& rows) {
        list().setColCount(int(header.size()));
        // Row 0 holds the header, so two data rows give a row count of 3.
        list().setRowCount(int(rows.size()) + 1);
        list().setRowTexts(0, header);
        for (int i = 0; i < rows.size(); ++i) list().setRowTexts(i + 1, rows[i]);
    }
    void showPlayer() {
        // TearDown deletes this player and clears the global.
        RecordPlayer = new TRecordPlayer();
        RecordPlayer->show();
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    FakeClock clock;
    RecordingDesktopShell desktop;
    std::unique_ptr<TfrmMain> main_;
};
