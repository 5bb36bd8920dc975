// The export dialog over small node files and twin trees: rows collected
// with their group paths, written as CSV bytes or as a workbook.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "database/ListFile.h"
#include "exchange/UnitExport.h"
#include "platform/AnsiText.h"
#include "platform/StringGrid.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"
#include "support/XlsFiles.h"

namespace {

// A card line of the node files: 23 fields, the name second.
QString cardLine(const QString& name, const QString& mobile = "139", const QString& notes = {}) {
    // Twenty-three empty strings joined by commas give a line of 22 commas. Only the fields these
    // tests read back are filled. Field 0 shows as the "0" under the avatar caption. Field 1 is
    // the name. Field 5 comes out under the mobile caption in the CSV cases, since box k stands
    // for field k there. Field 18 carries the notes of the workbook test.
    QStringList f(23);
    f[0] = "0";
    f[1] = name;
    f[5] = mobile;
    f[18] = notes;
    return f.join(u',');
}

// Keeps two parallel trees, ids and names, whose items at the same position form one node. It also
// keeps a temporary cache folder, scripted message boxes and save dialogs, and the dialog under
// test wired to all of them.
class ExportTest : public ::testing::Test {
protected:
    // Wires the dialog to the fixture. It reads node files from the temporary folder, asks
    // SelectedNodes for the pair chosen by select(), and reports each node whose file is absent
    // through WriteMissingCache.
    void SetUp() override {
        // One column per tree, so an item built from a single text fills it.
        ids.setColumnCount(1);
        names.setColumnCount(1);
        dialog.CacheDir = folder.path();
        // The lambda captures this, not the pointers, so a later select() changes what the dialog
        // sees without rewiring.
        dialog.SelectedNodes = [this] { return std::make_pair(selectedId, selectedName); };
        // Only records the id and writes no file, so a missing node file stays missing and gives
        // no rows. The gathering test replaces this hook with one that writes the file.
        dialog.WriteMissingCache = [this](int, const QString& id) { written << id; };
    }

    // A node in both trees; the root when parent is null.
    std::pair<QTreeWidgetItem*, QTreeWidgetItem*> node(
        std::pair<QTreeWidgetItem*, QTreeWidgetItem*> parent, const QString& id,
        const QString& name) {
        // Builds the item in both trees at once, so the returned pair keeps the same position in
        // each. A null parent side puts the item at the top level of that tree.
        auto* i = parent.first ? new QTreeWidgetItem(parent.first, {id})
                               : new QTreeWidgetItem(&ids, {id});
        auto* n = parent.second ? new QTreeWidgetItem(parent.second, {name})
                                : new QTreeWidgetItem(&names, {name});
        return {i, n};
    }
    void nodeFile(const QString& name, const QStringList& rows) {
        // Every node file starts with a "header" line before its rows. The row counts below show
        // that this first line is never read as a record: it would otherwise be warned about as a
        // short line.
        SaveListFile(folder.file(name), QStringList{"header"} + rows);
    }
    void select(std::pair<QTreeWidgetItem*, QTreeWidgetItem*> n) {
        selectedId = n.first;
        selectedName = n.second;
    }
    // The kind number picks the column set: 4 gives 19 boxes, 5 staff columns, 6 nine boxes and 11
    // seven.
    void open(int kind) { dialog.SetKind(kind); }
    // Row 0 is the caption row. Data rows follow in the order the nodes were visited.
    QStringList gridRow(int r) const { return dialog.sgExport->rowTexts(r); }
    // Answers an empty array when the file cannot be opened, so a missing file compares unequal
    // instead of failing the test.
    QByteArray bytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempProgramFolder folder;
    // Collects every message box shown, with its text, caption and icon, and counts beeps; texts()
    // lists the shown texts in order.
    ScopedScriptedMessages messages;
    // answer() scripts the path the next save dialog returns; asked records each dialog's title
    // and filter.
    ScopedScriptedFileDialogs dialogs;
    QTreeWidget ids, names;
    QTreeWidgetItem* selectedId = nullptr;
    QTreeWidgetItem* selectedName = nullptr;
    QStringList written;
    // Declared last, so it is built after, and destroyed before, the folder, scripted services and
    // trees that SetUp wires it to.
    TfrmExport dialog;
};

// With the root selected, the rows come in visiting order: 客户 (Grp1), then its child 北京 (Grp3),
// then 朋友 (Grp2). The files were saved in a different order, so the grid order follows the tree,
// not the files. The path starts below the root, and a row one level short of the deepest gets a
// single blank in the second path column.
TEST_F(ExportTest, FromARootEveryGroupBelowWithItsPathAndNotTheRootsOwnList) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    node(a, "3", "北京");
    node(root, "2", "朋友");
    nodeFile("Grp1.tmp", {cardLine("甲")});
    nodeFile("Grp3.tmp", {cardLine("乙")});
    nodeFile("Grp2.tmp", {cardLine("丙")});
    select(root);
    open(4);
    // Kind 4 offers 19 columns, one box each.
    EXPECT_EQ(dialog.CheckBoxes.size(), 19);
    dialog.ExportToFile(folder.file("out.csv"));
    ASSERT_EQ(dialog.sgExport->rowCount(), 4);
    EXPECT_EQ(gridRow(0).mid(0, 4), (QStringList{"分组", "二级分组", "头像", "姓名"}));
    EXPECT_EQ(gridRow(1).mid(0, 4), (QStringList{"客户", " ", "0", "甲"}));
    EXPECT_EQ(gridRow(2).mid(0, 4), (QStringList{"客户", "北京", "0", "乙"}));
    EXPECT_EQ(gridRow(3).mid(0, 4), (QStringList{"朋友", " ", "0", "丙"}));
    // All three group files exist, so the only id that could appear here is the root's, and it is
    // not asked for.
    EXPECT_FALSE(written.contains("名片管理"));
}

