// Command-state rules of the main window: inputs in, enabled flags out.
#include "shell/CommandStates.h"

#include "database/GridRows.h"
#include "database/StatusDigit.h"
#include "platform/StringGrid.h"

namespace shell {

namespace {

// The roots of the two views' trees.
constexpr const char16_t* kCardRoot = u"名片管理";
constexpr const char16_t* kDirectoryRoot = u"内部通讯";
constexpr const char16_t* kResourceRoot = u"本地资讯";
constexpr const char16_t* kCallRecordRoot = u"通话记录";
constexpr const char16_t* kRecordingRoot = u"通话录音管理";
constexpr const char16_t* kLocalRecordingRoot = u"本地录音管理";
// What the recording column of a call record holds when there is one.
constexpr const char16_t* kHasRecording = u"有";

bool is(const QString& text, const char16_t* name) {
    return text == QStringView(name);
}

bool IsRecordRoot(const QString& text) {
    return is(text, kCallRecordRoot) || is(text, kRecordingRoot) || is(text, kLocalRecordingRoot);
}

// A root is selected: the tree's node commands are off, the list's editing
// commands too; only the record roots offer delete, clean and play.
void rootStates(const CommandFacts& f, CommandStates& s) {
    const bool rowEmpty = f.rowText.isEmpty();
    s.tlbTreeRemoveSub = s.tlbTreeModifySub = s.tlbTreeUpSub = s.tlbTreeDownSub = false;
    s.pmiTreeRemoveSub = s.pmiTreeEdit = false;
    const bool recordRoot = IsRecordRoot(f.nodeText);
    s.tlbTreeNewSub = s.pmiTreeNewSub = !recordRoot;
    s.tlbEditDeleteRecord = recordRoot && !rowEmpty;
    s.tlbEditCleanRecord = recordRoot;
    s.pmiListCopyRecord = s.pmiListPasteRecord = s.pmiListAddRecord = false;
    s.tlbEditAddRecord = s.tlbEditUpRecord = s.tlbEditDownRecord = false;
    // The list's menu deletes what the tool bar's Delete deletes.
    s.pmiListDeleteRecord = s.tlbEditDeleteRecord;
    if (is(f.nodeText, kLocalRecordingRoot) || is(f.nodeText, kRecordingRoot)) {
        s.pmiListPlayRecord = !rowEmpty;
    } else if (is(f.nodeText, kCallRecordRoot)) {
        s.pmiListPlayRecord = is(f.recordingCell, kHasRecording);
    } else {
        s.pmiListPlayRecord = false;
    }
}

// A group or department: rows can be added, moved, copied and pasted, and
// the node itself edited, moved and given children within the depth limit.
void groupStates(const CommandFacts& f, CommandStates& s) {
    s.tlbEditAddRecord = s.pmiListAddRecord = true;
    s.tlbEditUpRecord = f.row > 1;
    s.tlbEditDownRecord = f.row < f.rowCount - 1;
    s.pmiListCopyRecord = !f.rowText.isEmpty();
    s.pmiListPasteRecord = f.clipboardRows >= 1;
    if (is(f.parentText, kCardRoot)) {
        s.tlbTreeNewSub = s.pmiTreeNewSub = false;
    } else {
        s.tlbTreeNewSub = f.level < f.depthLimit;
        s.pmiTreeNewSub = f.level < 6;
    }
    s.tlbTreeRemoveSub = s.tlbTreeModifySub = s.pmiTreeRemoveSub = true;
    s.tlbTreeUpSub = !f.firstSibling;
    s.tlbTreeDownSub = f.hasNextSibling;
}

void nodeStates(const CommandFacts& f, CommandStates& s) {
    const bool rowEmpty = f.rowText.isEmpty();
    s.pmiTreeEdit = true;
    s.tlbEditCleanRecord = false;
    s.pmiListPlayRecord =
        is(f.parentText, kRecordingRoot) ? !rowEmpty : is(f.recordingCell, kHasRecording);
    if (IsRecordRoot(f.parentText)) {
        // A record category: copy and paste keep their states. The categories
        // are fixed, so the group commands have nothing to act on.
        s.pmiListAddRecord = s.tlbEditAddRecord = s.tlbEditUpRecord = s.tlbEditDownRecord = false;
        s.tlbTreeRemoveSub = s.tlbTreeModifySub = s.pmiTreeRemoveSub = s.pmiTreeEdit = false;
        s.tlbTreeUpSub = s.tlbTreeDownSub = false;
    } else {
        groupStates(f, s);
    }
    s.tlbEditDeleteRecord = s.pmiListDeleteRecord = !rowEmpty;
}

bool blank(const QString& text) {
    return TrimmedField(text).isEmpty();
}

}  // namespace

CommandStates CommandStatesFor(const CommandFacts& facts) {
    CommandStates s;
    if (facts.level == 0) {
        rootStates(facts, s);
    } else {
        nodeStates(facts, s);
    }
    s.tlbEditSave = false;
    s.tlbPlayRecordbtn = s.tlbEditSaveAsBtn = s.pmiListPlayRecord;
    // The record tree's categories lie right below their roots.
    const QString& root = facts.level == 0 ? facts.nodeText : facts.parentText;
    if (IsRecordRoot(root)) s.pmExcel = is(root, kCallRecordRoot);
    return s;
}

std::optional<bool> SaveStateFor(const platform::StringGrid& list, int statusColumn) {
    if (statusColumn < 0) return std::nullopt;
    for (int row = 1; row < list.rowCount(); ++row) {
        const QString& status = list.cell(statusColumn, row);
        if (StatusIsChanged(status.isEmpty() ? QChar(0) : status[0])) return true;
    }
    return false;
}

std::optional<int> RecordCountFor(const platform::StringGrid& list, int statusColumn) {
    if (statusColumn < 0) return std::nullopt;
    const int rows = list.rowCount();
    if (rows == 2 && blank(list.cell(statusColumn, 1))) return 0;
    return rows - 1;
}

QString RowCounterText(const platform::StringGrid& list, int statusColumn) {
    // A member list's row is there by its status, whatever its cells hold.
    const bool empty =
        statusColumn >= 0 ? RecordCountFor(list, statusColumn) == 0 : list.cell(1, 1).isEmpty();
    if (empty) return QStringLiteral("共0条  已选0条  第0条");
    const platform::GridSelection selection = list.selection();
    return QStringLiteral("共%1条 已选%2 条  第%3 条")
        .arg(list.rowCount() - 1)
        .arg(selection.count())
        .arg(selection.isEmpty() ? 0 : list.row());
}

QString SaveQuestionFor(const QString& rootText, int level) {
    if (is(rootText, kCardRoot))
        return level == 0 ? QStringLiteral("分组列表已被修改，要保存吗？")
                          : QStringLiteral("名片已经修改，要保存吗？");
    if (is(rootText, kDirectoryRoot))
        return level == 0 ? QStringLiteral("部门列表已被修改，要保存吗？")
                          : QStringLiteral("内部名片已经修改，要保存吗？");
    if (is(rootText, kResourceRoot))
        return level == 0 ? QStringLiteral("资讯列表已被修改，要保存吗？")
                          : QStringLiteral("资讯内容已经修改，要保存吗？");
    if (is(rootText, kRecordingRoot)) return QStringLiteral("通话录音备注内容已修改,要保存吗?");
    if (is(rootText, kLocalRecordingRoot)) return QStringLiteral("本地录音标题已修改,要保存吗?");
    return QString();
}

QChar IconKeyFor(QChar typed) {
    return typed >= QLatin1Char('0') && typed <= QLatin1Char('9') ? typed : QLatin1Char('0');
}

}  // namespace shell
