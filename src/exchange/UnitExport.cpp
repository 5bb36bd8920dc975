#include "exchange/UnitExport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "core/KeptFiles.h"
#include "database/CommaText.h"
#include "database/ListFile.h"
#include "exchange/ExcelAccess.h"
#include "platform/AnsiText.h"
#include "platform/BusyWindow.h"
#include "platform/DiskSpace.h"
#include "platform/FileDialogs.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "platform/StringGrid.h"
#include "shell/UnitMain.h"

TfrmExport* frmExport = nullptr;

namespace {

constexpr int kCallRecords = 11;

struct ExportKind {
    int kind;
    const char16_t* columns;
    const char* prefix;
};

// The column lists as the node files hold their fields, blanks included
// (splitting drops them).
const ExportKind kKinds[] = {
    {4,
     u"头像,姓名,职务,单位,部门,手机,手机2,区号,办公电话,电话分机,分机2,其他电话,宅电,传真,"
     u"电子邮件,地址,邮政编码,姓名拼音缩写, 备注,分组标识,标识,序号,状态",
     "Grp"},
    {5,
     u"姓名,职务,手机,手机2,区号,办公电话,电话分机,分机2,其他电话,宅电,传真, \t\t电子邮件,"
     u"主要业务,姓名拼音缩写,备注,部门标识,标识,序列号,状态",
     "Dep"},
    {6,
     u"标题,联系人,手机,办公电话,其他电话,传真,网址,地址,         "
     u"邮政编码,资讯组标识,标识,序号,状态",
     "Res"},
    {kCallRecords, u"序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件", "THJL"},
};

const ExportKind* kindOf(int kind) {
    for (const ExportKind& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

const char16_t* const kPathCaptions[TfrmExport::kMaxDepth] = {
    u"分组", u"二级分组", u"三级分组", u"四级分组", u"五级分组", u"六级分组", u"", u"", u"", u""};

int levelOf(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++level;
    return level;
}

// The next node of a fully expanded tree: the first child, else the next
// sibling of the node or of its nearest ancestor that has one.
QTreeWidgetItem* nextNode(QTreeWidgetItem* node) {
    if (node->childCount() > 0) return node->child(0);
    for (QTreeWidgetItem* n = node; n; n = n->parent()) {
        QTreeWidgetItem* parent = n->parent();
        if (parent) {
            const int at = parent->indexOfChild(n);
            if (at + 1 < parent->childCount()) return parent->child(at + 1);
        } else if (QTreeWidget* tree = n->treeWidget()) {
            const int at = tree->indexOfTopLevelItem(n);
            return at + 1 < tree->topLevelItemCount() ? tree->topLevelItem(at + 1) : nullptr;
        }
    }
    return nullptr;
}

// The main window's writer of a node file of the kind, from the database.
void writeWithMainWindow(int kind, const QString& id) {
    if (!frmMain) return;
    switch (kind) {
        case 4:
            return frmMain->WriteCardGroupCache(id);
        case 5:
            return frmMain->WriteStaffCache(id);
        case 6:
            return frmMain->WriteLocalResourceCache(id);
        case kCallRecords:
            return frmMain->WriteCallRecordCache(id);
        default:
            return;
    }
}

// "Excel 文件|*.xls|..." pairs as Qt's name filters.
QString nameFilters() {
    return QStringLiteral("Excel 文件 (*.xls);;CSV 文件 (*.csv);;*.* (*)");
}

QString startFolder() {
    const QString program = platform::ProgramFolder::path();
    return QFileInfo(program).isWritable() ? program : QDir::homePath();
}

}  // namespace

TfrmExport::TfrmExport(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint),
      grid_(std::make_unique<platform::StringGrid>(1, 1)) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("导出名片"));
    resize(393, 288);
    sgExport = grid_.get();
    GroupBox1 = new QGroupBox(QStringLiteral("选择输出字段"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 24, 361, 193);
    const auto button = [this](const char* name, const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 228, 60, 22);
        return b;
    };
    btnAll = button("btnAll", QStringLiteral("全选(&A)"), 56);
    btnNone = button("btnNone", QStringLiteral("全不选(&N)"), 128);
    btnCancel = button("btnCancel", QStringLiteral("取消(&C)"), 200);
    btnOK = button("btnOK", QStringLiteral("确定(&O)"), 272);
    btnOK->setDefault(true);
    stbExport = new QStatusBar(this);
    stbExport->setObjectName(QStringLiteral("stbExport"));
    stbExport->setAccessibleName(QStringLiteral("stbExport"));
    stbExport->setSizeGripEnabled(false);
    stbExport->setGeometry(0, 260, 393, 28);
    prbExport = new QProgressBar(this);
    prbExport->setObjectName(QStringLiteral("prbExport"));
    prbExport->setAccessibleName(QStringLiteral("prbExport"));
    prbExport->setGeometry(248, 263, 142, 24);
    connect(btnAll, &QPushButton::clicked, this, &TfrmExport::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TfrmExport::btnNoneClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmExport::btnCancelClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmExport::btnOKClick);
}

