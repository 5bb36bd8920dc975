/*
 * Lists the recordings that the telephone's call records name and lets the user tick which ones to
 * fetch before the received database is unpacked. FillList turns each comma text line from
 * ExportCallList into a grid row. splitRemoteFolder then moves the telephone folder into a hidden
 * column and blanks the tick of rows whose file the fetch would refuse. Ticks are counted in
 * tickedCount_, which is shown in lblCount and passed to frmCom as FetchTotal. Export writes the
 * ticked paths to frmCom's record list and starts the receive. Cancel, Escape and closing all have
 * frmCom unpack without recordings, and the main window stays disabled while the list shows.
 */
#include "transfer/ExportRecList.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/RecordingPaths.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/SafeSave.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/ColumnWidths.h"
#include "shell/UnitMain.h"
#include "shell/UnitSearch.h"
#include "transfer/PickerQueries.h"
#include "transfer/TransferText.h"
#include "transfer/UnitCom.h"

TExportRec* ExportRec = nullptr;

namespace {

// Columns as the header row in FormShow names them: 0 the tick, 5 the duration, 7 the file name, 8
// the ID, and 9 the telephone folder, which has no title.
constexpr int kTickCol = 0;
constexpr int kSecondsCol = 5;
constexpr int kFileCol = 7;
constexpr int kIdCol = 8;
constexpr int kFolderCol = 9;
// The first of these prefixes that a path starts with is stripped; each ends in "/", so folder
// plus file gives the full path back in CollectTicked.
const char* const kRemoteFolders[] = {"/mnt/mmc/record/", "/data/local/record/"};
// The two tick texts; an empty tick cell marks a row that can be neither ticked nor unticked.
const QString kTicked = QStringLiteral("1");
const QString kUnticked = QStringLiteral("0");

// The button is owned by the panel, named for lookup, and its click runs handler on the dialog.
QPushButton* addButton(TExportRec* window, QWidget* panel, QBoxLayout* row, const char* name,
                       const QString& text, void (TExportRec::*handler)()) {
    auto* button = new QPushButton(text, panel);
    button->setObjectName(QString::fromLatin1(name));
    row->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, window, handler);
    return button;
}

// The receive is told how many recordings to expect; nothing happens while frmCom is null.
void setFetchTotal(int count) {
    if (frmCom) frmCom->FetchTotal = count;
}

}  // namespace

TExportRec::TExportRec(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ExportRec"));
    setWindowTitle(QStringLiteral("电话端录音内容"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("TExportRec { background-color: #a6caf0; }"));
    resize(1109, 527);
    buildControls();
}

// Set first, so that hide and close events arriving during teardown neither re-enable the main
// window nor start an unpack.
TExportRec::~TExportRec() {
    leaving_ = true;
}

void TExportRec::buildControls() {
    auto* column = new QVBoxLayout(this);
    column->addWidget(buildTopPanel());
    // Ten columns and only the header row; the first column is fixed and holds the ticks.
    grid_ = std::make_unique<platform::StringGrid>(10, 1);
    grid_->setFixedCols(1);
    const int widths[] = {21, 104, 130, 91, 99, 102, 123, 97, 64, 64};
    for (int col = 0; col < 10; ++col) grid_->setColWidth(col, widths[col]);
    strngrdRecLst = new platform::StringGridView(grid_.get(), this);
    strngrdRecLst->setObjectName(QStringLiteral("strngrdRecLst"));
    strngrdRecLst->setAccessibleName(QStringLiteral("strngrdRecLst"));
    strngrdRecLst->setRowSelect(false);
    strngrdRecLst->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The phone number, recording time and file name show whole in the font in use.
    const QFontMetricsF cells(strngrdRecLst->font());
    const std::pair<int, const char16_t*> longest[] = {
        {2, shell::kLongestPhone}, {4, shell::kLongestDateTime}, {7, shell::kLongestRecordingFile}};
    // Each of the three columns grows to fit its longest possible text in the grid's font, and
    // never shrinks below the width set above.
    for (const auto& [col, text] : longest)
        grid_->setColWidth(
            col, std::max(grid_->colWidth(col), shell::TextRoom(QString::fromUtf16(text), cells)));
    // Both toggling a check and clicking a fixed cell reach one handler, which sorts for row 0 and
    // ticks otherwise.
    strngrdRecLst->gridModel()->setCheckColumn(kTickCol);
    connect(strngrdRecLst->gridModel(), &platform::StringGridModel::checkToggled, this,
            &TExportRec::strngrdRecLstFixedCellClick);
    connect(strngrdRecLst, &platform::StringGridView::fixedCellClicked, this,
            &TExportRec::strngrdRecLstFixedCellClick);
    Search_ = new QMenu(this);
    Search_->setObjectName(QStringLiteral("Search"));
    Search_->addAction(QStringLiteral("查询"));
    strngrdRecLst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strngrdRecLst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Search_->popup(strngrdRecLst->mapToGlobal(at)); });
    column->addWidget(strngrdRecLst, 1);
    column->addWidget(buildBottomPanel());
}

