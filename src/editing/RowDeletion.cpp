// The Delete command: the selected rows of the list go from the database,
// from the grid and, for the member lists, from their cache file; the rows
// of recordings take their files in the recording folder with them. A file
// goes only once its row is gone from the database.
#include <QToolButton>
#include <QTreeWidget>

#include "core/RecordingPaths.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/GridRows.h"
#include "database/ListFile.h"
#include "database/RecordingDeletes.h"
#include "editing/MemberKinds.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

namespace {

const QString kWarningCaption = QStringLiteral(" 警告 ！ ！ ！ ");
const QString kHasRecordings = QStringLiteral("有");

// One kind of deletion, by the root of the selected node.
struct DeletionKind {
    const QString& root;
    const char16_t* question;
    void (TfrmMain::*run)();
};

const DeletionKind kDeletionKinds[] = {
    {shell::kCardRoot, u"确定要删除选中的名片吗？", &TfrmMain::DeleteSelectedCards},
    {shell::kDirectoryRoot, u"确定要删除选中的职员记录吗 ？", &TfrmMain::DeleteSelectedStaff},
    {shell::kResourceRoot, u"确定要删除选中的记录吗？", &TfrmMain::DeleteSelectedResources},
    {shell::kRecordingRoot, u" 确定要删除选中的录音文件吗？", &TfrmMain::DeleteCallRecordings},
    {shell::kCallRoot, u" 确定要删除选中的通话记录吗？", &TfrmMain::DeleteCallRecords},
    {shell::kLocalRecordingRoot, u" 确定要删除选中录音文件吗？", &TfrmMain::DeleteLocalRecordings},
};

bool askOk(const QString& question) {
    return platform::MessageBox(question, kWarningCaption,
                                platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) ==
           platform::IDOK;
}

// A question about several rows says how many; the player's names its
// recording.
bool confirmKind(const TfrmMain& window, void (TfrmMain::*run)()) {
    const int rows = window.sgList->grid()->selection().count();
    for (const DeletionKind& kind : kDeletionKinds) {
        if (kind.run != run) continue;
        QString question = QString::fromUtf16(kind.question);
        if (rows > 1) question += QStringLiteral("\n（共 %1 条）").arg(rows);
        if (!window.DeletionTitle.isEmpty()) question += QLatin1Char('\n') + window.DeletionTitle;
        return askOk(question);
    }
    return false;
}

// The database deletes of the member kinds.
int (TDBApp::*memberDelete(MemberKind kind))(const QString&) {
    switch (kind) {
        case MemberKind::Cards:
            return &TDBApp::DeleteCard;
        case MemberKind::Staff:
            return &TDBApp::DeleteStaff;
        default:
            return &TDBApp::DeleteLocalResource;
    }
}

// The local files of a list of recording names split at commas; a name that
// would lead outside the folder names none.
QStringList localFiles(const QString& folder, const QString& names) {
    QStringList files;
    for (const QString& name : names.split(QLatin1Char(','))) {
        const QString local = LocalRecordingPath(folder, name.trimmed());
        if (!local.isEmpty()) files.append(local);
    }
    return files;
}

// Where the rows of the two recording lists name their file.
constexpr int kCallRecordingFileColumn = 7;
constexpr int kLocalRecordingFileColumn = 4;

bool isWholeNumber(const QString& text) {
    int id = 0;
    return TDBManage::ParseId(text, id);
}

}  // namespace

void TfrmMain::mmiEditDeleteRecordClick() {
    if (playerShowing()) return;
    const platform::StringGrid* list = sgList->grid();
    const platform::GridSelection selected = list->selection();
    if (selected.isEmpty() || TrimmedField(list->cell(0, selected.top)).isEmpty()) return;
    if (!ConfirmSaveChanges()) {
        // After Escape the edit is still pending.
        const bool pending = tlbEditSave->isEnabled();
        UpdateCommandStates(1);
        tlbEditSave->setEnabled(pending);
        return;
    }
    DeleteSelectedRecords();
    if (ViewName != shell::kCardView) ReloadRecordTreeInPlace();
    UpdateCommandStates(sgList->grid()->row());
}