// A selected leaf group exports only its own cards: one caption row plus two cards gives three
// rows, with a single path column.
TEST_F(ExportTest, AGroupWithoutSubgroupsHasOnePathColumn) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    node(root, "2", "朋友");
    nodeFile("Grp1.tmp", {cardLine("甲"), cardLine("乙")});
    nodeFile("Grp2.tmp", {cardLine("丙")});
    select(a);
    open(4);
    dialog.ExportToFile(folder.file("out.csv"));
    ASSERT_EQ(dialog.sgExport->rowCount(), 3) << "the sibling group is not exported";
    EXPECT_EQ(gridRow(0)[0], "分组");
    EXPECT_EQ(gridRow(2)[0], "客户");
}

// Builds a chain of seven departments and selects the deepest, so each row carries seven path
// columns. Only the first six have captions; the seventh caption is empty.
TEST_F(ExportTest, SevenLevelsGiveEmptyPathCaptionsBelowTheSixth) {
    auto n = node({}, "内部通讯", "内部通讯");
    for (int level = 1; level <= 7; ++level)
        n = node(n, QString::number(level), "部" + QString::number(level));
    // A staff line has 19 fields, each "x" here. Staff node files use the Dep prefix where card
    // groups use Grp.
    QStringList staff(19, "x");
    nodeFile("Dep7.tmp", {staff.join(u',')});
    select(n);
    open(5);
    dialog.ExportToFile(folder.file("out.csv"));
    ASSERT_EQ(dialog.sgExport->rowCount(), 2);
    EXPECT_EQ(gridRow(0)[5], "六级分组");
    EXPECT_EQ(gridRow(0)[6], "");
    EXPECT_EQ(gridRow(1)[6], "部7");
    // The empty seventh caption shows in the CSV header as two commas in a row after the sixth
    // caption.
    EXPECT_TRUE(
        bytes(folder.file("out.csv"))
            .startsWith(platform::toAnsi("分组,二级分组,三级分组,四级分组,五级分组,六级分组,,")));
}

// The selection is 客户 at level one; below it, 北京 has a file and 中关村, three levels down, has one.
// The deepest node sets four path columns. 北京's card fills two of them and gets a blank in each of
// the other two. 客户 and 海淀 have no file, so they are reported missing and contribute no rows.
TEST_F(ExportTest, ALevelTwoRecordHasBlanksBelowItsLevel) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    const auto b = node(a, "2", "北京");
    node(node(b, "3", "海淀"), "4", "中关村");
    nodeFile("Grp2.tmp", {cardLine("甲")});
    nodeFile("Grp4.tmp", {cardLine("乙")});
    select(a);
    open(4);
    dialog.ExportToFile(folder.file("out.csv"));
    ASSERT_EQ(dialog.sgExport->rowCount(), 3);
    EXPECT_EQ(gridRow(0).mid(0, 4), (QStringList{"分组", "二级分组", "三级分组", "四级分组"}));
    EXPECT_EQ(gridRow(1).mid(0, 5), (QStringList{"客户", "北京", " ", " ", "0"}));
    EXPECT_EQ(gridRow(2).mid(0, 5), (QStringList{"客户", "北京", "海淀", "中关村", "0"}));
    // Only the ids whose files were absent are reported, in visiting order: 客户 before 海淀.
    EXPECT_EQ(written, (QStringList{"1", "3"})) << "only the missing files are written";
}

