// The main window's commands that hand the selected group over to the import
// and export windows, and the one that writes the Excel data source.
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QTreeWidget>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "database/SharedServices.h"
#include "exchange/UnitExport.h"
#include "exchange/UnitImport.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"

namespace {

struct RootKinds {
    const char16_t* root;
    int importKind;
    int exportKind;
};

// Import and export number their kinds apart; the two roots of other
// telephone models take no import.
const RootKinds kRootKinds[] = {{u"名片管理", 2, 4},
                                {u"内部通讯", 4, 5},
                                {u"本地资讯", 6, 6},
                                {u"使领馆", 8, 0},
                                {u"部外", 10, 0}};

const QTreeWidgetItem* rootOf(const QTreeWidgetItem* node) {
    while (node->parent()) node = node->parent();
    return node;
}

int depthOf(const QTreeWidgetItem* node) {
    int depth = 0;
    for (; node->parent(); node = node->parent()) ++depth;
    return depth;
}

const RootKinds* kindsOf(const QTreeWidgetItem* node) {
    const QString root = rootOf(node)->text(0);
    for (const RootKinds& kinds : kRootKinds)
        if (root == QString::fromUtf16(kinds.root)) return &kinds;
    return nullptr;
}

int importKindOf(const QTreeWidgetItem* node) {
    const RootKinds* kinds = kindsOf(node);
    return kinds ? kinds->importKind : 0;
}

int exportKindOf(const QTreeWidgetItem* node) {
    const RootKinds* kinds = kindsOf(node);
    return kinds ? kinds->exportKind : 0;
}

void openExport(int kind) {
    try {
        if (frmExport) frmExport->SetKind(kind);
    } catch (AppException& e) {
        e.Show();
    }
}

}  // namespace

void TfrmMain::ConnectExchangeCommands() {
    connect(tlbEditSaveAsBtn, &QToolButton::clicked, this, &TfrmMain::tlbEditSaveAsBtnClick);
    connect(pmiImportCSV, &QAction::triggered, this, &TfrmMain::pmiImportCSVClick);
    connect(pmiExportCSV, &QAction::triggered, this, &TfrmMain::mmiToolsExportCSVClick);
    connect(pmExcel, &QAction::triggered, this, &TfrmMain::pmExcelClick);
    connect(excel1, &QAction::triggered, this, &TfrmMain::excel1Click);
}

void TfrmMain::pmiImportCSVClick() {
    if (RefusedWhileTransferRuns() || !ConfirmSaveChanges()) return;
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node) {
        platform::messages().beep();
        platform::MessageBox(QStringLiteral("请选择分组或部门！"), QString(), platform::MB_OK);
        return;
    }
    const QString group = node->parent() ? node->text(0) : QStringLiteral("65535");
    try {
        if (!frmImport ||
            !frmImport->Import(ParamL, sgList->grid(), importKindOf(node), group, depthOf(node)))
            return;
        DeleteCacheFiles();
        LoadCardTree();
    } catch (AppException& e) {
        e.Show();
    }
    ShowListRow(sgList->grid()->row());
    UpdateSaveState();
}

// Without a selected node there is nothing to export and nothing to ask.
void TfrmMain::mmiToolsExportCSVClick() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node || !ConfirmSaveChanges()) return;
    openExport(exportKindOf(node));
}

void TfrmMain::pmExcelClick() {
    const QTreeWidgetItem* node = tvShape->currentItem();
    if (!node || !ConfirmSaveChanges()) return;
    if (rootOf(node)->text(0) == QStringLiteral("通话记录")) openExport(11);
}

// The data source is a section of the user's ODBC settings file; the
// messages say which section and which file.
void TfrmMain::excel1Click() {
    try {
        const QString section = QStringLiteral("[") + QLatin1String(kExcelDsnName) + u']';
        const QString file = OdbcUserSettingsPath();
        if (ExcelDsnExists()) {
            platform::MessageBox(
                QStringLiteral("Excel ODBC 数据源存在！\n数据源 %1 在 %2").arg(section, file),
                QString(), platform::MB_OK);
        } else if (CreateExcelDsn()) {
            platform::MessageBox(
                QStringLiteral("Excel ODBC 数据源创建成功！\n已将数据源 %1 写入 %2")
                    .arg(section, file),
                QStringLiteral("完成"), platform::MB_OK);
        } else {
            platform::MessageBox(
                QStringLiteral("Excel ODBC 数据源创建失败！\n无法将数据源 %1 写入 %2")
                    .arg(section, file),
                QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
        }
    } catch (...) {
        // A failure of this helper command ends nothing.
    }
}
