// The main window's side of the recording player: which list row is the
// current recording, and which rows come before and after it.
#include <QAction>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/RecordingPaths.h"
#include "database/Dbmanage.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"

namespace {

const QString kCallRecordings = QStringLiteral("通话录音管理");
const QString kLocalRecordings = QStringLiteral("本地录音管理");
const QString kCallRecords = QStringLiteral("通话记录");
// Column of a call record that tells whether the call has recordings.
constexpr int kHasRecordingCol = 6;

QString nodeText(const QTreeWidgetItem* node) {
    return node->text(0).trimmed();
}

// The kind of list a node shows: its own text, or its parent's for a category.
QString kindOf(const QTreeWidgetItem* node) {
    return node->parent() ? nodeText(node->parent()) : nodeText(node);
}

QString rootText(const QTreeWidgetItem* node) {
    while (node->parent()) node = node->parent();
    return nodeText(node);
}

bool hasRecording(const platform::StringGrid& list, int row) {
    return list.cell(kHasRecordingCol, row).trimmed() == QStringLiteral("有");
}

bool isEmptyCell(const platform::StringGrid& list, int col, int row) {
    return list.cell(col, row).trimmed().isEmpty();
}

// A recording row of a list: its file and duration are cells of the row.
int takeListRow(CurrentRecording& recording, const platform::StringGrid& list, int row, int fileCol,
                int durationCol, const QString& note) {
    if (isEmptyCell(list, 0, row)) return -1;
    recording.path = list.cell(fileCol, row);
    recording.duration = list.cell(durationCol, row);
    recording.segments = QStringList{recording.path};
    recording.notes = QStringList{note};
    return 0;
}

// A call record's recordings are stored as the list "a, b, "; each file is
// a segment of the row, with its own note.
void takeCallRecordings(CurrentRecording& recording) {
    recording.path = DBApp ? DBApp->GetRecordingsOfCall(recording.id) : QString();
    recording.segments = SplitRecordingList(recording.path);
    recording.notes.clear();
    for (const QString& file : recording.segments)
        recording.notes.append(DBApp->GetVoiceNote(file));
}

// The row before the selected one with a recording; `top` when there is none.
int previousRecordingRow(const platform::StringGrid& list, const QString& root, int top) {
    if (list.rowCount() <= 2 || top <= 1) return top;
    if (root == kCallRecordings || root == kLocalRecordings) return top - 1;
    if (root != kCallRecords) return top;
    for (int r = top - 1; r >= 1; --r)
        if (hasRecording(list, r)) return r;
    return top;
}

// The row after the selected block with a recording, round the list once
// from the row below; the selected row itself is never tested.
int nextRecordingRow(const platform::StringGrid& list, const QString& root,
                     const platform::GridSelection& selected) {
    const int last = list.rowCount() - 1;
    const int top = selected.top;
    if (selected.isEmpty() || last < 1) return top;
    if (root == kCallRecordings || root == kLocalRecordings)
        return selected.bottom >= last ? 1 : top + 1;
    if (root != kCallRecords) return top;
    for (int r = top >= last ? 1 : top + 1; r != top; r = r >= last ? 1 : r + 1)
        if (hasRecording(list, r)) return r;
    return top;
}

// The selected rows, or the current row alone once the list was read anew
// and the selection is gone.
platform::GridSelection blockAround(const platform::StringGrid& list, int current) {
    const platform::GridSelection selected = list.selection();
    if (selected.contains(current)) return selected;
    return {current, current};
}

}  // namespace

void TfrmMain::connectRecordingCommands() {
    connect(tlbPlayRecordbtn, &QToolButton::clicked, this, &TfrmMain::tlbPlayRecordbtnClick);
    connect(pmiListPlayRecord, &QAction::triggered, this, &TfrmMain::pmiListPlayRecordClick);
}

int TfrmMain::SelectCurrentRecording() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return -1;
    const platform::StringGrid& list = *sgList->grid();
    const int row = list.selection().top;
    Recording.id = list.cell(0, row);
    Recording.name = list.cell(2, row);
    const QString kind = kindOf(node);
    if (kind == kCallRecordings)
        // A note typed and not yet saved is the one shown.
        return takeListRow(
            Recording, list, row, 7, 6,
            tlbEditSave->isEnabled() ? list.cell(8, row) : GetRecordNote(Recording.id));
    if (kind == kLocalRecordings && !node->parent())
        return takeListRow(Recording, list, row, 4, 3, QStringLiteral(" "));
    if (kind != kCallRecords) return -1;
    const bool has = hasRecording(list, row);
    pmiListPlayRecord->setEnabled(has);
    tlbPlayRecordbtn->setEnabled(has);
    tlbEditSaveAsBtn->setEnabled(has);
    if (!has) return -1;
    takeCallRecordings(Recording);
    return 0;
}

// The step is taken from the row that is current once a pending note was
// stored, so that it does not land on the row moved to; after No or Escape
// there is no step.
bool TfrmMain::SelectPreviousRecording() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node) return true;
    const QString root = rootText(node);
    const platform::StringGrid& list = *sgList->grid();
    return MoveListRow([&](int current) {
        return previousRecordingRow(list, root, blockAround(list, current).top);
    });
}

bool TfrmMain::SelectNextRecording() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node) return true;
    const QString root = rootText(node);
    const platform::StringGrid& list = *sgList->grid();
    return MoveListRow(
        [&](int current) { return nextRecordingRow(list, root, blockAround(list, current)); });
}

bool TfrmMain::ShowRecordingRow(const QString& recordingId) {
    platform::StringGrid& list = *sgList->grid();
    const QStringList key{recordingId};
    const int row = rowOfRecord(key, std::max(list.selection().top, 1));
    if (recordingId.trimmed().isEmpty() || recordKeyOf(row) != key) return false;
    list.setRow(row);
    ShowListRow(row);
    return true;
}

QString TfrmMain::RecordingTitleOf(int row) const {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return {};
    const platform::StringGrid& list = *sgList->grid();
    const QString kind = kindOf(node);
    // Columns of the name, the number and the date in each record list.
    int name = 2, number = 3, date = 4;
    if (kind == kCallRecordings) {
        date = 5;
    } else if (kind == kLocalRecordings) {
        name = 1;
        number = -1;
        date = 2;
    } else if (kind != kCallRecords) {
        return {};
    }
    QString who = list.cell(name, row).trimmed();
    if (who.isEmpty() && number >= 0) who = list.cell(number, row).trimmed();
    return who + QStringLiteral("  ") + list.cell(date, row).trimmed();
}

bool TfrmMain::NoLaterCallRecording() {
    const platform::StringGrid& list = *sgList->grid();
    for (int r = list.selection().top + 1; r < list.rowCount(); ++r)
        if (r >= 1 && hasRecording(list, r)) return false;
    return true;
}

bool TfrmMain::IsLastRecording() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    // Playing a whole root never ends: after the last row comes row 1 again.
    if (!node || !node->parent()) return false;
    if (nodeText(node->parent()) == kCallRecordings) {
        const platform::StringGrid& list = *sgList->grid();
        return list.selection().bottom >= list.rowCount() - 1;
    }
    return NoLaterCallRecording();
}

QString TfrmMain::GetRecordNote(const QString& recordingId) {
    return DBApp ? DBApp->GetVoiceNoteById(recordingId) : QStringLiteral(" ");
}

void TfrmMain::tlbPlayRecordbtnClick() {
    if (RecordPlayer && !RecordPlayer->isVisible()) RecordPlayer->show();
}

void TfrmMain::pmiListPlayRecordClick() {
    tlbPlayRecordbtnClick();
}
