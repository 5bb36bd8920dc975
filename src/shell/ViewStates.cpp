// The main window's command states, Save state, record count, card icon and
// the ask-to-save gate that every command which would lose list edits passes.
#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/GridRows.h"
#include "database/StatusDigit.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/CommandStates.h"
#include "shell/UnitMain.h"

namespace {

const QTreeWidgetItem* rootOf(const QTreeWidgetItem* node) {
    while (node->parent()) node = node->parent();
    return node;
}

int levelOf(const QTreeWidgetItem* node) {
    int level = 0;
    for (; node->parent(); node = node->parent()) ++level;
    return level;
}

template <class Control>
void applyState(const std::optional<bool>& state, Control* control) {
    if (state) control->setEnabled(*state);
}

}  // namespace

void TfrmMain::UpdateCommandStates(int row) {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node) return;
    shell::CommandFacts facts;
    facts.nodeText = node->text(0);
    facts.level = levelOf(node);
    if (const QTreeWidgetItem* parent = node->parent()) {
        const int index = parent->indexOfChild(const_cast<QTreeWidgetItem*>(node));
        facts.parentText = parent->text(0);
        facts.firstSibling = index == 0;
        facts.hasNextSibling = index < parent->childCount() - 1;
    }
    const platform::StringGrid& list = *sgList->grid();
    facts.rowText = TrimmedField(list.cell(0, row));
    facts.recordingCell = list.cell(6, row);
    facts.row = row;
    facts.rowCount = list.rowCount();
    facts.clipboardRows = RecordClipboard.size();
    facts.depthLimit = TreeDepthLimit;
    applyCommandStates(shell::CommandStatesFor(facts));
}

void TfrmMain::applyCommandStates(const shell::CommandStates& s) {
    applyState(s.tlbTreeNewSub, tlbTreeNewSub);
    applyState(s.pmiTreeNewSub, pmiTreeNewSub);
    applyState(s.tlbTreeRemoveSub, tlbTreeRemoveSub);
    applyState(s.pmiTreeRemoveSub, pmiTreeRemoveSub);
    applyState(s.tlbTreeModifySub, tlbTreeModifySub);
    applyState(s.pmiTreeEdit, pmiTreeEdit);
    applyState(s.tlbTreeUpSub, tlbTreeUpSub);
    applyState(s.tlbTreeDownSub, tlbTreeDownSub);
    applyState(s.tlbEditCleanRecord, tlbEditCleanRecord);
    applyState(s.tlbEditDeleteRecord, tlbEditDeleteRecord);
    applyState(s.pmiListDeleteRecord, pmiListDeleteRecord);
    applyState(s.pmiListCopyRecord, pmiListCopyRecord);
    applyState(s.pmiListPasteRecord, pmiListPasteRecord);
    applyState(s.pmiListPlayRecord, pmiListPlayRecord);
    applyState(s.pmiListAddRecord, pmiListAddRecord);
    applyState(s.tlbEditAddRecord, tlbEditAddRecord);
    applyState(s.tlbEditUpRecord, tlbEditUpRecord);
    applyState(s.tlbEditDownRecord, tlbEditDownRecord);
    applyState(s.tlbEditSave, tlbEditSave);
    applyState(s.tlbPlayRecordbtn, tlbPlayRecordbtn);
    applyState(s.tlbEditSaveAsBtn, tlbEditSaveAsBtn);
    applyState(s.pmExcel, pmExcel);
}

// The status column is found by the card-group status caption in every list.
int TfrmMain::listStatusColumn() const {
    if (!ParamL) return -1;
    return IndexOfGridLabel(sgList->grid(), ParamL->CardGroupLabel.Stat);
}

void TfrmMain::UpdateSaveState() {
    const std::optional<bool> pending = shell::SaveStateFor(*sgList->grid(), listStatusColumn());
    if (!pending) return;
    tlbEditSave->setEnabled(*pending);
    pmiListSave->setEnabled(*pending);
}

void TfrmMain::ShowRecordCount() {
    const std::optional<int> count = shell::RecordCountFor(*sgList->grid(), listStatusColumn());
    if (!count) return;
    StatusPanel(2)->setText(tvTree->currentItem()
                                ? QStringLiteral("当前分组中的记录数：") + QString::number(*count)
                                : QString());
}

bool TfrmMain::ConfirmSaveChanges() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return true;
    if (!tlbEditSave->isEnabled()) return true;
    platform::messages().beep();
    // Search hits are cards or staff, whichever node stays selected.
    const QString question = FoundMembersRoot.isEmpty()
                                 ? shell::SaveQuestionFor(rootOf(node)->text(0), levelOf(node))
                                 : shell::SaveQuestionFor(FoundMembersRoot, 1);
    const int answer = platform::MessageBox(question, QStringLiteral(" 警告 ！ ！ ！ "),
                                            platform::MB_YESNO | platform::MB_ICONINFORMATION);
    if (answer == platform::IDYES) {
        const bool saved = SaveCurrentList();
        DeleteCacheFiles();
        // A command that stops after this still finds the lists of the view,
        // and the editor shows the row as stored.
        WriteViewLists();
        ShowListRow(sgList->grid()->row());
        tlbEditSave->setEnabled(!saved);
        pmiListSave->setEnabled(!saved);
        return saved;
    }
    // A box left by Escape or its close answers nothing: the edit stays
    // pending and the command waits.
    if (answer != platform::IDNO) return false;
    // No drops the edits; the command that asked is not carried out, and
    // passes when repeated since nothing is pending then.
    tlbEditSave->setEnabled(false);
    pmiListSave->setEnabled(false);
    // Even while the player shows: the dropped text must leave the list. The
    // record that was current stays so.
    const int row = sgList->grid()->row();
    const QStringList record = recordKeyOf(row);
    ReadSelectedList();
    const int found = rowOfRecord(record, std::min(row, sgList->grid()->rowCount() - 1));
    if (found != sgList->grid()->row()) ShowListRow(found);
    return false;
}

// Editor rows stand for list columns: the editor's current row names the
// list column the icon goes into.
void TfrmMain::SetCardIcon(int icon) {
    const int statusColumn = listStatusColumn();
    platform::StringGrid* list = sgList->grid();
    platform::StringGrid* editor = sgEdit->grid();
    const int row = list->row();
    const int editorRow = editor->row();
    if (statusColumn < 0 || row < 1 || editorRow < 0) return;
    const QString status = list->cell(statusColumn, row);
    const QString text = QString::number(icon);
    editor->setCell(1, editorRow, text);
    list->setCell(editorRow, row, text);
    const QString changed(StatusWithChanged(status.isEmpty() ? QChar(0) : status[0]));
    editor->setCell(1, statusColumn, changed);
    list->setCell(statusColumn, row, changed);
    UpdateSaveState();
}

bool TfrmMain::sgEditKeyPress(QChar& key) {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!ParamL || !node || !node->parent()) return false;
    if (rootOf(node)->text(0) != QStringLiteral("名片管理")) return false;
    const BUSINESSCARD& captions = ParamL->BusinessCardLabel;
    const int iconRow = IndexOfLabel(ListCaptions(captions), captions.IconId);
    if (iconRow < 0 || sgEdit->grid()->row() != iconRow) return false;
    key = shell::IconKeyFor(key);
    SetCardIcon(key.digitValue());
    return true;
}