QWidget* TExportRec::buildTopPanel() {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    btnAllS =
        addButton(this, panel, row, "btnAllS", QStringLiteral("全部"), &TExportRec::btnAllSClick);
    ReciveBtn = addButton(this, panel, row, "ReciveBtn", QStringLiteral("已接"),
                          &TExportRec::ReciveBtnClick);
    DialedBtn = addButton(this, panel, row, "DialedBtn", QStringLiteral("已拨"),
                          &TExportRec::DialedBtnClick);
    UnlistenBtn = addButton(this, panel, row, "UnlistenBtn", QStringLiteral("未接"),
                            &TExportRec::UnlistenBtnClick);
    LcoalBtn = addButton(this, panel, row, "LcoalBtn", QStringLiteral("本地 "),
                         &TExportRec::LcoalBtnClick);
    lblRes = new QLabel(QStringLiteral("请选择需要导入的录音记录"), panel);
    lblRes->setObjectName(QStringLiteral("lblRes"));
    lblRes->setAlignment(Qt::AlignCenter);
    QFont big = lblRes->font();
    big.setPixelSize(30);
    lblRes->setFont(big);
    row->addWidget(lblRes, 1);
    btnSearch = addButton(this, panel, row, "btnSearch", QStringLiteral("查询"),
                          &TExportRec::btnSearchClick);
    return panel;
}

QWidget* TExportRec::buildBottomPanel() {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    lblSel = new QLabel(QStringLiteral("选择:"), panel);
    lblSel->setObjectName(QStringLiteral("lblSel"));
    row->addWidget(lblSel);
    btnAll =
        addButton(this, panel, row, "btnAll", QStringLiteral("全选"), &TExportRec::btnAllClick);
    btnIns =
        addButton(this, panel, row, "btnIns", QStringLiteral("反选"), &TExportRec::btnInsClick);
    btnUn = addButton(this, panel, row, "btnUn", QStringLiteral("不选"), &TExportRec::btnUnClick);
    lblCount = new QLabel(QStringLiteral("0"), panel);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    row->addWidget(lblCount, 1);
    btnExport = addButton(this, panel, row, "btnExport", QStringLiteral("导入到计算机"),
                          &TExportRec::btnExportClick);
    btnCancel = addButton(this, panel, row, "btnCancel", QStringLiteral("取消 "),
                          &TExportRec::btnCancelClick);
    return panel;
}

// ---------------------------------------------------------------- window

void TExportRec::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring the minimised window keeps the ticks.
    if (!event->spontaneous()) FormShow();
}

void TExportRec::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A spontaneous hide such as minimising leaves the main window disabled.
    if (!leaving_ && !event->spontaneous()) FormHide();
}

void TExportRec::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!leaving_) FormClose();
}

// Escape goes on without recordings too, never leaving the received
// database half done.
void TExportRec::reject() {
    btnCancelClick();
}

void TExportRec::FormShow() {
    tickedCount_ = 0;
    sortAscending_ = true;
    grid_->setRowTexts(
        0, SplitCommaText(u" ,姓名,电话号码,状态,录音时间,录音时长,备注,录音文件名,ID,"));
    // Width -1 keeps the folder column out of view; its text is still read by CollectTicked.
    grid_->setColWidth(kFolderCol, -1);
    const picker::Queries all = picker::AllRecordings();
    FillList(all.voice, all.leaveWord);
    lblRes->setText(QStringLiteral("全部内容"));
    // Disabled for as long as the list shows; FormHide enables it again.
    if (frmMain) frmMain->setEnabled(false);
    // 3 is the preset of the "全部" filter, which the search panel is opened with.
    rangePreset_ = 3;
}

void TExportRec::FormHide() {
    if (frmMain) frmMain->setEnabled(true);
}

void TExportRec::FormClose() {
    btnCancelClick();
}

void TExportRec::btnCancelClick() {
    hide();
    // Hidden first, so that the unpack proceeds without this list on top.
    if (frmCom) frmCom->UnpackWithoutRecordings();
}