TfrmExport::~TfrmExport() = default;

void TfrmExport::SetKind(int kind) {
    Kind = kind;
    const ExportKind* k = kindOf(kind);
    if (!k) return;
    ColumnList = QString::fromUtf16(k->columns);
    // The dialog and its file dialog say what they export.
    setWindowTitle(kind == kCallRecords ? QStringLiteral("导出通话记录")
                                        : QStringLiteral("导出名片"));
    prbExport->setValue(0);
    // The window set creates the dialog without owner, so that disabling the
    // main window does not disable it too.
    if (QWidget* over = parentWidget() ? parentWidget() : frmMain)
        move(over->geometry().center() - rect().center());
    show();
}

void TfrmExport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmExport::hideEvent(QHideEvent* event) {
    FormHide();
    QDialog::hideEvent(event);
}

void TfrmExport::FormShow() {
    qDeleteAll(CheckBoxes);
    CheckBoxes.clear();
    const QStringList captions = SplitCommaText(ColumnList);
    const bool callRecords = ColumnList == QString::fromUtf16(kindOf(kCallRecords)->columns);
    OfferedCount = static_cast<int>(captions.size()) - (callRecords ? 0 : 4);
    BoxColumns = 2;
    BoxesPerColumn = (OfferedCount + 1) / 2;
    for (int i = 0; i < BoxColumns; ++i) {
        for (int j = 0; j < BoxesPerColumn; ++j) {
            const int index = i * BoxesPerColumn + j;
            if (index >= OfferedCount) break;
            auto* box = new QCheckBox(captions[index], GroupBox1);
            box->setChecked(true);
            box->move((GroupBox1->width() - 50) * i / 2 + 50,
                      (j + 1) * GroupBox1->height() / (BoxesPerColumn + 1));
            box->show();
            connect(box, &QCheckBox::clicked, this, &TfrmExport::CheckBoxClick);
            CheckBoxes.append(box);
        }
    }
    btnAll->setEnabled(false);
    btnNone->setEnabled(true);
    btnOK->setEnabled(true);
    if (frmMain) {
        frmMain->setEnabled(false);
        if (CacheDir.isEmpty()) CacheDir = frmMain->CacheDir;
    }
}

void TfrmExport::FormHide() {
    qDeleteAll(CheckBoxes);
    CheckBoxes.clear();
    if (frmMain) frmMain->setEnabled(true);
}

void TfrmExport::btnAllClick() {
    for (QCheckBox* box : CheckBoxes) box->setChecked(true);
    setButtonStates();
}

void TfrmExport::btnNoneClick() {
    for (QCheckBox* box : CheckBoxes) box->setChecked(false);
    setButtonStates();
}

void TfrmExport::CheckBoxClick() {
    setButtonStates();
}

void TfrmExport::setButtonStates() {
    bool anyTicked = false, anyUnticked = false;
    for (const QCheckBox* box : CheckBoxes) (box->isChecked() ? anyTicked : anyUnticked) = true;
    btnAll->setEnabled(anyUnticked);
    btnNone->setEnabled(anyTicked);
    btnOK->setEnabled(anyTicked);
}

void TfrmExport::btnCancelClick() {
    hide();
}

bool TfrmExport::canReplace(const QString& fileName) const {
    const QFileInfo target(fileName);
    return !target.exists() || (target.isFile() && target.isWritable());
}

bool TfrmExport::canWriteIn(const QString& fileName) const {
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    return folder.isDir() && folder.isWritable();
}

