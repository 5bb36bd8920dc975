// The list's current row: every way the list's current row or its rows
// change passes here, so that the editor always shows the row an edit or a
// save acts on, and a pending edit is asked about while its row is current.
#include <QAction>
#include <QLabel>
#include <QToolButton>

#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/CommandStates.h"
#include "shell/HeldClick.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

bool TfrmMain::MoveListRow(const std::function<int(int current)>& pick) {
    const platform::StringGrid& list = *sgList->grid();
    const int from = list.row();
    // At an end of the list there is nowhere to go: nothing is asked.
    if (pick(from) == from) {
        ShowListRow(from);
        return true;
    }
    const QStringList record = recordKeyOf(from);
    // No drops the edit and the move with it, as every command after No.
    if (!ConfirmSaveChanges()) return false;
    ShowListRow(pick(rowOfRecord(record, from)));
    return true;
}

void TfrmMain::ShowListRow(int row) {
    platform::StringGrid& list = *sgList->grid();
    if (row < 1 || row >= list.rowCount()) row = list.row();
    if (row >= 1 && row != list.row()) list.setRow(row);
    ShowRecordCount();
    lblCount->setText(shell::RowCounterText(list, listStatusColumn()));
    ClearEditor();
    if (row >= 1) ShowRowInEditor(row);
    // The command states turn Save off; what is pending stays so.
    const bool pending = tlbEditSave->isEnabled();
    UpdateCommandStates(row);
    tlbEditSave->setEnabled(pending);
}

// A click or key on another row: asked before the view moves, so that Yes
// stores the row that was edited and not the one the user moves to.
bool TfrmMain::askBeforeRowChange(int row) {
    if (row == sgList->grid()->row() || !tlbEditSave->isEnabled()) return true;
    const QStringList target = recordKeyOf(row);
    const bool saved = ConfirmSaveChanges();
    if (!saved && tlbEditSave->isEnabled()) return false;
    // A double-click that would open another row: after No the edited row
    // stays current, and nothing opens.
    if (!saved && listDrillsDown() && heldListClick && heldListClick->lettingGoForSecondClick())
        return false;
    const int found = rowOfRecord(target, row);
    ShowListRow(found);
    // After a save the click goes on as made, so that the second half of a
    // double-click finds its first and the double-click opens the row. After
    // No the command stops: the row is current, and nothing else happens.
    return saved && found == row;
}

// Where a double-click opens a row, the first click on another row with an
// edit pending waits for a possible second one before it asks: see HeldClick.
bool TfrmMain::holdsListClickAt(const QPoint& at) const {
    if (!tlbEditSave->isEnabled() || !(listDrillsDown() || listOpensPlayer())) return false;
    const QModelIndex index = sgList->indexAt(at);
    return index.isValid() && sgList->gridModel()->gridRow(index.row()) != sgList->grid()->row();
}

void TfrmMain::sgListSelectCell(int, int row) {
    if (row != LastSelectedRow) ShowListRow(row);
}

// A record list's rows are told apart by their id; a member list's by their
// texts, the status digit aside.
QStringList TfrmMain::recordKeyOf(int row) const {
    const platform::StringGrid& list = *sgList->grid();
    if (row < 1 || row >= list.rowCount()) return {};
    if (ViewName == shell::kRecordView) return {list.cell(0, row)};
    QStringList texts = list.rowTexts(row);
    const int status = listStatusColumn();
    if (status >= 0 && status < texts.size()) texts.removeAt(status);
    return texts;
}

int TfrmMain::rowOfRecord(const QStringList& key, int near) const {
    if (key.isEmpty() || recordKeyOf(near) == key) return near;
    for (int row = 1; row < sgList->grid()->rowCount(); ++row)
        if (recordKeyOf(row) == key) return row;
    return near;
}
