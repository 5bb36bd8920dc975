// The card view's backups: a copy of the user database without its call
// records, voice records and voice messages, named after a telephone model,
// and the restore that takes such a file's cards in place of the user's.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QToolButton>

#include "core/RunningWorkers.h"
#include "database/Dbmanage.h"
#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "shell/UnitMain.h"
#include "transfer/BackupSteps.h"

namespace {

// The tables a restore takes from the backup, each followed by the fill of
// the abbreviations that file may lack, with the status shown before and
// after it.
struct CardTableStep {
    const char* table;
    const char16_t* statusBefore;
    const char* nameColumn;  // null: no abbreviations to fill
    const char* abbreviationColumn;
    const char16_t* statusAfter;
};

const CardTableStep kCardTableSteps[] = {
    {"GrpCard", u"导入名片...", nullptr, nullptr, nullptr},
    {"BusinessCard", nullptr, "BC_Name", "BC_Abbreviate", u"检查名片简拼..."},
    {"Department", u"导入内部名片...", nullptr, nullptr, nullptr},
    {"Staff", nullptr, "SC_Name", "SC_Abbreviate", u"检查内部名片简拼..."},
};
const QStringList kLocalTables = {QStringLiteral("GrpResource"), QStringLiteral("LocalResource")};
const QStringList kCardTables = {QStringLiteral("GrpCard"), QStringLiteral("BusinessCard"),
                                 QStringLiteral("Department"), QStringLiteral("Staff")};

// Local information goes back only when the backup brings some.
bool holdsLocalInformation(const QString& path) {
    TDBManage backupFile(path);
    return backupFile.RecordsCount("GrpResource") > 0 ||
           backupFile.RecordsCount("LocalResource") > 0;
}

bool takeTables(TDBApp& db, const QString& path, const QStringList& tables, bool replace) {
    const int result =
        replace ? db.ReplaceTablesFrom(path, tables) : db.AppendTablesFrom(path, tables);
    return result == -1;
}

}  // namespace

void TfrmMain::ConnectBackupCommands() {
    connect(mnik5100, &QAction::triggered, this, &TfrmMain::mnik5100Click);
    connect(ExportBtn, &QToolButton::clicked, this, &TfrmMain::mnik5100Click);
    connect(mnik5100v, &QAction::triggered, this, &TfrmMain::mnik5100vClick);
    connect(pmiExportBackup, &QAction::triggered, this, &TfrmMain::pmiExportBackupClick);
    connect(ImportBtn, &QToolButton::clicked, this, &TfrmMain::ImportBtnClick);
    connect(pmiImportback, &QAction::triggered, this, &TfrmMain::ImportBtnClick);
    connect(RecExportBtn, &QToolButton::clicked, this, &TfrmMain::RecExportBtnClick);
    connect(pmBackup, &QAction::triggered, this, &TfrmMain::pmBackupClick);
    connect(RecImportBtn, &QToolButton::clicked, this, &TfrmMain::RecImportBtnClick);
}

void TfrmMain::mnik5100Click() {
    ExportCardBackup(QStringLiteral("k5100.bin"));
}

void TfrmMain::mnik5100vClick() {
    ExportCardBackup(QStringLiteral("k5100v.bin"));
}

void TfrmMain::pmiExportBackupClick() {
    ExportCardBackup(QStringLiteral("k5200v.bin"));
}

void TfrmMain::ExportCardBackup(const QString& fileName) {
    if (!CacheFilesExist(1) && !backup::HoldsRows(UserDbFile, kCardTables)) {
        platform::messages().beep();
        backup::ShowNothingToBackUp(QStringLiteral(" 没有数据需要备份 ！ "));
        return;
    }
    if (!ConfirmSaveChanges()) return;
    const QString folder = backup::AskFolder(this, QStringLiteral(" 导出备份 "));
    QDir::setCurrent(ProgramDir);
    if (folder.isEmpty() || backup::RefuseFolder(folder)) return;
    const backup::FolderState state = backup::PrepareFolder(folder, {fileName});
    if (state == backup::FolderState::Cancelled) return;
    if (state == backup::FolderState::Ready && WriteCardBackup(folder, fileName) == 0)
        backup::ShowSucceeded();
    else
        backup::ShowFailed(QStringLiteral(" 错误 "), platform::MB_ICONERROR,
                           backup::FailureReason(folder, QFileInfo(UserDbFile).size()));
    QDir::setCurrent(ProgramDir);
}

