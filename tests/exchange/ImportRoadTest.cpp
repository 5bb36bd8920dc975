// The import road end to end: a logged-in main window on the offscreen
// platform, the real import window and grouping dialog (file dialog, grouping
// choice and message boxes scripted), a real user database, and the card
// tree rebuilt as the import command's caller does after a true answer.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <memory>

#include "core/ParamL.h"
#include "database/GridRows.h"
#include "exchange/UnitExport.h"
#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "platform/AnsiText.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/TreeNodes.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedFileDialogs.h"
#include "support/XlsFiles.h"

namespace {

// Passed as Import's kind argument. The tests show kCards filling BusinessCard and GrpCard, kStaff
// filling Staff and Department, and kLocal filling LocalResource and GrpResource.
constexpr int kCards = 2;
constexpr int kStaff = 4;
constexpr int kLocal = 6;
// The group id for an import at the root, always paired with level 0. Departments made there keep
// it as their parent, so the staff test expects "销售部|0|65535".
const QString kRoot = QStringLiteral("65535");

// The logged-in main window of the test support.
class ImportRoad : public LoggedInWindow {
protected:
    // The card tree is loaded before any test so that treeNames and listColumn have nodes to read.
    // The grouping dialog is owned here while the global frmGroupDef only points at it. The runner
    // makes each grouping request of the import drive that dialog through chooseGroups.
    void SetUp() override {
        LoggedInWindow::SetUp();
        main_->LoadCardTree();
        window_ = std::make_unique<TfrmImport>();
        groupDef_ = std::make_unique<TfrmGroupDef>();
        frmGroupDef = groupDef_.get();
        SetGroupDefRunner([this](TfrmGroupDef& w) { return chooseGroups(w); });
    }
    // Teardown runs in reverse. The runner and the global pointer are cleared before the dialog is
    // destroyed, so nothing can reach a deleted dialog. Both windows go before the base class
    // tears down the main window.
    void TearDown() override {
        SetGroupDefRunner(nullptr);
        frmGroupDef = nullptr;
        groupDef_.reset();
        window_.reset();
        LoggedInWindow::TearDown();
    }

    // Drives the real dialog: picks the scripted column per level, then OK
    // (or Cancel), and answers what the dialog ended with.
    int chooseGroups(TfrmGroupDef& w) {
        // Counted so that a test can prove the grouping was never reached (0) for a refused, empty
        // or missing file, or reached exactly once.
        ++dialogRuns;
        const std::array<QComboBox*, 6> boxes{w.cmbGroupDef1, w.cmbGroupDef2, w.cmbGroupDef3,
                                              w.cmbGroupDef4, w.cmbGroupDef5, w.cmbGroupDef6};
        // Read before any choice is made. At the root the first level's box is enabled, so the
        // Foxmail test sees true; below group "1" at level 1 it is not, so the card-default test
        // sees false.
        offeredFirstLevel = w.cmbGroupDef1->isEnabled();
        // Entry k of groups sets the box of level k, in order. Levels past groups.size() keep
        // whatever the dialog put in them.
        for (int k = 0; k < groups.size(); ++k) {
            QComboBox* box = boxes[static_cast<size_t>(k)];
            const int item = box->findText(groups[k]);
            // findText answers -1 for a caption the list lacks. A non-editable box then gets index
            // -1, which means no selection. An editable one has the text typed, as in the test
            // where "类别" is no column of 姓名,手机 and both rows end up unnamed.
            if (item >= 0 || !box->isEditable()) {
                box->setCurrentIndex(item);
            } else {  // typed, as a user types a name the list lacks
                // Selecting all first makes the typed characters replace the line edit's text
                // instead of being added to it.
                box->lineEdit()->selectAll();
                for (QChar c : groups[k])
                    QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
            }
        }
        // Rejected is set first, so the answer stays Rejected unless the clicked button's handling
        // sets another result.
        w.setResult(QDialog::Rejected);
        (cancelGroups ? w.btnCancel : w.btnOK)->click();
        // The runner passes this int back as the dialog's outcome. Cancel therefore ends the
        // import with nothing stored, as the cancelled-grouping test checks.
        return w.result();
    }

    // Writes the bytes exactly as given. Each test picks the encoding: plain UTF-8 literals,
    // gbkText, or raw bytes.
    QString writeText(const QString& name, const QByteArray& utf8) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFileBytes(path, utf8));
        return path;
    }
    // What the main window's import command does: the import, then on a
    // true answer its caches deleted and the card tree loaded anew.
    bool runImport(int kind, const QString& groupId, int level, const QString& path) {
        // Queues the path that the scripted file dialog returns when Import asks which file to
        // open.
        dialogs.answer(path);
        // Import fills the main window's list grid from the file, using the labels in ParamL.
        const bool stored = window_->Import(ParamL, main_->sgList->grid(), kind, groupId, level);
        // Only a true answer deletes the caches and rebuilds the tree. After a false answer the
        // list files and tree stay byte-for-byte as they were, which the cancelled
        // lacking-characters cases compare. A rolled-back store still answers true, as the
        // failed-row test shows.
        if (stored) {
            main_->DeleteCacheFiles();
            main_->LoadCardTree();
        }
        return stored;
    }

    // Each result row arrives as one string with its columns joined by '|', for example
    // "1|0|张三||0|139".
    QStringList db(const QString& sql) const { return sqliteRows(main_->UserDbFile, sql); }
    QStringList treeNames() const {
        QStringList names;
        // Keeps the text of each trees() line before its first '/'. Depth shows as leading dashes,
        // so a second-level department reads "--一科".
        for (const QString& line : trees()) names << line.section(u'/', 0, 0);
        return names;
    }
    // Selects the node of that name and answers the column of the list below `caption`.
    QStringList listColumn(const QString& node, const QString& caption) const {
        // Scans the nodes in order and takes the first whose text matches. Making it current is
        // what fills sgList for that node. mid(1) then drops row 0, the caption row, so only
        // record values are returned.
        for (int i = 0; i < shell::NodeCount(main_->tvTree); ++i) {
            if (shell::NodeAt(main_->tvTree, i)->text(0) != node) continue;
            main_->tvTree->setCurrentItem(shell::NodeAt(main_->tvTree, i));
            const platform::StringGrid* list = main_->sgList->grid();
            return list->colTexts(IndexOfGridLabel(list, caption)).mid(1);
        }
        // A non-fatal failure: the test goes on with an empty list, and the comparison that
        // follows reports the mismatch as well.
        ADD_FAILURE() << "no node " << node.toStdString();
        return {};
    }
    // "Finished" means the window is still shown, 完成 is enabled and the bar is full. Refused files
    // such as .xlsx, web pages and unknown headers also end in this state, so an error does not
    // close the window.
    bool endsFinished() const {
        return window_->isVisible() && window_->btnComplete->isEnabled() &&
               window_->prbImport->value() == window_->prbImport->maximum();
    }

    // Script the file dialogs for the fixture's lifetime; runImport queues one answer per import.
    ScopedScriptedFileDialogs dialogs;
    // Holds every file a test writes and is removed with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<TfrmImport> window_;
    std::unique_ptr<TfrmGroupDef> groupDef_;
    // Left empty, no grouping box is set, so the dialog's own choices stand.
    QStringList groups;  // the column chosen per grouping level
    // When true, chooseGroups clicks Cancel instead of OK.
    bool cancelGroups = false;
    bool offeredFirstLevel = false;
    int dialogRuns = 0;
};

