// The main window's commands that start a transfer with the telephone or
// empty stored data, and the reconcile step of a received database.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "database/ReceivedRecords.h"
#include "platform/DiskSpace.h"
#include "platform/MessageService.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "transfer/TransferText.h"
#include "transfer/UnitCom.h"

namespace {

// Each receive command keeps itself from running twice at once.
bool recordReceiveRunning = false;
bool cardReceiveRunning = false;

const QString kWarningCaption = QStringLiteral(" 警告 ！ ！ ！ ");

bool askOkCancel(const QString& question, const QString& caption, unsigned icon) {
    return platform::MessageBox(question, caption, platform::MB_OKCANCEL | icon) == platform::IDOK;
}

// Starts the database receive; an exception on the way is shown.
void startDatabaseReceive() {
    try {
        frmCom->StartReceive(true);
    } catch (AppException& e) {
        e.Show();
    }
}

// What the record view's clear command does for one root of the tree.
struct RecordClear {
    const char16_t* root;
    const char16_t* question;
    const char* filesOf;  // table whose rows name the recording files
    const char* table;    // table emptied
    bool resetCallFlags;
};

// A clear that was not done says why, naming the folder that took no write.
void tellNotCleared(const QString& text, const QString& reason) {
    platform::MessageBox(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason,
                         QStringLiteral(" 错误 "), platform::MB_OK | platform::MB_ICONERROR);
}

const RecordClear kRecordClears[] = {
    {u"本地录音管理", u" 确定要删除所有的本地录音文件吗？", "LeaveWord", "LeaveWord", false},
    {u"通话录音管理", u" 确定要删除所有的通话录音文件吗？", "VoiceRecord", "VoiceRecord", true},
    {u"通话记录", u" 确定要删除所有的通话记录吗？", "VoiceRecord", "CallRecord", false},
};

}  // namespace

void TfrmMain::ConnectTransferCommands() {
    connect(RecReciveBtn, &QToolButton::clicked, this, &TfrmMain::RecReciveBtnClick);
    connect(CardReciveBtn, &QToolButton::clicked, this, &TfrmMain::CardReciveBtnClick);
    connect(SendBtn, &QToolButton::clicked, this, &TfrmMain::SendBtnClick);
    connect(CleanBtn, &QToolButton::clicked, this, &TfrmMain::CleanBtnClick);
    connect(tlbEditCleanRecord, &QToolButton::clicked, this, &TfrmMain::tlbEditCleanRecordClick);
}

void TfrmMain::RecReciveBtnClick() {
    // A receive reloads the record view: a typed note is settled first.
    // A receive replaces the database a restore merges into, and writes the
    // recordings a backup or restore copies.
    if (playerShowing() || recordReceiveRunning || !frmCom || RefusedWhileCopyRuns() ||
        !ConfirmSaveChanges())
        return;
    recordReceiveRunning = true;
    const auto done = qScopeGuard([] { recordReceiveRunning = false; });
    CardMode = false;
    startDatabaseReceive();
}

// The card tables are replaced only once a whole database has arrived (by
// the transfer window's unpack step), so a failed or cancelled receive
// keeps the user's cards.
void TfrmMain::CardReciveBtnClick() {
    if (!frmCom || RefusedWhileTransferRuns()) return;
    if (!ParamL || ParamL->PortName.isEmpty()) {
        platform::MessageBox(transfertext::kNoPort, QApplication::applicationName(),
                             platform::MB_OK);
        return;
    }
    if (!ConfirmSaveChanges()) return;
    if (!askOkCancel(QStringLiteral(" 将删除“名片管理”,“内部通讯”中的所有名片记录\n"
                                    "若想删除请点击“确定”,若想退出请点击“取消”"),
                     kWarningCaption, platform::MB_ICONINFORMATION))
        return;
    if (cardReceiveRunning) return;
    cardReceiveRunning = true;
    const auto done = qScopeGuard([] { cardReceiveRunning = false; });
    CardMode = true;
    startDatabaseReceive();
}

void TfrmMain::SendBtnClick() {
    if (!frmCom || RefusedWhileTransferRuns() || !ConfirmSaveChanges()) return;
    tmMain->start();
    frmCom->SendCards();
}

void TfrmMain::CleanBtnClick() {
    if (RefusedWhileTransferRuns() || !ConfirmSaveChanges()) return;
    // On a full disk the list files may be missing only because they could
    // not be written: the stored cards count then.
    const bool listed = ListFileExists(CacheDir + QStringLiteral("Groups.lst")) ||
                        ListFileExists(CacheDir + QStringLiteral("Deps.lst")) ||
                        (DBApp && platform::FaultOfFolder(CacheDir) != platform::WriteFault::None &&
                         DBApp->HasCards());
    if (CacheDir.isEmpty() || !listed) {
        platform::MessageBox(QStringLiteral("名片不存在！ "), QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    if (!askOkCancel(QStringLiteral("确定清空当前名片吗"), QStringLiteral("警告！！！"),
                     platform::MB_ICONWARNING))
        return;
    if (DBApp && DBApp->ClearCards() < 0)
        tellNotCleared(QStringLiteral(" 清空名片失败 ！ "), DBApp->WriteFaultText());
    // The tree shows what is stored, cleared or not.
    DeleteCacheFiles();
    LoadCardTree();
}

// Whole or nothing: the flags and the table go in one transaction, and the
// files only once it is committed.
static void clearRecords(TfrmMain& window, const RecordClear& clear) {
    if (!DBApp) return;
    platform::WriteFault listFault = platform::WriteFault::None;
    const bool cleared = window.DeleteTableRecordingFiles(
        QString::fromLatin1(clear.filesOf),
        [&clear] {
            TDBManage::ScopedTransaction all(*DBApp);
            return all.IsOpen() && (!clear.resetCallFlags || DBApp->ResetAllRecFileFlags() >= 0) &&
                   DBApp->ClearTable(QString::fromLatin1(clear.table)) >= 0 && all.Commit();
        },
        &listFault);
    if (cleared) return;
    const QString reason = listFault != platform::WriteFault::None
                               ? platform::FaultText(listFault, DBApp->Folder())
                               : DBApp->WriteFaultText();
    tellNotCleared(QStringLiteral(" 清空记录失败 ！ "), reason);
}

void TfrmMain::tlbEditCleanRecordClick() {
    if (playerShowing() || RefusedWhileTransferRuns() || RefusedWhileCopyRuns()) return;
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node || node->parent() || !ConfirmSaveChanges()) return;
    const QString root = node->text(0);
    for (const RecordClear& clear : kRecordClears) {
        if (root != QString::fromUtf16(clear.root)) continue;
        if (!askOkCancel(QString::fromUtf16(clear.question), kWarningCaption,
                         platform::MB_ICONINFORMATION))
            return;
        clearRecords(*this, clear);
        break;
    }
    DeleteCacheFiles();
    ShowRecordView();
}

bool TfrmMain::ReconcileReceivedRecordings(const std::optional<QStringList>& fetched) {
    if (!DBApp) return false;
    return ReconcileReceived(*DBApp, fetched, [] {
        if (frmCom) frmCom->StepProgress();
    });
}