// ---------------------------------------------------------------- list

void TExportRec::FillList(const QString& voiceSql, const QString& leaveWordSql) {
    QStringList lines;
    // Without a database object no lines come back, and the list shows empty.
    if (DBApp) DBApp->ExportCallList(lines, voiceSql, leaveWordSql);
    tickedCount_ = 0;
    const platform::StringGrid::UpdateScope update(*grid_);
    // One row per line plus the header; with no lines only the header is left.
    grid_->setRowCount(int(lines.size()) + 1);
    if (lines.isEmpty()) {
        // Only a search reports an empty result; an empty filter just shows an empty list.
        if (searching_)
            platform::MessageBox(QStringLiteral("查询结果不存在！ "), QStringLiteral("提醒"),
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    // Rows are cleared so that cells a new line's fields do not reach hold nothing from the
    // previous fill.
    ClearRows();
    for (int k = 0; k < lines.size(); ++k) {
        grid_->setRowTexts(k + 1, SplitCommaText(lines[k]));
        splitRemoteFolder(k + 1);
    }
    // tickedCount_ was reset above, so a fill of 12 lines reads "已选择 0/12 条".
    showCount(QStringLiteral("已选择 "), int(lines.size()));
}

void TExportRec::ClearRows() {
    for (int row = 1; row < grid_->rowCount(); ++row) grid_->clearRow(row);
}

// The list shows the file name without the telephone's recording folder,
// which goes to the hidden column. A row whose file the fetch would refuse
// is shown but cannot be ticked.
void TExportRec::splitRemoteFolder(int row) {
    // The full path is read before any stripping; it is what LocalRecordingPath checks below. For
    // example, "/mnt/mmc/record/a.amr" shows as "a.amr" with "/mnt/mmc/record/" in column 9.
    const QString path = grid_->cell(kFileCol, row);
    for (const char* folder : kRemoteFolders) {
        const QLatin1String prefix(folder);
        if (!path.startsWith(prefix)) continue;
        grid_->setCell(kFileCol, row, path.mid(prefix.size()));
        grid_->setCell(kFolderCol, row, prefix);
        break;
    }
    // Without the main window the temporary folder stands in as the base; an empty local path
    // means the fetch would refuse the file, so the tick cell is blanked.
    const QString base = frmMain ? frmMain->RecordDir : QDir::tempPath();
    if (LocalRecordingPath(base, path).isEmpty()) grid_->setCell(kTickCol, row, QString());
}

bool TExportRec::tickable(int row) const {
    const QString& tick = grid_->cell(kTickCol, row);
    return tick == kTicked || tick == kUnticked;
}

void TExportRec::showCount(const QString& prefix, int total) {
    lblCount->setText(prefix + QString::number(tickedCount_) + '/' + QString::number(total) +
                      QStringLiteral(" 条"));
    setFetchTotal(tickedCount_);
}

// ---------------------------------------------------------------- ticks

void TExportRec::strngrdRecLstFixedCellClick(int col, int row) {
    if (row == 0) {
        sortByColumn(col);
        return;
    }
    // Only the tick column of a row that can be ticked reacts; blank tick cells are ignored.
    if (col != kTickCol || row >= grid_->rowCount() || !tickable(row)) return;
    setTick(row, grid_->cell(kTickCol, row) != kTicked);
    showCount(QStringLiteral("已选择"), grid_->rowCount() - 1);
}

// Durations and ids compare as numbers, the rest as text; one direction for
// every column, turned after each sort.
void TExportRec::sortByColumn(int col) {
    if (!frmMain) return;
    // SortGrid's third argument asks for a text comparison, so columns 5 and 8 compare as numbers.
    // The direction flips on every sort whatever the column, so sorting column 2 and then column 4
    // sorts column 4 descending.
    const bool numeric = col == kSecondsCol || col == kIdCol;
    frmMain->SortGrid(grid_.get(), col, !numeric, sortAscending_);
    sortAscending_ = !sortAscending_;
}

void TExportRec::setTick(int row, bool ticked) {
    grid_->setCell(kTickCol, row, ticked ? kTicked : kUnticked);
    // The count follows each change; callers pass the opposite of the cell's current tick, so it
    // rises or falls by one.
    tickedCount_ += ticked ? 1 : -1;
}

// Rows that cannot be ticked hold neither tick and are never changed.
void TExportRec::changeTicks(bool tickUnticked, bool untickTicked) {
    // The else keeps a row flipped by the first branch from being flipped back, so "反选" inverts
    // each row once.
    for (int row = 1; row < grid_->rowCount(); ++row) {
        const QString tick = grid_->cell(kTickCol, row);
        if (tick == kUnticked && tickUnticked)
            setTick(row, true);
        else if (tick == kTicked && untickTicked)
            setTick(row, false);
    }
    showCount(QStringLiteral("已选择 "), grid_->rowCount() - 1);
}

void TExportRec::btnAllClick() {
    changeTicks(true, false);
}

void TExportRec::btnInsClick() {
    changeTicks(true, true);
}

void TExportRec::btnUnClick() {
    changeTicks(false, true);
}

// ---------------------------------------------------------------- filters

void TExportRec::filter(const QString& voiceSql, const QString& leaveWordSql, const QString& title,
                        int preset) {
    FillList(voiceSql, leaveWordSql);
    lblRes->setText(title);
    rangePreset_ = preset;
}

void TExportRec::btnAllSClick() {
    const picker::Queries q = picker::AllFilter();
    filter(q.voice, q.leaveWord, QStringLiteral("全部内容"), 3);
}

void TExportRec::ReciveBtnClick() {
    // The direction filters list calls only, with no leave-word query, while the local filter
    // lists only leave-words.
    filter(picker::DirectionFilter(0).voice, QString(), QStringLiteral("已接全部内容"), 0);
}

void TExportRec::DialedBtnClick() {
    filter(picker::DirectionFilter(1).voice, QString(), QStringLiteral("已拨全部内容"), 1);
}

void TExportRec::UnlistenBtnClick() {
    filter(picker::DirectionFilter(2).voice, QString(), QStringLiteral("未接全部内容"), 2);
}

void TExportRec::LcoalBtnClick() {
    filter(QString(), picker::LocalFilter().leaveWord, QStringLiteral("本地全部内容"), 4);
}

// ---------------------------------------------------------------- search

void TExportRec::btnSearchClick() {
    if (!SearchPanel) return;
    // The search panel starts from the preset of the filter last shown and runs Search with the
    // values entered.
    SearchPanel->ShowFor(rangePreset_, this, [this](const RecordSearchValues& v) {
        Search(v.keyword1, v.keyword2, v.inverted, v.dated, v.range, v.stopTime, v.startTime,
               v.stopDate, v.startDate);
    });
}

void TExportRec::Search(const QString& keyword1, const QString& keyword2, bool inverted, bool dated,
                        const QString& range, const QString& stopTime, const QString& startTime,
                        const QString& stopDate, const QString& startDate) {
    const picker::Queries q = picker::BuildSearch(
        {keyword1, keyword2, inverted, dated, range, stopTime, startTime, stopDate, startDate});
    // Every search that finds nothing says so, and only a search does.
    searching_ = true;
    FillList(q.voice, q.leaveWord);
    searching_ = false;
    lblRes->setText(QStringLiteral("查询结果"));
}

// ---------------------------------------------------------------- fetch

void TExportRec::CollectTicked(QStringList& paths) const {
    for (int row = 1; row < grid_->rowCount(); ++row) {
        if (grid_->cell(kTickCol, row) != kTicked) continue;
        // A path outside both telephone folders has an empty column 9 and stays whole in column 7.
        paths.append(grid_->cell(kFolderCol, row) + grid_->cell(kFileCol, row));
    }
}

bool TExportRec::writeRecordList(const QStringList& paths) const {
    QByteArray text;
    // One path per line in the ANSI code page, each ended by CRLF.
    for (const QString& path : paths) text += platform::toAnsi(path) + "\r\n";
    return platform::SaveWholeFile(frmCom->RecordListPath(), text);
}

void TExportRec::btnExportClick() {
    if (!frmMain || !frmCom) return;
    // Lists from before are removed first, so a pick that ends without writing leaves neither of
    // them behind.
    QFile::remove(frmCom->RecordListPath());
    QFile::remove(frmMain->CacheDir + QStringLiteral("del.list"));
    QStringList paths;
    CollectTicked(paths);
    // With nothing ticked, the dialog stays open and nothing is started.
    if (paths.isEmpty()) {
        platform::MessageBox(QStringLiteral("请选择要导入的录音记录！"), QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    if (!writeRecordList(paths)) {
        platform::MessageBox(QStringLiteral("不能写入录音列表：") + frmCom->RecordListPath(),
                             QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    hide();
    // The receive starts once the dialog is hidden and the list is saved.
    frmCom->StartReceive(false);
    // A fetch that could not start still takes the records in.
    if (!frmCom->isVisible()) frmCom->UnpackWithoutRecordings();
}