// The player deletes the recording it shows, and only that one, though the
// list had more selected: a note typed is settled first, as for the tool
// bar's Delete. Once nothing is pending the list shows the player's row.
void TfrmMain::DeleteRecordingAndReload(const QString& recordingId) {
    const bool settled = ConfirmSaveChanges();
    if (tlbEditSave->isEnabled()) return;  // Escape: the edit waits
    const bool shown = ShowRecordingRow(recordingId);
    if (!settled || !shown) return;
    DeletionTitle = RecordingTitleOf(sgList->grid()->row());
    DeleteSelectedRecords();
    DeletionTitle.clear();
    ReloadRecordTreeInPlace();
}

void TfrmMain::DeleteSelectedRecords() {
    const QTreeWidgetItem* node = tvTree->currentItem();
    if (!node) {
        platform::MessageBox(QStringLiteral("请选择要删除的项目！ "), QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    const QString root = RootTextOf(node);
    for (const DeletionKind& kind : kDeletionKinds)
        if (kind.root == root) (this->*kind.run)();
    const int statusColumn = listStatusColumn();
    platform::StringGrid* editor = sgEdit->grid();
    if (statusColumn >= 0 && !editor->cell(1, statusColumn).isEmpty()) {
        sgEdit->setEnabled(true);
    } else {
        editor->setRow(0);
        sgEdit->setEnabled(false);
    }
}

void TfrmMain::DeleteSelectedCards() {
    if (confirmKind(*this, &TfrmMain::DeleteSelectedCards)) deleteMemberRows(MemberKind::Cards);
}

void TfrmMain::DeleteSelectedStaff() {
    if (confirmKind(*this, &TfrmMain::DeleteSelectedStaff)) deleteMemberRows(MemberKind::Staff);
}

void TfrmMain::DeleteSelectedResources() {
    if (confirmKind(*this, &TfrmMain::DeleteSelectedResources))
        deleteMemberRows(MemberKind::Resources);
}

// All selected rows go in one transaction: when one fails, none is deleted
// and the grid and the cache file stay as they are.
void TfrmMain::deleteMemberRows(MemberKind kind) {
    const int idColumn = MemberFieldsOf(kind).id;
    const QTreeWidgetItem* container = tvShape->currentItem();
    if (!DBApp || idColumn < 0 || !container) return;
    const platform::StringGrid* list = sgList->grid();
    const platform::GridSelection selected = list->selection();
    {
        TDBManage::ScopedTransaction transaction(*DBApp);
        if (!transaction.IsOpen()) return;
        for (const int r : selected.rows())
            if ((DBApp->*memberDelete(kind))(list->cell(idColumn, r)) < 0) return;
        if (!transaction.Commit()) return;
    }
    RemoveSelectedRows();
    QStringList lines;
    for (int r = 0; r < list->rowCount(); ++r) lines.append(JoinGridRow(*list, r));
    const QString cacheFile = CacheDir + MemberCacheFile(kind, container->text(0));
    try {
        SaveListFile(cacheFile, lines);
    } catch (const ListFileError&) {
        // A stale file would show the deleted rows again: without it the
        // list is exported anew from the database.
        RemoveListFile(cacheFile);
    }
}

void TfrmMain::DeleteCallRecordings() {
    if (confirmKind(*this, &TfrmMain::DeleteCallRecordings))
        deleteRecordingRows(&TDBApp::DeleteVoiceRecord, kCallRecordingFileColumn);
}

void TfrmMain::DeleteLocalRecordings() {
    if (confirmKind(*this, &TfrmMain::DeleteLocalRecordings))
        deleteRecordingRows(&TDBApp::DeleteLeaveWord, kLocalRecordingFileColumn);
}

// The selected rows and their files go as one job, written down before the
// rows' delete is committed; when it cannot be, nothing goes and the grid
// stays as stored. A row whose id is no whole number is passed over.
void TfrmMain::deleteRecordingRows(int (TDBApp::*deleteRow)(const QString&), int fileColumn) {
    if (!DBApp) return;
    const platform::StringGrid* list = sgList->grid();
    QStringList ids;
    QStringList files;
    for (const int r : list->selection().rows()) {
        const QString id = list->cell(0, r);
        if (!isWholeNumber(id)) continue;
        ids << id;
        files << localFiles(RecordDir, list->cell(fileColumn, r));
    }
    platform::WriteFault fault = platform::WriteFault::None;
    const bool deleted = DeleteRowsAndFiles(
        UserDir, CurrentDbFile, files,
        [&] {
            TDBManage::ScopedTransaction transaction(*DBApp);
            if (!transaction.IsOpen()) return false;
            for (const QString& id : ids)
                if ((DBApp->*deleteRow)(id) < 0) return false;
            return transaction.Commit();
        },
        &fault);
    if (!deleted) return tellNotDeleted(fault);
    RemoveSelectedRows();
}

void TfrmMain::DeleteCallRecords() {
    if (!DBApp || !confirmKind(*this, &TfrmMain::DeleteCallRecords)) return;
    platform::StringGrid* list = sgList->grid();
    platform::GridSelection gone;
    for (const int r : list->selection().rows()) {
        const QString id = list->cell(0, r);
        if (!isWholeNumber(id)) {
            gone = gone.with(r, r);
            continue;
        }
        if (list->cell(6, r) != kHasRecordings) {
            if (DBApp->DeleteCallRecord(id) >= 0) gone = gone.with(r, r);
            continue;
        }
        // Cancel stops here; the calls deleted before stay deleted.
        if (!askOk(QStringLiteral(" 该通话记录有录音，确定和录音一起删除吗？"))) break;
        platform::WriteFault fault = platform::WriteFault::None;
        const bool deleted = DeleteCallRecordFiles(
            id,
            [&] {
                TDBManage::ScopedTransaction transaction(*DBApp);
                return transaction.IsOpen() && DBApp->DeleteCallRecord(id) >= 0 &&
                       DBApp->DeleteVoiceRecordsOfCall(id) >= 0 && transaction.Commit();
            },
            &fault);
        if (!deleted) {
            tellNotDeleted(fault);
            break;
        }
        gone = gone.with(r, r);
    }
    // The grid loses exactly the calls that are gone from the database.
    if (gone.isEmpty()) return;
    list->setSelection(gone);
    RemoveSelectedRows();
}

void TfrmMain::tellNotDeleted(platform::WriteFault fault) {
    const QString reason = fault != platform::WriteFault::None ? platform::FaultText(fault, UserDir)
                           : DBApp                             ? DBApp->WriteFaultText()
                                                               : QString();
    const QString text = QStringLiteral(" 删除失败 ！ ");
    platform::MessageBox(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason,
                         kWarningCaption, platform::MB_OK | platform::MB_ICONERROR);
}

void TfrmMain::RemoveSelectedRows() {
    platform::StringGrid* list = sgList->grid();
    const platform::GridSelection selected = list->selection();
    if (selected.isEmpty()) return;
    const int count = selected.count();
    // One empty data row stays when every row goes.
    if (count + 1 >= list->rowCount()) {
        list->setRowCount(list->rowCount() + 1);
        list->clearRow(list->rowCount() - 1);
    }
    // From the last run up, so that the runs above keep their rows.
    for (auto run = selected.runs.rbegin(); run != selected.runs.rend(); ++run)
        list->removeRows(run->first, run->last - run->first + 1);
    const int current = selected.top < list->rowCount() ? selected.top : 1;
    list->setRow(current);
    ShowListRow(current);
    UpdateSaveState();
}

bool TfrmMain::DeleteCallRecordFiles(const QString& callId, const std::function<bool()>& removeRows,
                                     platform::WriteFault* fault) {
    if (!DBApp) return false;
    return DeleteRowsAndFiles(UserDir, CurrentDbFile,
                              localFiles(RecordDir, DBApp->GetRecordingsOfCall(callId)), removeRows,
                              fault);
}

bool TfrmMain::DeleteTableRecordingFiles(const QString& table,
                                         const std::function<bool()>& removeRows,
                                         platform::WriteFault* fault) {
    if (!DBApp) return false;
    return DeleteRowsAndFiles(UserDir, CurrentDbFile,
                              localFiles(RecordDir, DBApp->GetRecordingFiles(table)), removeRows,
                              fault);
}