// The expected rows trace the defaults. Row "7,,10" becomes 未命名 with area code "010". " 李四 " and "
// 21 " are trimmed, giving "021". The blank line still becomes a 未命名 card, at order 4. 张三's 标识 99
// and 序号 5 are not kept: BC_Order follows file order from 0.
TEST_F(ImportRoad, CardsGetTheirDefaultsAndKeepTheFileOrder) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    main_->LoadCardTree();
    const QString path = writeText("cards.csv",
                                   "图标标识,姓名,电话区号,标识,序号,手机\r\n"
                                   ",张三,0,99,5,139\r\n"
                                   "7,,10,,,\r\n"
                                   ", 李四 , 21 ,,,\r\n"
                                   ",王五,010,,,\r\n"
                                   "\r\n"
                                   ",赵六,,,,\r\n");
    EXPECT_TRUE(runImport(kCards, "1", 1, path));
    EXPECT_FALSE(offeredFirstLevel) << "below a root no grouping level is offered";
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_TRUE(endsFinished());
    // The label keeps its last step's text after the import ends.
    EXPECT_EQ(window_->lblMail->text(), QStringLiteral("处理数据..."));
    EXPECT_EQ(db("SELECT Grp_Id, BC_IconId, BC_Name, BC_PhoneAreaCode, BC_Order, BC_Mobile FROM "
                 "BusinessCard ORDER BY BC_Order"),
              (QStringList{"1|0|张三||0|139", "1|7|未命名|010|1|", "1|0|李四|021|2|",
                           "1|0|王五|010|3|", "1|0|未命名||4|", "1|0|赵六||5|"}));
    // The file's 标识 value 99 never becomes a card id.
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard WHERE BC_Id = 99"), QStringList{"0"});
    // Only the seeded group exists: an import below a group makes no groups.
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"1"});
    EXPECT_EQ(listColumn("朋友", "姓名"),
              (QStringList{"张三", "未命名", "李四", "王五", "未命名", "赵六"}));
}