void TfrmExport::btnOKClick() {
    bool anyTicked = false;
    for (const QCheckBox* box : CheckBoxes) anyTicked |= box->isChecked();
    if (!anyTicked) {
        hide();
        return;
    }
    const QString fileName =
        platform::fileDialogs().saveFileName(this, windowTitle(), startFolder(), nameFilters());
    if (fileName.isEmpty()) {
        hide();
        return;
    }
    // A folder that cannot take a new file is named as such: there is no
    // open file to close.
    if (!canWriteIn(fileName)) {
        platform::MessageBox(QStringLiteral("无法在文件夹中写入文件，请选择其他文件夹：") +
                                 QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()),
                             QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        hide();
        return;
    }
    // A database, a recording or a setting of the program's is never an export's target.
    if (RefuseKeptFile(fileName)) {
        hide();
        return;
    }
    // The old file is replaced only by a whole new one, so it is not deleted here.
    if (!canReplace(fileName)) {
        platform::MessageBox(QStringLiteral("请确认该文件是否已经被打开，若是请先关闭！"),
                             QStringLiteral("提醒"),
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        hide();
        return;
    }
    ExportToFile(fileName);
    hide();
}

int TfrmExport::SubtreeDepth(QTreeWidgetItem* node, int depth) const {
    int deepest = depth;
    for (int i = 0; i < node->childCount(); ++i)
        deepest = std::max(deepest, SubtreeDepth(node->child(i), depth + 1));
    return deepest;
}

void TfrmExport::ExportToFile(const QString& fileName) {
    // The dialog repaints and takes its input while the rows are gathered and
    // written; it stays busy, so no second export starts inside this one.
    const platform::BusyWindow busy(this);
    // A close of the main window waits as well: it would end the program
    // before the file is whole and its success told.
    const platform::BusyWindow mainBusy(frmMain);
    stbExport->showMessage(QStringLiteral("正在整理数据...."));
    platform::BusyWindow::TakeEvents();
    std::pair<QTreeWidgetItem*, QTreeWidgetItem*> nodes{nullptr, nullptr};
    if (SelectedNodes) {
        nodes = SelectedNodes();
    } else if (frmMain && !frmMain->tvShape->selectedItems().isEmpty() &&
               !frmMain->tvTree->selectedItems().isEmpty()) {
        nodes = {frmMain->tvShape->selectedItems().first(),
                 frmMain->tvTree->selectedItems().first()};
    }
    int depth = 0;
    if (nodes.first && Kind != kCallRecords)
        depth = std::min(SubtreeDepth(nodes.first, 0) + levelOf(nodes.first), int(kMaxDepth));
    CollectRows(nodes.first, nodes.second, depth);
    if (sgExport->rowCount() <= 1) {
        platform::MessageBox(Kind == kCallRecords ? QStringLiteral("没有通话记录！")
                                                  : QStringLiteral("所选分组内没有名片！"),
                             QStringLiteral("提示"), platform::MB_OK);
        return;
    }
    if (QFileInfo(fileName).suffix().toUpper() == QLatin1String("XLS")) {
        stbExport->showMessage(QStringLiteral("导出到Excel文件..."));
        TExcel excel(fileName, prbExport, false);
        excel.WriteGrid(fileName, sgExport);
        return;
    }
    writeCsv(fileName);
}

// A visible bar repaints at once on every change of its text, which would
// cost more than the export itself; it is moved a few times a second and at
// the end of each node. A step shown after the interval also lets the
// window's other messages run, so it repaints while tens of thousands of rows
// are gathered.
void TfrmExport::stepProgress(int value) {
    constexpr int kIntervalMs = 40;
    const bool due = progressShown_.elapsed() >= kIntervalMs;
    if (!due && value < prbExport->maximum()) return;
    prbExport->setValue(value);
    if (!due) return;
    platform::BusyWindow::TakeEvents();
    progressShown_.restart();
}

QString TfrmExport::cacheFileOf(const QString& id) const {
    const ExportKind* k = kindOf(Kind);
    QString dir = CacheDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
    return dir + QString::fromLatin1(k ? k->prefix : "") + id + QStringLiteral(".tmp");
}

QStringList TfrmExport::readNodeFile(const QString& id) {
    const QString path = cacheFileOf(id);
    // The ask-to-save step empties the cache folder: a node's file is written
    // anew from the database before it is read.
    if (!ListFileExists(path)) {
        if (WriteMissingCache)
            WriteMissingCache(Kind, id);
        else
            writeWithMainWindow(Kind, id);
    }
    if (!ListFileExists(path)) return {};
    return LoadListFile(path);
}

void TfrmExport::addRows(QTreeWidgetItem* nameNode, const QStringList& lines, int depth) {
    if (lines.isEmpty()) return;
    prbExport->setRange(0, static_cast<int>(lines.size()));
    // Path values: the name of the ancestor at each level, the node's own
    // name at its level, one blank below it.
    QStringList path(depth, QStringLiteral(" "));
    for (QTreeWidgetItem* n = nameNode; n && n->parent(); n = n->parent()) {
        const int level = levelOf(n);
        if (level <= depth) path[level - 1] = n->text(0);
    }
    // The rows go straight into the grid; the unused room is cut at the end.
    const int first = sgExport->rowCount();
    int row = first;
    sgExport->setRowCount(first + static_cast<int>(lines.size()) - 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = SplitCommaText(lines[i]);
        if (fields.size() < OfferedCount) {
            platform::messages().beep();
            platform::MessageBox(QStringLiteral("数据错误: ") + nameNode->text(0) + u'(' +
                                     lines[i] + QStringLiteral(")\n跳过该记录！"),
                                 QStringLiteral("警告！！！"),
                                 platform::MB_OK | platform::MB_ICONWARNING);
            lastBadLine_ = lines[i];
            continue;
        }
        // The row is packed once: cell by cell would move its text for every cell.
        QStringList cells = path;
        cells.reserve(depth + qsizetype(ticked_.size()));
        for (const int k : ticked_)
            cells.append(fields[k].isEmpty() ? QStringLiteral(" ") : fields[k]);
        sgExport->setRowTexts(row, std::move(cells));
        stepProgress(++row - first);
    }
    sgExport->setRowCount(row);
}

void TfrmExport::CollectRows(QTreeWidgetItem* idNode, QTreeWidgetItem* nameNode, int depth) {
    depth = std::clamp(depth, 0, int(kMaxDepth));
    const QStringList captions = SplitCommaText(ColumnList);
    QStringList header;
    for (int k = 0; k < depth; ++k) header.append(QString::fromUtf16(kPathCaptions[k]));
    progressShown_.start();
    ticked_.clear();
    for (int k = 0; k < OfferedCount && k < captions.size(); ++k) {
        if (!CheckBoxes.value(k) || !CheckBoxes[k]->isChecked()) continue;
        header.append(captions[k]);
        ticked_.push_back(k);
    }
    sgExport->setRowCount(1);
    sgExport->setColCount(static_cast<int>(header.size()));
    sgExport->setRowTexts(0, header);
    lastBadLine_.clear();
    if (!idNode || !nameNode) return;
    const int startLevel = levelOf(idNode);
    if (startLevel == 0) {
        if (idNode->childCount() == 0 || nameNode->childCount() == 0) return;
        idNode = idNode->child(0);
        nameNode = nameNode->child(0);
    }
    try {
        do {
            addRows(nameNode, readNodeFile(idNode->text(0)), depth);
            idNode = nextNode(idNode);
            nameNode = nextNode(nameNode);
        } while (idNode && nameNode && levelOf(idNode) > startLevel);
    } catch (const ListFileError&) {
        platform::MessageBox(QStringLiteral("导出数据失败，数据错误: ") + nameNode->text(0) + u'(' +
                                 lastBadLine_ + u')',
                             QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
    }
}

void TfrmExport::writeCsv(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    stbExport->showMessage(QStringLiteral("导出到") +
                           (suffix.isEmpty() ? QString() : u'.' + suffix) +
                           QStringLiteral("文件..."));
    prbExport->setRange(0, sgExport->rowCount());
    progressShown_.start();
    // One text for the whole file: lines of comma text, CR LF after each.
    QString text;
    text.reserve(qsizetype(sgExport->rowCount()) * sgExport->colCount() * 8);
    for (int r = 0; r < sgExport->rowCount(); ++r) {
        AppendGridRow(text, *sgExport, r);
        text.append(u"\r\n");
        stepProgress(r + 1);
    }
    QString error;
    const QByteArray bytes = platform::toAnsi(text);
    if (!platform::SaveWholeFile(fileName, bytes, &error))
        platform::MessageBox(QStringLiteral("导出数据出错:") +
                                 platform::WriteFailureText(fileName, bytes.size(), error),
                             QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONERROR);
}
