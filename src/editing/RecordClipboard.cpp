// The record clipboard (copied rows pasted once, as new rows, into a list of
// the same kind) and the moves of the selected rows. Both change
// only the list grid; the next save stores them.
#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <utility>
#include <vector>

#include "database/CommaText.h"
#include "database/GridRows.h"
#include "database/StatusDigit.h"
#include "editing/MemberKinds.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"

namespace {

// Copied rows of any root other than the cards' and the entries' are staff.
int clipboardKindOfRoot(const QString& rootText) {
    const MemberKind kind = MemberKindOfRoot(rootText);
    return int(kind == MemberKind::None ? MemberKind::Staff : kind);
}

void markChanged(platform::StringGrid& list, int statusColumn, int first, int last) {
    for (int r = first; r <= last; ++r) {
        const QString status = list.cell(statusColumn, r);
        const QChar digit = status.isEmpty() ? QChar(0) : status[0];
        if (!StatusIsChanged(digit))
            list.setCell(statusColumn, r, QString(StatusWithChanged(digit)));
    }
}

}  // namespace

void TfrmMain::mmiEditCopyRecordClick() {
    RecordClipboard.clear();
    if (listStatusColumn() < 0) return;
    const platform::StringGrid* list = sgList->grid();
    for (const int r : list->selection().rows()) RecordClipboard.append(JoinGridRow(*list, r));
    // The root decides at every depth: cards of a nested group are cards.
    RecordClipboardKind = clipboardKindOfRoot(RootTextOf(tvTree->currentItem()));
    pmiListPasteRecord->setEnabled(true);
}

void TfrmMain::mmiEditPasteRecordClick() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (RecordClipboard.isEmpty() || !node) return;
    const MemberKind kind = MemberKindOfRoot(RootTextOf(node));
    if (int(kind) != RecordClipboardKind) {
        platform::messages().beep();
        platform::MessageBox(QStringLiteral("粘贴板记录格式不符!"), QApplication::applicationName(),
                             platform::MB_OK);
        return;
    }
    platform::StringGrid* list = sgList->grid();
    const QStringList captions = MemberFieldsOf(kind).captions;
    const int parentColumn = IndexOfGridLabel(list, captions.value(MemberFieldsOf(kind).parentId));
    const int statusColumn = listStatusColumn();
    if (parentColumn < 0 || statusColumn < 0) return;
    const bool emptyList =
        list->rowCount() == 2 && TrimmedField(list->cell(statusColumn, 1)).isEmpty();
    const int first = emptyList ? 1 : list->rowCount();
    list->setRowCount(first + int(RecordClipboard.size()));
    const QString containerId =
        tvShape->currentItem() ? tvShape->currentItem()->text(0) : QString();
    for (int i = 0; i < RecordClipboard.size(); ++i) {
        const int row = first + i;
        // Missing fields stay empty, extra ones are dropped.
        list->setRowTexts(row, SplitCommaText(RecordClipboard[i]));
        list->setCell(statusColumn, row, QStringLiteral("E"));
        list->setCell(parentColumn, row, containerId);
        list->setCell(parentColumn + 1, row, QString());
    }
    // The first pasted row becomes current like any row: an edit pending
    // elsewhere is asked about first, and No drops the pasted rows with it.
    const QStringList pasted = recordKeyOf(first);
    MoveListRow([&](int) { return rowOfRecord(pasted, first); });
    // A copy is pasted once.
    RecordClipboard.clear();
    pmiListPasteRecord->setEnabled(false);
    UpdateSaveState();
}

void TfrmMain::mmiEditUpRecordClick() {
    moveSelectedBlock(true);
}

void TfrmMain::mmiEditDownRecordClick() {
    moveSelectedBlock(false);
}

void TfrmMain::moveSelectedBlock(bool up) {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node || !node->parent()) return;
    const MemberKind kind = MemberKindOfRoot(RootTextOf(node));
    platform::StringGrid* list = sgList->grid();
    const int orderColumn = MemberFieldsOf(kind).order;
    const int statusColumn = listStatusColumn();
    if (orderColumn < 0 || orderColumn >= list->colCount() || statusColumn < 0) return;
    if (list->rowCount() <= 2) return;
    const platform::GridSelection selected = list->selection();
    if (selected.isEmpty()) return;
    if (up ? selected.top < 2 : selected.bottom + 1 >= list->rowCount()) return;
    // Each run of selected rows swaps places with the row next to it; the
    // runs are apart, so no run moves a row of another.
    const int shift = up ? -1 : 1;
    std::vector<std::pair<int, int>> moved;
    for (const platform::GridSelection::Run& run : selected.runs) {
        if (up) {
            list->moveRow(run.first - 1, run.last);
            moved.emplace_back(run.first - 1, run.last);
        } else {
            list->moveRow(run.last + 1, run.first);
            moved.emplace_back(run.first, run.last + 1);
        }
    }
    // Every row's order is its position; the rows that moved count as changed.
    // Local information stores only changed rows, so there any row whose order
    // was another number counts as changed too: the order shown is the one kept.
    for (int r = 1; r < list->rowCount(); ++r) {
        const QString order = QString::number(r);
        if (kind == MemberKind::Resources && TrimmedField(list->cell(orderColumn, r)) != order)
            markChanged(*list, statusColumn, r, r);
        list->setCell(orderColumn, r, order);
    }
    for (const auto& [first, last] : moved) markChanged(*list, statusColumn, first, last);
    const int top = selected.top + shift, bottom = selected.bottom + shift;
    list->setSelection(selected.shifted(shift), bottom);
    const int firstShown = sgList->topRow();
    if (up && top < firstShown) sgList->setTopRow(top);
    if (!up && bottom > firstShown + sgList->visibleRowCount() - 1)
        sgList->setTopRow(bottom - sgList->visibleRowCount() + 1);
    // The current row now holds another record: the editor follows it. The
    // move commands go by the block's end that moved.
    ShowListRow(list->row());
    UpdateCommandStates(up ? top : bottom);
    UpdateSaveState();
}