// Past ten levels the path stops at the tenth; the row is still exported.
TEST_F(ExportTest, ANodeBelowTheTenthLevelKeepsTheFirstTenOfItsPath) {
    // Twelve groups deep with the deepest selected. The path keeps 组1 to 组10, and 组11 and 组12 are
    // dropped. The avatar then lands in column 10 and the name in column 11.
    auto n = node({}, "名片管理", "名片管理");
    for (int level = 1; level <= 12; ++level)
        n = node(n, QString::number(level), "组" + QString::number(level));
    nodeFile("Grp12.tmp", {cardLine("深")});
    select(n);
    open(4);
    dialog.ExportToFile(folder.file("out.csv"));
    ASSERT_EQ(dialog.sgExport->rowCount(), 2);
    EXPECT_EQ(gridRow(1).mid(0, 11), (QStringList{"组1", "组2", "组3", "组4", "组5", "组6", "组7",
                                                  "组8", "组9", "组10", "0"}));
    EXPECT_EQ(gridRow(1)[11], "深");
}

// The second card's name holds a comma and its mobile is empty. The workbook still reads back cell
// for cell as the grid, blanks included, over three rows: captions and two cards.
TEST_F(ExportTest, AWorkbookReadsBackAsTheCollectedTable) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    nodeFile("Grp1.tmp", {cardLine("甲", "139"), cardLine("乙, 丙", "")});
    select(a);
    open(4);
    dialog.ExportToFile(folder.file("out.xls"));
    // A workbook export ends with the success box. The CSV exports in these tests show none.
    EXPECT_EQ(messages.texts(), QStringList{"导出数据成功！"});
    const XlsSheet sheet = readXlsSheet(folder.file("out.xls"));
    ASSERT_EQ(sheet.rows, 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(sheet.cells[r], gridRow(r)) << "row " << r;
}

// A workbook export killed while writing leaves its copy beside the file:
// the next export of that file removes it, and only what its own saves make.
TEST_F(ExportTest, TheNextExportOfAWorkbookRemovesItsKilledCopy) {
    // Five leftover files are made. Only the one with the leading dot, the target's name, an
    // eight-character part and .new matches the program's copy for out.xls. The others differ in
    // target, middle part, ending or prefix.
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    nodeFile("Grp1.tmp", {cardLine("甲", "139")});
    // Only a copy under the program's hidden name is the program's.
    const QStringList others{".telcompanion-other.xls.89abcdef.new", "out.xls.notes.new",
                             "out.xls.0123abcd", "out.xls.0123abcd.new"};
    for (const QString& name : others + QStringList{".telcompanion-out.xls.0123abcd.new"})
        ASSERT_TRUE(writeFileBytes(folder.file(name), "half"));
    select(a);
    open(4);
    dialog.ExportToFile(folder.file("out.xls"));
    EXPECT_EQ(messages.texts(), QStringList{"导出数据成功！"});
    // After the export, only the matching copy is gone. No copy of this export remains beside
    // out.xls.
    QStringList expected = others + QStringList{"out.xls"};
    expected.sort();
    // QDir::Hidden is needed for dot-named files to be listed on Unix.
    EXPECT_EQ(QDir(folder.path()).entryList({"*.xls*"}, QDir::Files | QDir::Hidden, QDir::Name),
              expected);
}

// Gathering many groups' rows takes long; the window's messages (its
// repaints, its timers) run between the groups meanwhile, not only at the end.
TEST_F(ExportTest, TheWindowTakesItsMessagesWhileRowsAreGathered) {
    // Four groups whose files are written only when asked for, each after a blocking 60 ms sleep:
    // about 240 ms in all, with no event processing inside the sleeps.
    const auto root = node({}, "名片管理", "名片管理");
    for (int g = 1; g <= 4; ++g) node(root, QString::number(g), "组" + QString::number(g));
    // Each group's file is written when first read, slowly, as from a large table.
    dialog.WriteMissingCache = [this](int, const QString& id) {
        QTest::qSleep(60);
        nodeFile("Grp" + id + ".tmp", {cardLine("张" + id)});
    };
    select(root);
    open(4);
    // A zero-interval timer ticks once per pass of the event loop. Counting its ticks shows
    // whether events ran while CollectRows worked.
    QTimer turn;
    int turns = 0;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    dialog.CollectRows(root.first, root.second, 1);
    turn.stop();
    // One caption row plus one card from each of the four groups gives five rows.
    EXPECT_EQ(dialog.sgExport->rowCount(), 5);
    // At least three ticks during four blocking writes means events were processed between groups,
    // not only once at the end.
    EXPECT_GE(turns, 3) << "the window went without messages while the rows were gathered";
}

