#pragma once
// The rules behind the main window's command states, the Save state, the
// record count, the row counter and the ask-to-save question, as plain
// functions of what the window shows. The window reads its controls into
// these inputs and applies the results in one place.
#include <QChar>
#include <QString>
#include <optional>

namespace platform {
class StringGrid;
}

namespace shell {

// What the command states depend on: the selected node of the visible tree
// and one row of the list.
struct CommandFacts {
    QString nodeText;    // the selected node's own text
    QString parentText;  // its direct parent's text; empty for a root
    int level = 0;       // depth of the node, 0 for a root
    bool firstSibling = true;
    bool hasNextSibling = false;
    QString rowText;        // column 0 of the row, trimmed
    QString recordingCell;  // column 6 of the row
    int row = 1;
    int rowCount = 2;  // rows of the list, header included
    int clipboardRows = 0;
    int depthLimit = 6;
};

// One entry per control; an empty entry leaves the control as it is.
struct CommandStates {
    std::optional<bool> tlbTreeNewSub, pmiTreeNewSub, tlbTreeRemoveSub, pmiTreeRemoveSub,
        tlbTreeModifySub, pmiTreeEdit, tlbTreeUpSub, tlbTreeDownSub;
    std::optional<bool> tlbEditCleanRecord, tlbEditDeleteRecord, pmiListDeleteRecord,
        pmiListCopyRecord, pmiListPasteRecord, pmiListPlayRecord, pmiListAddRecord,
        tlbEditAddRecord, tlbEditUpRecord, tlbEditDownRecord, tlbEditSave, tlbPlayRecordbtn,
        tlbEditSaveAsBtn;
    // The record view's export to a workbook: call records alone.
    std::optional<bool> pmExcel;
};

CommandStates CommandStatesFor(const CommandFacts& facts);

// Save is enabled when some data row's status cell begins with a digit that
// has the changed bit; no answer when the list has no status column.
std::optional<bool> SaveStateFor(const platform::StringGrid& list, int statusColumn);

// Rows of the list; a single row with a blank status counts as none (the
// empty row every list shows). No answer without a status column.
std::optional<int> RecordCountFor(const platform::StringGrid& list, int statusColumn);

// The text of the row counter beside the list tool bar; a list with a status
// column is empty as RecordCountFor tells.
QString RowCounterText(const platform::StringGrid& list, int statusColumn = -1);

// The ask-to-save question by the root and depth of the selected node.
QString SaveQuestionFor(const QString& rootText, int level);

// A key typed on a card's icon row: a digit stands, anything else is "0".
QChar IconKeyFor(QChar typed);

}  // namespace shell