// The copy is made and emptied beside the target and then renamed over it,
// so a failure at any step leaves an earlier backup of that name whole.
int TfrmMain::WriteCardBackup(const QString& folder, const QString& fileName) {
    // A close meanwhile leaves the rest for later; the backup itself is quick.
    FinishLeftStaging(folder);
    backup::StagingFolder staging(folder);
    if (!staging.isValid()) return -1;
    const QString staged = staging.filePath(QStringLiteral("card.bin"));
    if (!backup::StageDatabaseCopy(UserDbFile, staged, &TDBApp::ClearRecordsInFile) ||
        !platform::ReplaceFile(staged, platform::JoinPath(folder, fileName)))
        return -1;
    return 0;
}

// Nothing is emptied before a file was chosen and taken whole: the cards are
// replaced in one transaction, or left as they were.
void TfrmMain::ImportBtnClick() {
    // The card view is reloaded even when no file is chosen.
    if (RefusedWhileTransferRuns() || !ConfirmSaveChanges()) return;
    const bool listed = CacheFilesExist(1);
    if (listed) {
        platform::messages().beep();
        const int answer = platform::MessageBox(
            QStringLiteral(
                "从备份读入数据将会清空当前用户的数据记录.\n确定\t清空并读入数据.\n取消\t取消从"
                "备份读入"),
            QStringLiteral("警告！！！"), platform::MB_OKCANCEL | platform::MB_ICONWARNING);
        if (answer != platform::IDOK) return;
    }
    const QString chosen = platform::fileDialogs().openFileName(
        this, QStringLiteral(" 从备份导入 "),
        platform::JoinPath(UserDir, QStringLiteral("k5300.bin")),
        QStringLiteral("备份文件 (*.bin);;所有文件 (*.*)"));
    if (!chosen.isEmpty()) {
        backup::RemoveInterruptedCopies(UserDir);
        // Named as a temporary of the program's, which the next login removes
        // should a kill leave it: never the received database's name.
        const QString copy = platform::JoinPath(
            UserDir, platform::HiddenName(QStringLiteral("cards.bin.%1.new")
                                              .arg(QRandomGenerator::global()->generate(), 8, 16,
                                                   QLatin1Char('0'))));
        bool noRoom = false;
        const bool taken = platform::CopyWholeFile(chosen, copy, nullptr, &noRoom) &&
                           ImportCardsFromDb(copy, listed);
        QFile::remove(copy);
        // A full disk is no fault of the backup.
        noRoom = !taken && (noRoom || platform::NoRoomFor(UserDir, QFileInfo(chosen).size()));
        if (!taken) {
            platform::MessageBox(
                noRoom ? QStringLiteral("从备份读入数据失败！") + platform::NoRoomText(UserDir)
                       : QStringLiteral("数据解包出现错误！请重新接收数据。"),
                QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
            prbMain->setValue(0);
        }
    }
    // The current card stays current, where it showed, if still listed.
    ReloadCardTreeInPlace();
}

bool TfrmMain::ImportCardsFromDb(const QString& path, bool replace) {
    if (!QFileInfo(path).isFile()) return false;
    // A file whose tables are not those of a backup (a view in place of a
    // table, other columns) is refused before anything is read or changed.
    QStringList cardTables;
    for (const CardTableStep& step : kCardTableSteps) cardTables << QString::fromLatin1(step.table);
    if (!backup::WithUserDatabase(UserDbFile, [&](TDBApp& db) {
            return db.HoldsTablesOfOwn(path, cardTables, kLocalTables);
        }))
        return false;
    const bool withLocal = holdsLocalInformation(path);
    // The copies let the window repaint; it takes no command meanwhile.
    const platform::BusyWindow busy(this);
    prbMain->setMaximum(4);
    prbMain->setValue(0);
    platform::BusyWindow::TakeEvents();
    const bool taken = backup::WithUserDatabase(UserDbFile, [&](TDBApp& db) {
        const TDBApp::AttachedSource source(db, path);
        TDBManage::ScopedTransaction all(db);
        if (!all.IsOpen()) return false;
        for (const CardTableStep& step : kCardTableSteps) {
            if (step.statusBefore) StatusPanel(2)->setText(QString::fromUtf16(step.statusBefore));
            if (!takeTables(db, path, {QString::fromLatin1(step.table)}, replace)) return false;
            prbMain->setValue(prbMain->value() + 1);
            platform::BusyWindow::TakeEvents();
            if (!step.nameColumn) continue;
            StatusPanel(2)->setText(QString::fromUtf16(step.statusAfter));
            db.FillAbbreviations(QString::fromLatin1(step.table),
                                 QString::fromLatin1(step.nameColumn),
                                 QString::fromLatin1(step.abbreviationColumn));
        }
        if (withLocal && !takeTables(db, path, kLocalTables, replace)) return false;
        return all.Commit();
    });
    prbMain->setValue(0);
    return taken;
}