class ExportOnFullDisk : public ExportTest, public ::testing::WithParamInterface<FullDisk::Kind> {};

TEST_P(ExportOnFullDisk, AFailedWriteKeepsTheOldFileAndSaysSo) {
    // The disk is set up per parameter: a small tmpfs that really fills, or a file-size limit.
    FullDisk disk(GetParam());
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    QStringList cards;
    // 2000 cards, each line at least 25 bytes of commas and fields, give well over the 8192 bytes
    // left, so each write fails partway.
    for (int i = 0; i < 2000; ++i) cards << cardLine("张" + QString::number(i));
    nodeFile("Grp1.tmp", cards);
    select(a);
    for (const QString name : {"out.csv", "out.xls"}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared per target so the single-box check counts only this export's messages.
        messages.boxes.clear();
        const QString target = disk.file(name);
        ASSERT_TRUE(writeFileBytes(target, "old"));
        open(4);
        // Room is cut only now, after the old file was written, and restored right after the click
        // so the checks and the next target can write.
        disk.leaveRoom(8192);
        dialogs.answer(target);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        disk.makeRoom();
        ASSERT_EQ(messages.boxes.size(), 1);
        const QString text = messages.boxes[0].text;
        EXPECT_TRUE(text.startsWith("导出数据出错:")) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(target))) << text.toStdString();
        // On a really full disk the message says so; past a file-size limit
        // it gives the system's words.
        EXPECT_EQ(text.contains("磁盘空间不足"), disk.kind() == FullDisk::Kind::SmallTmpfs)
            << text.toStdString();
        EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
        // The old three bytes survive whole. Together with the entry list at the end, this shows
        // the failed export never replaced the target.
        EXPECT_EQ(readFileBytes(target), QByteArray("old"));
        EXPECT_FALSE(dialog.isVisible());
    }
    // Only the two targets remain on the disk; no partial copy survives either failed write.
    EXPECT_EQ(disk.entries(), (QStringList{"out.csv", "out.xls"}));
}

INSTANTIATE_TEST_SUITE_P(Disks, ExportOnFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return std::string(FullDisk::name(info.param)); });

// Kind 11 under a call-record root. Its one child has no node file, so it is reported missing, and
// the hook writes nothing. With no records, the export says so and creates no file.
TEST_F(ExportTest, CallRecordsHaveNoPathAndOfferAllSevenColumns) {
    const auto root = node({}, "通话记录", "通话记录");
    node(root, "0", "未接电话");
    select(root);
    open(11);
    EXPECT_EQ(dialog.CheckBoxes.size(), 7);
    dialog.ExportToFile(folder.file("out.csv"));
    EXPECT_EQ(written, QStringList{"0"}) << "a missing node file is written first";
    EXPECT_EQ(messages.texts(), QStringList{"没有通话记录！"});
    EXPECT_FALSE(QFile::exists(folder.file("out.csv")));
}

TEST_F(ExportTest, UntickedColumnsCloseUpAndNoneTickedDisablesOK) {
    const auto root = node({}, "本地资讯", "本地资讯");
    const auto c = node(root, "4", "餐饮");
    // A local-information line of 13 fields under category 4. Its fourth field is empty.
    nodeFile("Res4.tmp", {"标题1,联系人1,手机1,,,,,,,4,9,0,0"});
    select(c);
    open(6);
    ASSERT_EQ(dialog.CheckBoxes.size(), 9);
    // Unticking the contact box enables the select-all button. The exported columns close up,
    // leaving the path, the title and the mobile.
    dialog.CheckBoxes[1]->click();
    EXPECT_TRUE(dialog.btnAll->isEnabled());
    dialog.ExportToFile(folder.file("out.csv"));
    EXPECT_EQ(gridRow(0).mid(0, 3), (QStringList{"分组", "标题", "手机"}));
    EXPECT_EQ(gridRow(1).mid(0, 3), (QStringList{"餐饮", "标题1", "手机1"}));
    // The empty office-phone field becomes a single blank in the grid, not an empty cell.
    EXPECT_EQ(gridRow(1)[3], " ") << "an empty field is one blank";
    // With no box ticked, nothing can be exported, so both OK and select-none are disabled.
    dialog.btnNone->click();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.btnNone->isEnabled());
}

