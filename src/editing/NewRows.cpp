// The Add command: one new, unsaved row in the member list shown, filled
// with its kind's defaults and opened in the editor. Nothing is stored until
// the list is saved.
#include <QTreeWidget>
#include <utility>
#include <vector>

#include "database/GridRows.h"
#include "editing/MemberKinds.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"

namespace {

const QString kNewName = QStringLiteral("未命名");

// Field column and default value of a new row; -1 columns are not located.
using Defaults = std::vector<std::pair<int, QString>>;

Defaults defaultsOf(MemberKind kind, const MemberFields& f, const QString& parentId) {
    Defaults defaults{{f.name, kNewName},
                      {f.parentId, parentId},
                      {f.order, QStringLiteral("0")},
                      {f.stat, QStringLiteral("E")}};
    if (kind == MemberKind::Cards) defaults.insert(defaults.begin(), {f.icon, QStringLiteral("0")});
    return defaults;
}

// The first data row whose status is empty, or a row added at the end.
int targetRow(platform::StringGrid& list, int statusColumn) {
    for (int r = 1; r < list.rowCount(); ++r)
        if (TrimmedField(list.cell(statusColumn, r)).isEmpty()) return r;
    list.setRowCount(list.rowCount() + 1);
    return list.rowCount() - 1;
}

}  // namespace

void TfrmMain::mmiEditAddRecordClick() {
    if (!ConfirmSaveChanges()) return;
    AddRecordRow();
    UpdateCommandStates(sgList->grid()->rowCount() - 1);
    UpdateSaveState();
}

void TfrmMain::AddRecordRow() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node || !node->parent()) return;
    const QString id = node->text(0);
    switch (MemberKindOfRoot(RootTextOf(node))) {
        case MemberKind::Cards:
            AddCardRow(id);
            break;
        case MemberKind::Staff:
            AddStaffRow(id);
            break;
        case MemberKind::Resources:
            AddResourceRow(id);
            break;
        case MemberKind::None:
            return;
    }
    sgEdit->setEnabled(true);
    sgEdit->setEditable(true);
    if (sgEdit->focusPolicy() != Qt::NoFocus) sgEdit->setFocus();
}

void TfrmMain::AddCardRow(const QString& groupId) {
    addMemberRow(MemberKind::Cards, groupId);
}

void TfrmMain::AddStaffRow(const QString& departmentId) {
    addMemberRow(MemberKind::Staff, departmentId);
}

void TfrmMain::AddResourceRow(const QString& categoryId) {
    addMemberRow(MemberKind::Resources, categoryId);
}

void TfrmMain::addMemberRow(MemberKind kind, const QString& parentId) {
    const MemberFields fields = MemberFieldsOf(kind);
    const Defaults defaults = defaultsOf(kind, fields, parentId);
    for (const auto& field : defaults)
        if (field.first < 0) return;
    platform::StringGrid* list = sgList->grid();
    const int row = targetRow(*list, fields.stat);
    list->setRow(row);
    list->clearRow(row);
    for (const auto& [column, value] : defaults) list->setCell(column, row, value);
    ShowListRow(row);
    // A local-information entry opens on its second row, past the title.
    sgEdit->grid()->setRow(kind == MemberKind::Resources ? 1 : 0);
}
