#pragma once
// The logged-in main window with what the save tests add: reading the user's
// database back, categories, refusing triggers and editing list cells.
#include <QToolButton>

#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/MainWindowFixture.h"

class SaveWindow : public LoggedInWindow {
protected:
    QStringList rows(const QString& sql) const { return sqliteRows(main_->UserDbFile, sql); }
    void addCategory(int id, const QString& name, int order) const {
        seed(QStringLiteral("INSERT INTO GrpResource VALUES (%1, '%2', 0, %3, 0)")
                 .arg(id)
                 .arg(name)
                 .arg(order));
    }
    // Every update of the table fails.
    void refuseUpdates(const QString& table) const {
        seed(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                 .arg(table));
    }
    platform::StringGrid& list() const { return *main_->sgList->grid(); }
    // Edits a cell of the list as the editor does: the row gets the modified
    // bit and Save follows it.
    void edit(int col, int row, const QString& text, int statusCol) const {
        list().setCell(col, row, text);
        list().setCell(statusCol, row, QStringLiteral("2"));
        main_->UpdateSaveState();
    }
    QStringList cacheLines(const QString& name) const { return LoadListFile(cache(name)); }
    bool saveEnabled() const {
        EXPECT_EQ(main_->tlbEditSave->isEnabled(), main_->pmiListSave->isEnabled());
        return main_->tlbEditSave->isEnabled();
    }
};
