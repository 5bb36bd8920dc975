#pragma once
// The card view of a logged-in, shown main window over a real user database,
// for driving the tree's commands through their buttons and menu entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

#include "database/CaptionHeaders.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "database/StatusDigit.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/MainWindowFixture.h"

class TreeCommands : public LoggedInWindow {
protected:
    void SetUp() override {
        LoggedInWindow::SetUp();
        // Showing sets the tree's depth limit, which New below a department needs.
        main_->show();
    }

    void addTopDepartment(int id, const QString& name) const { addDepartment(id, 65535, 0, name); }
    void addCategory(int id, const QString& name, int order) const {
        seed(QStringLiteral("INSERT INTO GrpResource VALUES (%1, '%2', 0, %3, 0)")
                 .arg(id)
                 .arg(name)
                 .arg(order));
    }
    void addEntry(int id, int category) const {
        seed(QStringLiteral("INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_Order, "
                            "LR_Status) VALUES (%1, %2, '资讯%1', %1, 0)")
                 .arg(id)
                 .arg(category));
    }
    // Selects the first node of tvTree with this name, as a click would.
    void select(const QString& name) const {
        for (int i = 0; i < shell::NodeCount(main_->tvTree); ++i) {
            if (shell::NodeAt(main_->tvTree, i)->text(0) == name) {
                selectIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no node " << name.toStdString();
    }
    static void click(QToolButton* button) {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
    }
    static void trigger(QAction* item) {
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        item->trigger();
    }
    QStringList db(const QString& sql) const { return sqliteRows(main_->UserDbFile, sql); }
    QStringList listFile(const QString& name) const {
        return cached(name) ? LoadListFile(cache(name)) : QStringList();
    }
    // The items under a caption of a list file, one per data line.
    QStringList fileColumn(const QString& name, const QString& caption) const;
    platform::StringGrid& list() const { return *main_->sgList->grid(); }
    platform::StringGrid& editor() const { return *main_->sgEdit->grid(); }
    // A value typed into the shown list's row, which then carries the
    // modified bit, as the editor leaves it.
    void typeIntoList(int column, int row, const QString& value) const {
        const int status = IndexOfGridLabel(&list(), QStringLiteral("状态"));
        const QString digit = list().cell(status, row).trimmed();
        list().setCell(column, row, value);
        list().setCell(status, row,
                       QString(StatusWithChanged(digit.isEmpty() ? QChar() : digit[0])));
        main_->UpdateSaveState();
    }
};