// Unlike the refused formats, a file with a caption row and no records returns false silently. It
// reaches neither the grouping dialog nor any box.
TEST_F(ImportRoad, AHeaderOnlyFileStoresNothingAndAsksNothing) {
    EXPECT_FALSE(runImport(kCards, kRoot, 0, writeText("head.csv", "姓名,手机\r\n")));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_TRUE(endsFinished());
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// Only 姓名 gives the name. 名 and 姓 are not joined. The address is country, province, city and
// street concatenated in that order with no separator. 附注 is not stored, so IFNULL yields an empty
// note.
TEST_F(ImportRoad, AnOutlookFileBecomesCardsWithTheirAddressInAGroup) {
    seed("INSERT INTO GrpCard VALUES (4, 0, '客户', 0, 0)");
    const QString path =
        writeText("outlook.csv",
                  "名,姓,姓名,移动电话,业务电话,公司,公司所在国家/地区,公司所在省/自治区,"
                  "公司所在城市,公司所在街道,附注\r\n"
                  "三,张,张三,139,0755-1,华强,中国,广东省,深圳市,深南大道1号,老客户\r\n");
    EXPECT_TRUE(runImport(kCards, "4", 1, path));
    EXPECT_EQ(db("SELECT Grp_Id, BC_Name, BC_Mobile, BC_Phone, BC_Company, BC_Address, "
                 "IFNULL(BC_Note, '') FROM BusinessCard"),
              QStringList{"4|张三|139|0755-1|华强|中国广东省深圳市深南大道1号|"});
    EXPECT_EQ(listColumn("客户", "地址"), QStringList{"中国广东省深圳市深南大道1号"});
}

// For the local kind, 公司 becomes the title (LR_Name), and 姓名 becomes the contact. The two office
// phones fill LR_Phone and LR_AnotherPhone. LR_Order counts within each group, so 餐饮's second
// entry has 1 while both groups' first entries have 0.
TEST_F(ImportRoad, AFoxmailFileBecomesLocalInformationGroupedByAColumn) {
    groups = {QStringLiteral("类别")};
    const QString path = writeText("foxmail.csv",
                                   "姓名,手机,公司,办公电话1,办公电话2,公司所在市,类别\r\n"
                                   "王经理,139,海景酒店,1,2,青岛市,酒店\r\n"
                                   "李老板,138,老字号,3,4,北京市,餐饮\r\n"
                                   "赵师傅,137,面馆,5,6,,餐饮\r\n");
    EXPECT_TRUE(runImport(kLocal, kRoot, 0, path));
    EXPECT_TRUE(offeredFirstLevel);
    EXPECT_EQ(db("SELECT RGrp_Name, RGrp_Level FROM GrpResource ORDER BY RGrp_Id"),
              (QStringList{"酒店|0", "餐饮|0"}));
    EXPECT_EQ(db("SELECT g.RGrp_Name, r.LR_Name, r.LR_Contact, r.LR_Mobile, r.LR_Phone, "
                 "r.LR_AnotherPhone, r.LR_Address, r.LR_Order FROM LocalResource r JOIN "
                 "GrpResource g ON g.RGrp_Id = r.RGrp_Id ORDER BY r.LR_Id"),
              (QStringList{"酒店|海景酒店|王经理|139|1|2|青岛市|0",
                           "餐饮|老字号|李老板|138|3|4|北京市|0", "餐饮|面馆|赵师傅|137|5|6||1"}));
    // One leading dash marks a group one level below its root in the tree lines.
    EXPECT_TRUE(treeNames().contains(QStringLiteral("-餐饮")));
    EXPECT_EQ(listColumn("餐饮", "标题"), (QStringList{"老字号", "面馆"}));
}

// Both level-0 departments get ids before any level-1 one. 王五, whose 科室 is empty, stays directly
// in 技术部, and no empty-named sub-department is made.
TEST_F(ImportRoad, StaffWithTwoGroupingLevelsBuildDepartmentsBelowTheRoot) {
    groups = {QStringLiteral("部门"), QStringLiteral("科室")};
    const QString path = writeText("staff.csv",
                                   "姓名,部门,科室,手机\r\n"
                                   "张三,销售部,一科,139\r\n"
                                   "李四,销售部,二科,138\r\n"
                                   "王五,技术部,,137\r\n");
    EXPECT_TRUE(runImport(kStaff, kRoot, 0, path));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(db("SELECT d.Dep_Name, d.Dep_Level, IFNULL(p.Dep_Name, d.PDep_Id) FROM Department "
                 "d LEFT JOIN Department p ON p.Dep_Id = d.PDep_Id ORDER BY d.Dep_Id"),
              (QStringList{"销售部|0|65535", "技术部|0|65535", "一科|1|销售部", "二科|1|销售部"}))
        << "each grouping level is made before the next";
    EXPECT_EQ(db("SELECT s.SC_Name, d.Dep_Name, s.SC_Mobile FROM Staff s JOIN Department d ON "
                 "d.Dep_Id = s.Dep_Id ORDER BY s.SC_Order"),
              (QStringList{"张三|一科|139", "李四|二科|138", "王五|技术部|137"}));
    // Sub-departments appear under their parent, in the order they were made.
    EXPECT_EQ(treeNames(), (QStringList{"名片管理", "内部通讯", "-销售部", "--一科", "--二科",
                                        "-技术部", "本地资讯"}));
    EXPECT_EQ(listColumn("一科", "姓名"), QStringList{"张三"});
}

struct ReaderCase {
    const char* name;
    // True writes an .xls workbook; false writes the same two rows as comma-separated UTF-8 text.
    bool workbook;
    const char* fileName;
    // Empty for workbooks, because "移动电话" is not taken as the mobile caption in workbook content.
    const char* mobile;  // the stored mobile number
};
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportRoadReader : public ImportRoad, public ::testing::WithParamInterface<ReaderCase> {};

// The Outlook caption "移动电话" is converted only in what was read as text.
TEST_P(ImportRoadReader, TheContentDecidesWhetherAddressBooksAreConverted) {
    // The cases cross content with extension ("a.csv" holding a workbook, "a.XLS" holding text),
    // so only the content can explain the different stored mobiles.
    const ReaderCase& c = GetParam();
    const QString path = dir.filePath(c.fileName);
    if (c.workbook)
        ASSERT_TRUE(writeXlsRows(path, {{"姓名", "移动电话"}, {"张三", "139"}}));
    else
        ASSERT_TRUE(writeFileBytes(path, "姓名,移动电话\r\n张三,139\r\n"));
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    EXPECT_TRUE(runImport(kCards, "1", 1, path));
    EXPECT_EQ(db("SELECT BC_Name, IFNULL(BC_Mobile, '') FROM BusinessCard"),
              QStringList{QStringLiteral("张三|") + c.mobile});
}

// The four cases cover both contents under both extensions, including an upper-case one.
INSTANTIATE_TEST_SUITE_P(Files, ImportRoadReader,
                         ::testing::Values(ReaderCase{"WorkbookNamedCsv", true, "a.csv", ""},
                                           ReaderCase{"WorkbookNamedXls", true, "a.xls", ""},
                                           ReaderCase{"TextNamedXls", false, "a.XLS", "139"},
                                           ReaderCase{"TextNamedCsv", false, "a.csv", "139"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the start of a zip archive, which is what an .xlsx file is, padded with zero bytes. It is
// refused before any reading or grouping, and the window still ends finished.
TEST_F(ImportRoad, AnXlsxWorkbookIsRefusedWithItsMessage) {
    const QString path = dir.filePath("book.xlsx");
    ASSERT_TRUE(writeFileBytes(path, QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0')));
    EXPECT_FALSE(runImport(kCards, kRoot, 0, path));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(
        messages.boxes[0].text,
        QStringLiteral("导入数据错误:不支持 .xlsx 工作簿，请另存为 .xls 或 CSV 文件后再导入。"));
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_TRUE(endsFinished());
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// The trigger aborts the insert of "坏" only. Rows stored before it and the groups made for them
// are undone too, so both tables end empty. Import still answers true, and the caller rebuilds an
// unchanged tree with just the three roots.
TEST_F(ImportRoad, AFailedRowLeavesNothingOfTheFileAndIsReported) {
    sqliteExec(main_->UserDbFile,
               "CREATE TRIGGER refuse BEFORE INSERT ON BusinessCard WHEN NEW.BC_Name = '坏' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    groups = {QStringLiteral("分组")};
    const QString path = writeText("cards.csv",
                                   "姓名,分组\r\n"
                                   "张三,朋友\r\n"
                                   "坏,同事\r\n"
                                   "李四,家人\r\n");
    EXPECT_TRUE(runImport(kCards, kRoot, 0, path)) << "the caller rebuilds its unchanged views";
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("导入数据失败!"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
    EXPECT_EQ(treeNames(), (QStringList{"名片管理", "内部通讯", "本地资讯"}));
    EXPECT_TRUE(endsFinished());
}

// Many rows onto a disk that fills up: none is kept, and the box says the
// disk is full, naming the user's folder.
TEST_F(ImportRoad, AFullDiskKeepsNoRowAndIsNamed) {
    // Runs only where a small tmpfs can be made. The user's database is placed there by logging in
    // to a folder on it.
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    logIn(disk.path() + '/');
    main_->LoadCardTree();
    groups = {QStringLiteral("分组")};
    QByteArray text = "姓名,分组,手机\r\n";
    // About 3000 rows of roughly 90 bytes each against 16384 bytes of room, so the store runs out
    // of space partway through.
    for (int i = 0; i < 3000; ++i)
        text += "名字" + QByteArray::number(i) + ",朋友" + QByteArray::number(i % 7) +
                ",13800000000" + QByteArray(60, 'x') + "\r\n";
    const QString path = writeText("many.csv", text);
    disk.leaveRoom(16384);
    EXPECT_TRUE(runImport(kCards, kRoot, 0, path));
    // Room is given back before the database is queried, so the checks can read it and run
    // integrity_check.
    disk.makeRoom();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("导入数据失败!\n磁盘空间不足：") +
                  QDir::toNativeSeparators(QFileInfo(main_->UserDbFile).absolutePath()));
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
    EXPECT_EQ(db("PRAGMA integrity_check"), QStringList{"ok"});
    // The local disk is destroyed at the end of this body, before the fixture's TearDown. The main
    // window and its database therefore have to be released here.
    main_.reset();  // before the disk goes
}

TEST_F(ImportRoad, AKeyCaptionHoldingABlankEndsTheImportSilently) {
    // A blank inside a caption that is used to find a column ends the import with false. No box is
    // shown and the grouping dialog is never run.
    ParamL->BusinessCardLabel.PhoneAreaCode = QStringLiteral("电话 区号");
    EXPECT_FALSE(runImport(kCards, kRoot, 0, writeText("cards.csv", "姓名\r\n张三\r\n")));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// Cancel in the grouping dialog hides the import window and re-enables the main window, unlike the
// refusals that stay finished on screen.
TEST_F(ImportRoad, CancellingTheGroupingHidesTheWindowAndStoresNothing) {
    cancelGroups = true;
    EXPECT_FALSE(runImport(kCards, kRoot, 0, writeText("cards.csv", "姓名\r\n张三\r\n")));
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(main_->isEnabled());
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// ------------------------------------------------------------ files users bring

QByteArray gbkText(const QString& text) {
    // Converts with the platform's ANSI conversion, giving the byte files that the tests call GBK.
    return platform::toAnsi(text);
}

// Names, mobiles and addresses of the stored cards in file order.
const char* const kCardRows =
    "SELECT BC_Name, IFNULL(BC_Mobile, ''), IFNULL(BC_Address, '') FROM BusinessCard "
    "ORDER BY BC_Order";

// Row 2 opens a quote that never closes. Its whole line becomes the name ("王二," plus the mobile)
// with an empty mobile, and row 3 on still parse. Row 50's quote comes mid-field and is kept as a
// character. The arg(i, 2, 10, '0') call pads, so row 7's mobile is "13900000007".
TEST_F(ImportRoad, AStrayQuoteNeitherSwallowsNorMergesTheRowsAfterIt) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    QString text = QStringLiteral("姓名,手机\r\n");
    QStringList expected;
    for (int i = 1; i <= 60; ++i) {
        const QString mobile = QStringLiteral("139000000%1").arg(i, 2, 10, QChar(u'0'));
        if (i == 2) {
            text += QStringLiteral("\"王二,") + mobile + "\r\n";
            expected << QStringLiteral("王二,") + mobile + "||";
        } else if (i == 50) {
            text += QStringLiteral("5\" 显示器,") + mobile + "\r\n";
            expected << QStringLiteral("5\" 显示器|") + mobile + "|";
        } else {
            text += QStringLiteral("名%1,").arg(i) + mobile + "\r\n";
            expected << QStringLiteral("名%1|").arg(i) + mobile + "|";
        }
    }
    EXPECT_TRUE(runImport(kCards, "1", 1, writeText("stray.csv", gbkText(text))));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(db(kCardRows), expected);
}

// Each line opens a quote that never closes, yet every line still becomes its own card named
// "A,1": 2000 cards, one distinct name.
TEST_F(ImportRoad, EveryLineOfUnclosedQuotesIsOneCard) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    QByteArray bytes = "姓名,手机\r\n";
    for (int i = 0; i < 2000; ++i) bytes += "\"A,1\r\n";
    EXPECT_TRUE(runImport(kCards, "1", 1, writeText("quotes.csv", bytes)));
    EXPECT_EQ(db("SELECT COUNT(*), COUNT(DISTINCT BC_Name), MIN(BC_Name) FROM BusinessCard"),
              QStringList{"2000|1|A,1"});
}

// Inside quotes, CRLF turns into one space and each bare LF into one space, so "北京路\n\n2号" is
// stored with two spaces. A doubled quote is stored as one.
TEST_F(ImportRoad, AQuotedAddressOverLinesStaysOneCard) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    const QString text = QStringLiteral(
        "姓名,地址,手机\r\n"
        "张三,\"深南大道1号\r\n华强大厦 5楼\",139\r\n"
        "李四,\"人民路 \"\"老街\"\"\",138\r\n"
        "王五,\"北京路\n\n2号\",137\r\n");
    EXPECT_TRUE(runImport(kCards, "1", 1, writeText("outlook.csv", gbkText(text))));
    EXPECT_EQ(db(kCardRows), (QStringList{QStringLiteral("张三|139|深南大道1号 华强大厦 5楼"),
                                          QStringLiteral("李四|138|人民路 \"老街\""),
                                          QStringLiteral("王五|137|北京路  2号")}));
}

// The NUL inside 李四 and the 0x01 inside 138 are dropped. The row is neither cut off nor split, and
// the row after it is still stored.
TEST_F(ImportRoad, ControlBytesInAFieldAreDroppedAndEveryRowIsStored) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    QByteArray bytes = gbkText(QStringLiteral("姓名,手机\r\n张三,139\r\n李"));
    bytes += QByteArray(1, '\0') + gbkText(QStringLiteral("四,1")) +
             "\x01"
             "38\r\n";
    bytes += gbkText(QStringLiteral("王五,137\r\n"));
    EXPECT_TRUE(runImport(kCards, "1", 1, writeText("nul.csv", bytes)));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(db(kCardRows), (QStringList{QStringLiteral("张三|139|"), QStringLiteral("李四|138|"),
                                          QStringLiteral("王五|137|")}));
}

// A text file with an .xls name is checked by its content. This XML one is refused with its own
// message before grouping.
TEST_F(ImportRoad, AnXmlSpreadsheetNamedXlsIsCalledOneAndNothingStored) {
    const QString path = writeText(
        "contacts.xls",
        "<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
        " <Worksheet ss:Name=\"Sheet1\"><Table><Row><Cell><Data ss:Type=\"String\">姓名</Data>"
        "</Cell></Row></Table></Worksheet>\r\n</Workbook>\r\n");
    EXPECT_FALSE(runImport(kCards, kRoot, 0, path));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral(
                  "该文件是XML电子表格，不是Excel工作簿，请在Excel中另存为.xls或.csv后再导入。"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// A BOM, a blank line and spaces before <html> still lead to the web-page refusal. Neither cards
// nor groups are stored.
TEST_F(ImportRoad, AWebPageNamedXlsIsRefusedAndNothingStored) {
    const QString path = writeText("export.XLS",
                                   "\xEF\xBB\xBF\r\n  <html><table><tr><td>姓名</td></tr>"
                                   "<tr><td>张三</td></tr></table></html>");
    EXPECT_FALSE(runImport(kCards, kRoot, 0, path));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(
        messages.boxes[0].text,
        QStringLiteral("该文件是网页格式，不是Excel工作簿，请在Excel中另存为.xls或.csv后再导入。"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_TRUE(endsFinished());
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
}

// ------------------------------------------------------------ rows without a group

QString unnamedMessage(int rows, int unnamed) {
    // The summary shown after an import in which some rows had no group: total rows first, then
    // the unnamed count.
    return QStringLiteral("已导入 %1 条记录。其中 %2 条没有分组，已放入“未命名”组。")
        .arg(rows)
        .arg(unnamed);
}

// An empty cell, "无" and a single blank all count as no group, so 3 of 4 rows go to a new level-0
// 未命名. The seeded 未命名 (id 9) at level 1 is left alone. The summary box's caption is 完成.
TEST_F(ImportRoad, CardsWithoutAGroupAtTheRootGoToATopLevelUnnamedGroup) {
    seed("INSERT INTO GrpCard VALUES (8, 0, '家人', 0, 0)");
    seed("INSERT INTO GrpCard VALUES (9, 1, '未命名', 1, 0)");
    groups = {QStringLiteral("分组")};
    const QString path = writeText("cards.csv", gbkText(QStringLiteral("姓名,分组\r\n"
                                                                       "张三,朋友\r\n"
                                                                       "李四,\r\n"
                                                                       "王五,无\r\n"
                                                                       "赵六, \r\n")));
    EXPECT_TRUE(runImport(kCards, kRoot, 0, path));
    EXPECT_EQ(messages.texts(), QStringList{unnamedMessage(4, 3)});
    EXPECT_EQ(messages.boxes.value(0).caption, QStringLiteral("完成"));
    EXPECT_EQ(db("SELECT g.Grp_Name, g.Grp_Level, c.BC_Name FROM BusinessCard c JOIN GrpCard g "
                 "ON g.Grp_Id = c.Grp_Id ORDER BY c.BC_Order"),
              (QStringList{QStringLiteral("朋友|0|张三"), QStringLiteral("未命名|0|李四"),
                           QStringLiteral("未命名|0|王五"), QStringLiteral("未命名|0|赵六")}));
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard WHERE Grp_Id = 9"), QStringList{"0"})
        << "the unnamed group of another level is not reused";
}

// 张三 and 王五 go to a new 未命名 whose parent is the root. That makes two departments of that name,
// since the seeded one under 总部 is not reused.
TEST_F(ImportRoad, StaffWithoutADepartmentAtTheRootGoToATopLevelUnnamedOne) {
    seed(
        "INSERT INTO Department VALUES (5, 65535, 0, '总部', '', '', '', '', '', '', '', '', 0, "
        "0)");
    seed("INSERT INTO Department VALUES (6, 5, 1, '未命名', '', '', '', '', '', '', '', '', 0, 0)");
    groups = {QStringLiteral("部门")};
    const QString path = writeText("staff.csv", gbkText(QStringLiteral("姓名,部门\r\n"
                                                                       "张三,\r\n"
                                                                       "李四,总部\r\n"
                                                                       "王五,\r\n")));
    EXPECT_TRUE(runImport(kStaff, kRoot, 0, path));
    EXPECT_EQ(messages.texts(), QStringList{unnamedMessage(3, 2)});
    EXPECT_EQ(
        db("SELECT s.SC_Name, d.Dep_Name, d.PDep_Id, d.Dep_Level FROM Staff s JOIN "
           "Department d ON d.Dep_Id = s.Dep_Id ORDER BY s.SC_Order"),
        (QStringList{QStringLiteral("张三|未命名|65535|0"), QStringLiteral("李四|总部|65535|0"),
                     QStringLiteral("王五|未命名|65535|0")}));
    EXPECT_EQ(db("SELECT COUNT(*) FROM Department WHERE Dep_Name = '未命名'"), QStringList{"2"});
}

// A typed name that no column has leaves every row without a group, so both go to 未命名 and the
// summary says 2 of 2.
TEST_F(ImportRoad, ATypedGroupingNameThatIsNoColumnIsTakenLikeOne) {
    groups = {QStringLiteral("类别")};
    const QString path = writeText("cards.csv", gbkText(QStringLiteral("姓名,手机\r\n"
                                                                       "张三,139\r\n"
                                                                       "李四,138\r\n")));
    EXPECT_TRUE(runImport(kCards, kRoot, 0, path));
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(messages.texts(), QStringList{unnamedMessage(2, 2)});
    EXPECT_EQ(db("SELECT g.Grp_Name, c.BC_Name FROM BusinessCard c JOIN GrpCard g ON g.Grp_Id = "
                 "c.Grp_Id ORDER BY c.BC_Order"),
              (QStringList{QStringLiteral("未命名|张三"), QStringLiteral("未命名|李四")}));
}

// ------------------------------------------------------------ workbooks of an office suite

struct SuiteWorkbookCase {
    const char* name;
    const char* workbook;
    // A fixture file holding the sheet as the suite displays it, header row first.
    const char* csv;      // what the suite shows of its sheet
    // Must list the fields in the same order as the csv's columns, since row r's cells are
    // compared with them joined by '|'.
    const char* columns;  // the card fields of the sheet's columns, in order
};
void PrintTo(const SuiteWorkbookCase& c, std::ostream* os) {
    *os << c.name;
}

// The name and four phone fields, in the order of the phone fixtures' columns.
constexpr const char* kPhoneColumns = "BC_Name, BC_PhoneAreaCode, BC_Phone, BC_Fax, BC_Mobile";

class ImportSuiteWorkbook : public ImportRoad,
                            public ::testing::WithParamInterface<SuiteWorkbookCase> {};

// Every record becomes a card holding what the suite shows; a formula whose
// result is an error stores nothing.
TEST_P(ImportSuiteWorkbook, StoresEveryRowAsTheSuiteShowsIt) {
    const SuiteWorkbookCase& c = GetParam();
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    // The rows the suite shows become the expected records. At least a header and one record are
    // required.
    const XlsRows shown = readCsvRows(workbookFixture(QString::fromUtf8(c.csv)));
    ASSERT_GE(shown.size(), 2u);
    QStringList expected;
    // Starts at 1 to skip the header row.
    for (size_t r = 1; r < shown.size(); ++r) {
        QStringList cells = shown[r];
        for (QString& cell : cells)
            if (cell.startsWith(u'#') && cell.endsWith(u'!')) cell.clear();
        expected << cells.join(u'|');
    }
    EXPECT_TRUE(runImport(kCards, "1", 1, workbookFixture(QString::fromUtf8(c.workbook))));
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_TRUE(endsFinished());
    const QStringList stored = db(QStringLiteral("SELECT %1 FROM BusinessCard ORDER BY BC_Order")
                                      .arg(QString::fromUtf8(c.columns)));
    // Compares sizes first so the per-record loop cannot index past the stored rows, and a count
    // mismatch is reported as one failure.
    ASSERT_EQ(stored.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        EXPECT_EQ(stored[r], expected[r]) << "record " << r + 1;
}

// One workbook of 2000 rows in mixed scripts, and one of formula results whose note column holds
// both values and errors.
INSTANTIATE_TEST_SUITE_P(
    Workbooks, ImportSuiteWorkbook,
    ::testing::Values(SuiteWorkbookCase{"mixed_scripts_2000_rows", "mixed_2000.xls",
                                        "mixed_2000-Sheet1.csv",
                                        "BC_Name, BC_Company, BC_Mobile, BC_Address, BC_Note"},
                      SuiteWorkbookCase{"formula_results", "formulas.xls", "formulas-Sheet1.csv",
                                        "BC_Name, IFNULL(BC_Note, '')"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ protected and hidden sheets

const char* const kContactRows =
    "SELECT BC_Name, IFNULL(BC_Mobile, ''), IFNULL(BC_Company, '') FROM BusinessCard "
    "ORDER BY BC_Order";
// The six contacts both shown-sheet workbooks must yield, in sheet order, with nothing from the
// hidden sheet.
const QStringList kContactsStored = {
    QStringLiteral("张三|13800138000|华为技术"), QStringLiteral("李四|13900139000|中兴通讯"),
    QStringLiteral("王五|13700137000|联想集团"), QStringLiteral("赵六|13600136000|小米科技"),
    QStringLiteral("孙七|13500135000|腾讯"),     QStringLiteral("周八|13400134000|阿里巴巴")};

struct ShownSheetCase {
    const char* name;
    const char* workbook;
};
void PrintTo(const ShownSheetCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportShownContacts : public ImportRoad,
                            public ::testing::WithParamInterface<ShownSheetCase> {};

// A workbook whose structure is protected (saved encrypted with the default
// password), and one whose first sheet is a hidden settings sheet: the six
// contacts are stored, and nothing else.
TEST_P(ImportShownContacts, StoresTheSixContacts) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    // Imported below group "1" at level 1, so no grouping dialog is involved.
    EXPECT_TRUE(runImport(kCards, "1", 1, workbookFixture(QString::fromUtf8(GetParam().workbook))));
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_TRUE(endsFinished());
    EXPECT_EQ(db(kContactRows), kContactsStored);
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, ImportShownContacts,
    ::testing::Values(ShownSheetCase{"structure_protected", "structure_protected.xls"},
                      ShownSheetCase{"hidden_first_sheet", "hidden_first_sheet.xls"}),
    [](const auto& info) { return std::string(info.param.name); });

// A workbook with a password of its own is refused when it is opened. The box names the password,
// and nothing reaches grouping.
TEST_F(ImportRoad, AWorkbookWithAPasswordOfItsOwnIsRefusedAndNothingStored) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    EXPECT_FALSE(runImport(kCards, "1", 1, workbookFixture("real_password.xls")));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("打开Excel文件错误！\n工作簿设有密码，请去掉密码后再导入。"));
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// Phone numbers stored as numbers keep the leading 0 and the area code their
// format shows, whichever writer saved them.
INSTANTIATE_TEST_SUITE_P(
    PhoneFormats, ImportSuiteWorkbook,
    ::testing::Values(SuiteWorkbookCase{"phones_by_libreoffice", "phone_cards_libreoffice.xls",
                                        "phone_cards_libreoffice-Sheet1.csv", kPhoneColumns},
                      SuiteWorkbookCase{"phones_by_gnumeric", "phone_cards_gnumeric.xls",
                                        "phone_cards_gnumeric-Sheet1.csv", kPhoneColumns},
                      SuiteWorkbookCase{"phones_by_xlwt", "phone_cards_xlwt.xls",
                                        "phone_cards_xlwt-Sheet1.csv", kPhoneColumns}),
    [](const auto& info) { return std::string(info.param.name); });

// The length of one record changed from 2 to 27: everything after it is
// misread, so the workbook is refused and nothing is stored.
TEST_F(ImportRoad, ADamagedWorkbookIsRefusedWithItsReasonAndNothingStored) {
    const QString path = dir.filePath("cards.xls");
    ASSERT_TRUE(writeXlsRows(path, {{"姓名", "手机"}, {"张三", "139"}}));
    QByteArray bytes = readFileBytes(path);
    // findBiffRecord answers -1 when the record is absent. The assertion stops the test before
    // that would write into byte 1 of the file.
    const qsizetype codepage = findBiffRecord(bytes, 0x0042, 2);
    ASSERT_GE(codepage, 0);
    // Overwrites the byte two past the record's start. Reading then runs past the end of the file,
    // which the message reports as damage.
    bytes[codepage + 2] = 27;
    ASSERT_TRUE(writeFileBytes(path, bytes));
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    EXPECT_FALSE(runImport(kCards, "1", 1, path));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("打开Excel文件错误！\n工作簿已损坏：记录超出工作簿的末尾。"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
}

// A path that does not exist returns false without any box or grouping.
TEST_F(ImportRoad, AMissingFileIsNoImport) {
    EXPECT_FALSE(runImport(kStaff, kRoot, 0, dir.filePath("gone.csv")));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(dialogRuns, 0);
}

// ------------------------------------------------------------ characters the cards cannot keep

// Names and addresses GBK lacks a character of, in a file of either reader.
const XlsRows kLackingRows = {{"姓名", "手机", "地址"}, {"김민수", "139", "深圳"},
                              {"王𠀀", "138", ""},      {"笑脸😀", "137", "£¥©®™"},
                              {"张三", "136", "北京"},  {"李四", "135", "©"},
                              {"𠀀𠀀", "134", ""}};

// Six cells lack characters, but the question lists only five and then "……". Row numbers count the
// caption row as row 1, so 김민수 is on row 2. Each line shows the cell and, in brackets, the
// characters that will become "?".
const QString kLackingQuestion = QStringLiteral(
    "有 6 个单元格含有无法保存的字符，导入后每个这样的字符将保存为“?”：\n"
    "第2行：김민수（“김민수”）\n"
    "第3行：王𠀀（“𠀀”）\n"
    "第4行：笑脸😀（“😀”）\n"
    "第4行：£¥©®™（“£¥©®™”）\n"
    "第6行：©（“©”）\n"
    "……\n"
    "是否继续导入？");

struct LackingCase {
    const char* name;
    bool workbook;
    // The scripted answer to the question, IDOK or IDCANCEL.
    int answer;
};
void PrintTo(const LackingCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportLackingCharacters : public ImportRoad,
                                public ::testing::WithParamInterface<LackingCase> {
protected:
    // The same rows either as a workbook or as UTF-8 text joined by commas. No cell holds a comma,
    // so the text splits back into the same cells.
    QString writeLackingFile() {
        if (GetParam().workbook) {
            const QString path = dir.filePath("cards.xls");
            EXPECT_TRUE(writeXlsRows(path, kLackingRows));
            return path;
        }
        QString text;
        for (const QStringList& row : kLackingRows) text += row.join(u',') + QStringLiteral("\r\n");
        return writeText("cards.csv", text.toUtf8());
    }
    // The bytes of the database and of every list file.
    QMap<QString, QByteArray> storedBytes() const {
        // A snapshot of the database file's bytes and of each cache file, keyed by name, for
        // comparing before and after.
        QMap<QString, QByteArray> bytes{{main_->UserDbFile, readFileBytes(main_->UserDbFile)}};
        for (const QString& name : cacheFiles()) bytes.insert(name, readFileBytes(cache(name)));
        return bytes;
    }
};

TEST_P(ImportLackingCharacters, AreToldBeforeAnythingIsStored) {
    const LackingCase& c = GetParam();
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    main_->LoadCardTree();
    // Selecting 朋友 writes its list file, so the snapshot includes a list file that a cancelled
    // import must leave untouched.
    listColumn("朋友", "姓名");  // its list file written
    const QString path = writeLackingFile();
    const QMap<QString, QByteArray> before = storedBytes();
    const QStringList treesBefore = trees();
    qsizetype cardsWhenAsked = -1;
    // Runs while the question is on screen. A count of 0 then proves that nothing is stored before
    // the answer.
    messages.whileShown = [&](const RecordedBox&) {
        cardsWhenAsked = db("SELECT COUNT(*) FROM BusinessCard").value(0).toInt();
    };
    messages.answer(c.answer);
    const bool stored = runImport(kCards, "1", 1, path);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, kLackingQuestion) << messages.boxes[0].text.toStdString();
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_OKCANCEL);
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONQUESTION);
    EXPECT_EQ(cardsWhenAsked, 0);
    if (c.answer == platform::IDOK) {
        EXPECT_TRUE(stored);
        EXPECT_TRUE(endsFinished());
        EXPECT_EQ(db(kCardRows), (QStringList{"???|139|深圳", "王?|138|", "笑脸?|137|?????",
                                              "张三|136|北京", "李四|135|?", "??|134|"}));
        EXPECT_EQ(listColumn("朋友", "姓名"),
                  (QStringList{"???", "王?", "笑脸?", "张三", "李四", "??"}));
    } else {
        EXPECT_FALSE(stored);
        EXPECT_FALSE(window_->isVisible());
        EXPECT_TRUE(main_->isEnabled());
        EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
        // Byte equality shows that cancelling does not even rewrite the database or the list
        // files.
        EXPECT_EQ(storedBytes(), before) << "the database and the list files are untouched";
        EXPECT_EQ(trees(), treesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportLackingCharacters,
                         ::testing::Values(LackingCase{"CsvGoingOn", false, platform::IDOK},
                                           LackingCase{"CsvCancelled", false, platform::IDCANCEL},
                                           LackingCase{"WorkbookGoingOn", true, platform::IDOK},
                                           LackingCase{"WorkbookCancelled", true,
                                                       platform::IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

// A department named by a grouping column is stored text too; a long cell is
// shown cut.
TEST_F(ImportRoad, ALackingDepartmentNameIsAskedAboutAndStoredWithItsMark) {
    // 部门 is the grouping column, so the lacking characters in the department names are asked about
    // too. In the question, cells of more than 20 characters end with "…". The stored names keep
    // all their characters, with "?" for the lacking one.
    groups = {QStringLiteral("部门")};
    const QString path =
        writeText("staff.csv", QStringLiteral("姓名,部门\r\n"
                                              "张三,研发部😀\r\n"
                                              "李四,一二三四五六七八九十一二三四五六七八九十김\r\n"
                                              "王五,一二三四五六七八九十一二三四五六七八九😀\r\n")
                                   .toUtf8());
    messages.answer(platform::IDOK);
    EXPECT_TRUE(runImport(kStaff, kRoot, 0, path));
    EXPECT_EQ(messages.texts().value(0),
              QStringLiteral("有 3 个单元格含有无法保存的字符，导入后每个这样的字符将保存为“?”：\n"
                             "第2行：研发部😀（“😀”）\n"
                             "第3行：一二三四五六七八九十一二三四五六七八九十…（“김”）\n"
                             "第4行：一二三四五六七八九十一二三四五六七八九…（“😀”）\n"
                             "是否继续导入？"));
    EXPECT_EQ(db("SELECT d.Dep_Name, s.SC_Name FROM Staff s JOIN Department d ON d.Dep_Id = "
                 "s.Dep_Id ORDER BY s.SC_Order"),
              (QStringList{QStringLiteral("研发部?|张三"),
                           QStringLiteral("一二三四五六七八九十一二三四五六七八九十?|李四"),
                           QStringLiteral("一二三四五六七八九十一二三四五六七八九?|王五")}));
}

// ------------------------------------------------------------ files as their writers meant them

// A file Chinese Windows programs save in GB18030: characters outside GBK are
// four bytes each, and a few GBK codes are characters of their own (FE 9F
// 䶮, A2 E3 €). Each is read as one character, asked about as any character
// the cards cannot keep, and stored as the question says.
TEST_F(ImportRoad, AGb18030FileIsReadAsItsWriterMeantIt) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    // GBK bytes for the plain text. The sequences GBK cannot produce are spliced in as raw bytes.
    const auto gbk = [](const char* text) { return platform::toAnsi(QString::fromUtf8(text)); };
    const QByteArray bytes = gbk("姓名,手机,地址\r\n") + QByteArray("\x95\x34\xB2\x35") +
                             gbk("野家,139,北京\r\n王") + QByteArray("\x94\x39\xFC\x36") +
                             gbk(",138,\r\n") + QByteArray("\xFE\x9F") + gbk(",137,") +
                             QByteArray("\xA2\xE3") + gbk("\r\n张三,136,深圳\r\n");
    const QString path = dir.filePath("cards.csv");
    ASSERT_TRUE(writeFileBytes(path, bytes));
    messages.answer(platform::IDOK);
    EXPECT_TRUE(runImport(kCards, "1", 1, path));
    // One question lists the three cells that lack characters. The last cell of row 4 is not among
    // them, and its address is stored as read.
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("有 3 个单元格含有无法保存的字符，导入后每个这样的字符将保存为“?”：\n"
                             "第2行：𠮷野家（“𠮷”）\n"
                             "第3行：王😀（“😀”）\n"
                             "第4行：䶮（“䶮”）\n"
                             "是否继续导入？"));
    EXPECT_EQ(db(kCardRows),
              (QStringList{"?野家|139|北京", "王?|138|", "?|137|€", "张三|136|深圳"}));
}

struct TabFileCase {
    const char* name;
    // UTF-8 text that the test re-encodes as UTF-16 with a byte-order mark.
    const char* text;
};
void PrintTo(const TabFileCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportTabSeparated : public ImportRoad, public ::testing::WithParamInterface<TabFileCase> {};

// A mail client's address book, UTF-16 and separated by tabs, with or
// without quotes: every tab ends one field, so an empty field stays in its
// place and a comma is part of its field.
TEST_P(ImportTabSeparated, KeepsEveryCellInItsField) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 0, 0)");
    const QString text = QString::fromUtf8(GetParam().text);
    // FF FE is the little-endian UTF-16 byte-order mark. After it come the QString's UTF-16 code
    // units, two bytes each.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = dir.filePath("contacts.csv");
    ASSERT_TRUE(writeFileBytes(path, bytes));
    EXPECT_TRUE(runImport(kCards, "1", 1, path));
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    // The empty name in the last row becomes 未命名. The comma in "北京, 海淀" stays inside the address,
    // and empty fields keep the later cells in their own columns.
    EXPECT_EQ(db("SELECT BC_Name, IFNULL(BC_Email, ''), IFNULL(BC_HomePhone, ''), "
                 "IFNULL(BC_Address, ''), IFNULL(BC_PostCode, ''), IFNULL(BC_Dep, '') "
                 "FROM BusinessCard ORDER BY BC_Order"),
              (QStringList{"张三|||学院路30号|100083|研发部", "李四|li@example.com|||100080|",
                           "王五||62345678|北京, 海淀||", "未命名|zhao@example.com||||市场部"}));
}

INSTANTIATE_TEST_SUITE_P(
    MailClients, ImportTabSeparated,
    ::testing::Values(TabFileCase{"Unquoted",
                                  "姓名\t电子邮件\t宅电\t地址\t邮政编码\t部门\r\n"
                                  "张三\t\t\t学院路30号\t100083\t研发部\r\n"
                                  "李四\tli@example.com\t\t\t100080\t\r\n"
                                  "王五\t\t62345678\t北京, 海淀\t\t\r\n"
                                  "\tzhao@example.com\t\t\t\t市场部\r\n"},
                      // Values quoted, empty fields left bare.
                      TabFileCase{
                          "Quoted",
                          "\"姓名\"\t\"电子邮件\"\t\"宅电\"\t\"地址\"\t\"邮政编码\"\t\"部门\"\r\n"
                          "\"张三\"\t\t\t\"学院路30号\"\t\"100083\"\t\"研发部\"\r\n"
                          "\"李四\"\t\"li@example.com\"\t\t\t\"100080\"\t\r\n"
                          "\"王五\"\t\t\"62345678\"\t\"北京, 海淀\"\t\t\r\n"
                          "\t\"zhao@example.com\"\t\t\t\t\"市场部\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnknownHeaderCase {
    const char* name;
    const char* text;
    // Each caption appears in corner quotes, joined by 、, exactly as the message lists them.
    const char* found;  // the headers the message names
};
void PrintTo(const UnknownHeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportUnknownHeader : public ImportRoad,
                            public ::testing::WithParamInterface<UnknownHeaderCase> {};

// A header naming none of the fields would store one empty card per row:
// nothing is stored, no grouping is asked, and the message names what the
// header holds.
TEST_P(ImportUnknownHeader, StoresNothingAndNamesTheHeadersFound) {
    const UnknownHeaderCase& c = GetParam();
    // An import at the root would normally ask for grouping; dialogRuns of 0 shows the header is
    // rejected first.
    EXPECT_FALSE(runImport(kCards, kRoot, 0, writeText("contacts.csv", c.text)));
    EXPECT_EQ(dialogRuns, 0);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("导入数据错误:文件的标题行中没有可导入的字段，未导入任何记录。\n"
                             "文件的标题：") +
                  QString::fromUtf8(c.found));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_TRUE(endsFinished());
    EXPECT_EQ(db("SELECT COUNT(*) FROM BusinessCard"), QStringList{"0"});
    EXPECT_EQ(db("SELECT COUNT(*) FROM GrpCard"), QStringList{"0"});
}

// English captions match no field. With semicolons the whole header line is one caption, so the
// message quotes it whole.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportUnknownHeader,
    ::testing::Values(
        UnknownHeaderCase{
            "EnglishWebmail",
            "Name,Given Name,Family Name,Phone 1 - Value,E-mail 1 - Value\r\n"
            "Zhang San,San,Zhang,13900000000,zs@example.com\r\n",
            "“Name”、“Given Name”、“Family Name”、“Phone 1 - Value”、“E-mail 1 - Value”"},
        UnknownHeaderCase{"Semicolons", "姓名;手机;地址\r\n张三;13900000000;北京\r\n",
                          "“姓名;手机;地址”"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's own card export, imported again: every caption it writes is
// read, the icons too.
TEST_F(ImportRoad, TheProgramsOwnCardExportReadsBackWhole) {
    seed("INSERT INTO GrpCard VALUES (1, 0, '朋友', 1, 0)");
    seed("INSERT INTO GrpCard VALUES (2, 0, '同事', 2, 0)");
    // Group 1 holds two cards with icons 3 and 12. 李娜's phone is empty, so the re-import must keep
    // an empty field in its place.
    seed(
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_IconId, BC_Name, BC_Mobile, "
        "BC_PhoneAreaCode, BC_Phone, BC_Order, BC_Status) VALUES "
        "(10, 1, 3, '张伟', '13900000001', '010', '62345678', 1, 0), "
        "(11, 1, 12, '李娜', '13900000002', '021', '', 2, 0)");
    main_->LoadCardTree();
    main_->ShowCardView();
    TfrmExport exportWindow;
    // The export command uses the global frmExport. It is cleared before the local window is
    // destroyed at the end of the test.
    frmExport = &exportWindow;
    const auto found = main_->tvTree->findItems("朋友", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    main_->tvTree->setCurrentItem(found.first());
    main_->pmiExportCSV->trigger();
    const QString exported = dir.filePath("cards.csv");
    // The path is queued after the command opens the export window and before OK, which is the
    // step that writes the file.
    dialogs.answer(exported);
    exportWindow.btnOK->click();
    frmExport = nullptr;
    ASSERT_TRUE(QFileInfo::exists(exported)) << messages.texts().join(" / ").toStdString();
    ASSERT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();

    // Imported into group 2. Only that group's rows are compared, because group 1 still holds the
    // originals.
    EXPECT_TRUE(runImport(kCards, "2", 1, exported));
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(db("SELECT BC_IconId, BC_Name, BC_Mobile, IFNULL(BC_PhoneAreaCode, ''), "
                 "IFNULL(BC_Phone, '') FROM BusinessCard WHERE Grp_Id = 2 ORDER BY BC_Order"),
              (QStringList{"3|张伟|13900000001|010|62345678", "12|李娜|13900000002|021|"}));
}

}  // namespace
