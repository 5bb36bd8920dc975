/*
 * Sets up a logged-in main window for record-view tests and lets a test put a tree selection, list
 * contents, database rows and recording files in place directly. The header constants give the
 * comma-separated captions of the three list kinds for fillList. SetUp must run before the
 * helpers, since each one works through main. TearDown destroys the window and clears the global
 * frmMain.
 */
#include "support/RecordViewFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include "core/ParamL.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "support/DbFixture.h"

const QString kCallRecordingHeader =
    QStringLiteral("序号,录音状态,姓名,电话号码,电话时间,录音时间,录音时长,录音文件名,备注");
const QString kLocalRecordingHeader =
    QStringLiteral("序号,标题,录音时间,录音时长,录音文件名,本地录音状态");
const QString kCallRecordHeader =
    QStringLiteral("序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件");

void RecordViewFixture::SetUp() {
    main = std::make_unique<TfrmMain>();
    // The global frmMain points at the new window until TearDown clears it, after the window is
    // gone.
    frmMain = main.get();
    ParamL->SetUserName(QStringLiteral("alice"));
    main->OpenUserWorkspace();
    // Marks the window as logged in directly.
    main->LoggedIn = true;
}

void RecordViewFixture::TearDown() {
    main.reset();
    frmMain = nullptr;
}

namespace {
QTreeWidgetItem* addPath(QTreeWidget* tree, const QString& root, const QString& child) {
    // Clearing first means each call leaves exactly one path in the tree; the deepest node is
    // returned.
    tree->clear();
    auto* node = new QTreeWidgetItem(tree, {root});
    if (!child.isEmpty()) node = new QTreeWidgetItem(node, {child});
    tree->setCurrentItem(node);
    return node;
}
}  // namespace

void RecordViewFixture::selectNode(const QString& root, const QString& child) {
    addPath(main->tvTree, root, child);
    addPath(main->tvShape, root, child);
}

void RecordViewFixture::fillList(const QString& header, const QStringList& rows) {
    platform::StringGrid& list = *main->sgList->grid();
    const QStringList captions = header.split(QLatin1Char(','));
    list.setColCount(int(captions.size()));
    // One row more than the data, for the captions in row 0; two rows give a row count of 3, with
    // the data in rows 1 and 2.
    list.setRowCount(int(rows.size()) + 1);
    list.setRowTexts(0, captions);
    for (int r = 0; r < rows.size(); ++r) list.setRowTexts(r + 1, rows[r].split(QLatin1Char('|')));
    list.setRow(1);
}

void RecordViewFixture::selectRows(int top, int bottom) {
    main->sgList->grid()->setSelection(top, bottom);
}

int RecordViewFixture::selectedTop() const {
    return main->sgList->grid()->selection().top;
}

void RecordViewFixture::seed(const QString& sql) const {
    sqliteExec(main->UserDbFile, sql);
}

QString RecordViewFixture::putRecording(const QString& relative, const QByteArray& bytes) const {
    const QString path = main->RecordDir + relative;
    // Creates the parent folders of the file first, so a relative path may name subfolders that do
    // not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A file that cannot be opened is reported, but the test goes on and the path is still
    // returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write";
    file.write(bytes);
    return path;
}