TEST_F(ExportTest, AShortLineIsSkippedWithAWarningAndALongOneCut) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    // A two-field line and a full card line with two extra fields. The short line is skipped with
    // one warning naming the group and the raw line. The long one is kept and cut to 19 columns.
    nodeFile("Grp1.tmp", {"0,短", cardLine("甲") + ",extra,more"});
    select(a);
    open(4);
    dialog.ExportToFile(folder.file("out.csv"));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "数据错误: 客户(0,短)\n跳过该记录！");
    EXPECT_EQ(messages.boxes[0].caption, "警告！！！");
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONWARNING);
    EXPECT_EQ(messages.beeps, 1);
    ASSERT_EQ(dialog.sgExport->rowCount(), 2);
    // One path column plus the 19 card columns.
    EXPECT_EQ(dialog.sgExport->colCount(), 1 + 19);
}

// The CSV bytes of one card of group "客户" with the avatar, name and mobile ticked.
struct CsvCase {
    const char* name;
    QString cardName;
    QString mobile;
    QString csv;
};
// Lets gtest print the case name instead of the struct's raw bytes.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportCsvBytes : public ExportTest, public ::testing::WithParamInterface<CsvCase> {};

// Ticks avatar, name and box 5, the mobile, and unticks every other box. The file's bytes must
// equal the expected text converted with toAnsi, with CRLF after each line, the last included.
TEST_P(ExportCsvBytes, AreGbkWithCrLfAfterEveryLineAndQuotedWhereNeeded) {
    const auto root = node({}, "名片管理", "名片管理");
    select(node(root, "1", "客户"));
    nodeFile("Grp1.tmp", {cardLine(GetParam().cardName, GetParam().mobile)});
    open(4);
    for (int k = 2; k < 19; ++k) dialog.CheckBoxes[k]->setChecked(k == 5);
    dialog.ExportToFile(folder.file("out.csv"));
    EXPECT_EQ(bytes(folder.file("out.csv")), platform::toAnsi(GetParam().csv));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCsvBytes,
    ::testing::Values(CsvCase{"QuotesCommasAndBlanks", "张三", "\"a,b c\"",
                              "分组,头像,姓名,手机\r\n客户,0,张三,\"a,b c\"\r\n"},
                      CsvCase{"EmptyFieldIsAQuotedBlank", "甲", "",
                              "分组,头像,姓名,手机\r\n客户,0,甲,\" \"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    const char* file;
    bool workbook;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportFileNames : public ExportTest, public ::testing::WithParamInterface<NameCase> {};

// The choice rests on the extension alone, case-insensitively. Only .xls gives a workbook; .xlsx,
// .csv and no extension give CSV.
TEST_P(ExportFileNames, OnlyAnXlsNameGivesAWorkbook) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    nodeFile("Grp1.tmp", {cardLine("甲")});
    select(a);
    open(4);
    const QString path = folder.file(GetParam().file);
    dialog.ExportToFile(path);
    // This local shadows the fixture's written list.
    const QByteArray written = bytes(path);
    // The eight leading bytes the test takes to mark a workbook.
    const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    EXPECT_EQ(written.startsWith(ole2), GetParam().workbook);
    if (!GetParam().workbook) {
        EXPECT_TRUE(written.startsWith(platform::toAnsi("分组,头像")));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ExportFileNames,
                         ::testing::Values(NameCase{"UpperXls", "a.XLS", true},
                                           NameCase{"LowerXls", "a.xls", true},
                                           NameCase{"Xlsx", "a.xlsx", false},
                                           NameCase{"Csv", "a.csv", false},
                                           NameCase{"NoExtension", "a", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no cards in the group, the export stops with a message. The old file keeps the bytes
// SaveListFile wrote: its line followed by CRLF.
TEST_F(ExportTest, NothingCollectedKeepsTheExistingFile) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    select(a);
    open(4);
    SaveListFile(folder.file("old.csv"), {"old"});
    dialogs.answer(folder.file("old.csv"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"所选分组内没有名片！"});
    EXPECT_EQ(bytes(folder.file("old.csv")), QByteArray("old\r\n"));
    EXPECT_FALSE(dialog.isVisible());
}

// A directory under the target's name cannot be replaced. The export answers with a reminder to
// close the file and leaves the directory as it was.
TEST_F(ExportTest, ATargetThatCannotBeReplacedIsRefusedAndNothingWritten) {
    const auto root = node({}, "名片管理", "名片管理");
    const auto a = node(root, "1", "客户");
    nodeFile("Grp1.tmp", {cardLine("甲")});
    select(a);
    open(4);
    QDir(folder.path()).mkdir("taken.csv");
    dialogs.answer(folder.file("taken.csv"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "请确认该文件是否已经被打开，若是请先关闭！");
    EXPECT_EQ(messages.boxes[0].caption, "提醒");
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONINFORMATION);
    EXPECT_TRUE(QFileInfo(folder.file("taken.csv")).isDir());
}

// Tests run as root, who may write anywhere: the folder that cannot be
// written is a path under a regular file.
TEST_F(ExportTest, AFolderThatCannotBeWrittenIsNamedAndNothingWritten) {
    const auto root = node({}, "名片管理", "名片管理");
    nodeFile("Grp1.tmp", {cardLine("甲")});
    select(node(root, "1", "客户"));
    ASSERT_TRUE(writeFileBytes(folder.file("plain.txt"), "a file"));
    // Two paths under a regular file and one under a folder that does not exist. Each is refused
    // with a message naming its folder. The export neither creates that folder nor touches the
    // file.
    for (const QString name : {"plain.txt/out.csv", "plain.txt/out.xls", "none/out.xls"}) {
        SCOPED_TRACE(name.toStdString());
        messages.boxes.clear();
        open(4);
        dialogs.answer(folder.file(name));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.boxes[0].text,
                  "无法在文件夹中写入文件，请选择其他文件夹：" +
                      QDir::toNativeSeparators(QFileInfo(folder.file(name)).absolutePath()));
        EXPECT_EQ(messages.boxes[0].caption, "提醒");
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(readFileBytes(folder.file("plain.txt")), QByteArray("a file"));
    EXPECT_FALSE(QFileInfo::exists(folder.file("none")));
}

TEST_F(ExportTest, MoreRecordsThanASheetHoldsAreRefusedAndTheOldWorkbookKept) {
    const auto root = node({}, "名片管理", "名片管理");
    QStringList cards;
    // 65536 cards plus the caption row need 65537 rows. With the caption, 65535 records already
    // fill 65536 rows, so this set is one record too many.
    for (int i = 0; i < 65536; ++i) cards << cardLine(QString::number(i));
    nodeFile("Grp1.tmp", cards);
    select(node(root, "1", "客户"));
    ASSERT_TRUE(writeFileBytes(folder.file("out.xls"), "old workbook"));
    open(4);
    dialogs.answer(folder.file("out.xls"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Excel工作簿最多保存65535条记录，请导出为CSV文件。"});
    EXPECT_EQ(readFileBytes(folder.file("out.xls")), QByteArray("old workbook"));
    // No copy of the refused workbook is left beside it either.
    EXPECT_EQ(QDir(folder.path()).entryList({"*out.xls*"}, QDir::Files | QDir::Hidden),
              QStringList{"out.xls"});
}

TEST_F(ExportTest, CardsWithTenThousandCharacterNotesGoToAWorkbookWhole) {
    const auto root = node({}, "名片管理", "名片管理");
    QStringList cards;
    QStringList notes;
    for (int i = 0; i < 3; ++i) {
        // Three notes of 10000 characters each, built from consecutive code points so that each
        // note differs. Each must appear whole among the workbook's shared strings.
        notes << QString(10000, QChar(0x5907 + i));
        cards << cardLine("张" + QString::number(i), "139", notes.last());
    }
    nodeFile("Grp1.tmp", cards);
    select(node(root, "1", "客户"));
    open(4);
    dialogs.answer(folder.file("notes.xls"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"导出数据成功！"});
    QStringList strings;
    ASSERT_TRUE(decodeSharedStrings(workbookStream(folder.file("notes.xls")), strings));
    for (const QString& note : notes) EXPECT_TRUE(strings.contains(note));
}

// No answer is scripted, so the save dialog comes back empty. The window hides without any message
// box.
TEST_F(ExportTest, ACancelledSaveDialogWritesNothingAndHides) {
    const auto root = node({}, "名片管理", "名片管理");
    select(node(root, "1", "客户"));
    open(4);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].filter, "Excel 文件 (*.xls);;CSV 文件 (*.csv);;*.* (*)");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(ExportTest, AnUnknownKindShowsNothing) {
    // Kind 0 matches no column set, so the dialog is not shown.
    dialog.SetKind(0);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
