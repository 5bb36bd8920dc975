// The main window's Save command: the dispatch to the save of the list shown,
// the member-list save-backs and the two recording saves.
#include <QAction>
#include <QToolButton>
#include <QTreeWidget>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "editing/MemberListSave.h"
#include "editing/SaveDispatch.h"
#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "shell/UnitMain.h"

namespace {

// Saves the member list shown in the list grid into the container `ownerId`
// and rewrites its cache file `prefix` + id + ".tmp".
bool saveMembers(TfrmMain& window, MemberListKind kind, const QString& ownerId,
                 const QString& prefix) {
    int id = 0;
    // The id names the cache file: only a decimal id may.
    if (!DBApp || !ParamL || !TDBManage::ParseId(ownerId, id)) return false;
    const QString cacheFile =
        window.CacheDir + prefix + QString::number(id) + QStringLiteral(".tmp");
    const MemberListSaveResult result =
        SaveMemberList(*DBApp, *ParamL, *window.sgList->grid(), kind, QString::number(id),
                       cacheFile, [&window] { window.ProgressStep(); });
    window.ProgressReset();
    if (result.failedRows > 0 && !DBApp->WriteFaultText().isEmpty()) {
        AppException(2, DBApp->WriteFaultText()).Show();
        return false;
    }
    if (result.located && !result.fileWritten) {
        if (result.failedRows > 0) {
            AppException(2, result.fileError).Show();
            return false;
        }
        // The rows are stored; only the list file derived from them is not.
        // The old one would show the list as it was: it goes, to be rebuilt.
        RemoveListFile(cacheFile);
        AppException(2, QStringLiteral("数据已保存。") + result.fileError).Show();
        return true;
    }
    return result.ok();
}

}  // namespace

void TfrmMain::ConnectSaveCommands() {
    connect(tlbEditSave, &QToolButton::clicked, this, &TfrmMain::mmiFileSaveClick);
    connect(pmiListSave, &QAction::triggered, this, &TfrmMain::mmiFileSaveClick);
}

void TfrmMain::mmiFileSaveClick() {
    const bool saved = SaveCurrentList();
    // The record tree is rebuilt from the database, so the list shows the
    // note or title as stored, also after a failure.
    if (ViewName == shell::kRecordView) ReloadRecordTreeInPlace();
    tlbEditSave->setEnabled(!saved);
    pmiListSave->setEnabled(!saved);
}

bool TfrmMain::SaveCurrentList() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) return false;
    ProgressStart(sgList->grid()->rowCount());
    // Lets the bar repaint before a long save; no command starts meanwhile.
    const platform::BusyWindow busy(this);
    platform::BusyWindow::TakeEvents();
    // Search hits belong to many groups or departments, not to the node selected.
    const SaveTarget target =
        FoundMembersRoot.isEmpty()
            ? SaveTargetFor(shell::RootOf(node)->text(0), shell::DepthOf(node))
            : SaveTarget::FoundMembers;
    const QString id = node->text(0);
    bool saved = false;
    switch (target) {
        case SaveTarget::FoundMembers:
            saved = SaveFoundMembers();
            break;
        case SaveTarget::CardGroup:
            saved = SaveCardGroup(id);
            break;
        case SaveTarget::StaffList:
            saved = SaveStaffList(id);
            break;
        case SaveTarget::LocalResources:
            saved = SaveLocalResources(id);
            break;
        case SaveTarget::CardGroupList:
            saved = SaveCardGroupList();
            break;
        case SaveTarget::DepartmentList:
            saved = SaveDepartmentList();
            break;
        case SaveTarget::ResGroupList:
            saved = SaveResGroupList();
            break;
        case SaveTarget::CallRecordingNote:
            saved = SaveCallRecordingNote();
            break;
        case SaveTarget::CallRecords:
            saved = true;
            break;
        case SaveTarget::LocalRecordingTitle:
            saved = SaveLocalRecordingTitle();
            break;
        case SaveTarget::None:
            break;
    }
    if (saved && IsCardViewTarget(target)) UpdateSaveState();
    ShowRecordCount();
    return saved;
}

bool TfrmMain::SaveCardGroup(const QString& groupId) {
    return saveMembers(*this, MemberListKind::Cards, groupId, QStringLiteral("Grp"));
}

bool TfrmMain::SaveStaffList(const QString& departmentId) {
    return saveMembers(*this, MemberListKind::Staff, departmentId, QStringLiteral("Dep"));
}

bool TfrmMain::SaveFoundMembers() {
    if (!DBApp || !ParamL) return false;
    const MemberListKind kind =
        FoundMembersRoot == shell::kCardRoot ? MemberListKind::Cards : MemberListKind::Staff;
    const bool saved = ::SaveFoundMembers(*DBApp, *ParamL, *sgList->grid(), kind).ok();
    ProgressReset();
    // The lists of the groups or departments of the hits are made again from
    // the database when next shown.
    DeleteCacheFiles();
    return saved;
}

bool TfrmMain::SaveLocalResources(const QString& categoryId) {
    return saveMembers(*this, MemberListKind::LocalResources, categoryId, QStringLiteral("Res"));
}

// A note or title that could not be stored for a cause the user can act on
// (a full disk, a folder that takes no writes) says so.
static bool toldWhenNotStored(int changed) {
    if (changed > 0) return true;
    if (!DBApp->WriteFaultText().isEmpty()) AppException(2, DBApp->WriteFaultText()).Show();
    return false;
}

// The recording lists have fixed columns: the id first, the note ninth and
// the title second. Only the current row is stored.
bool TfrmMain::SaveCallRecordingNote() {
    const platform::StringGrid& list = *sgList->grid();
    const int row = list.row();
    if (!DBApp || row < 1) return false;
    return toldWhenNotStored(DBApp->SetVoiceNote(list.cell(8, row), list.cell(0, row)));
}

bool TfrmMain::SaveLocalRecordingTitle() {
    const platform::StringGrid& list = *sgList->grid();
    const int row = list.row();
    if (!DBApp || row < 1) return false;
    return toldWhenNotStored(DBApp->SetLeaveWordTitle(list.cell(1, row), list.cell(0, row)));
}
