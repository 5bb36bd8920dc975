/*
 * Exercises the main window's navigation trees: LoadRecordTree and LoadCardTree fill tvTree and
 * its twin tvShape, and trees() reads the result back as one list of strings. Each test starts
 * from LoggedInWindow's logged-in window and seeds the user's database with helpers such as
 * addGroup and addCard. It then rebuilds a tree and checks the captions, the absolute index
 * carried across rebuilds, the files left in the cache folder and the boxes recorded by messages.
 * Later groups move nodes among siblings in both trees, refuse a tree change while edits are
 * pending, and check that a rebuild which turns the event loop lets no other command start until
 * the tree stands.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "core/GroupIndex.h"
#include "database/ExportProgress.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitLogin.h"
#include "support/FullDisk.h"
#include "support/MainWindowFixture.h"

using shell::NodeAt;

namespace {

// Nine entries in the form trees() gives after LoadRecordTree: one leading dash per level below a
// root, the caption, then after the slash a second text, which is the caption again for a root and
// 0, 1 or 2 for a child. Absolute index 5 is "-已接电话录音/0", the node later tests reach by number.
const QStringList kRecordTree = {
    "通话记录/通话记录",         "-未接电话/0",     "-已接电话/1",     "-已拨电话/2",
    "通话录音管理/通话录音管理", "-已接电话录音/0", "-已拨电话录音/1", "-未接电话录音/2",
    "本地录音管理/本地录音管理"};

// Shares LoggedInWindow's window and database helpers; buildMoveTree lays out the tree that the
// move tests start from.
class NavigationTrees : public LoggedInWindow {
protected:
    // Groups A, B (with the child B1, and B11 under it when asked) and C
    // under the card root; the groups list comes in id order.
    void buildMoveTree(bool grandchild = false) {
        // The second argument is a level, not a parent id: each group nests under the nearest
        // earlier group one level up, so the order of the calls decides the shape.
        addGroup(1, "0", "A");
        addGroup(2, "0", "B");
        // Level "1" right after B puts B1 under B; with grandchild, B11 at level "2" follows and
        // sits under B1.
        addGroup(3, "1", "B1");
        if (grandchild) addGroup(4, "2", "B11");
        addGroup(5, "0", "C");
        // One rebuild after all rows exist, so both trees see the whole set: root 0, A 1, B 2, B1
        // 3, then B11 4 when asked and C after it.
        main_->LoadCardTree();
    }
};

TEST_F(NavigationTrees, RecordTreeHasNineNodesWithTheDefaultCaptions) {
    main_->LoadRecordTree();
    EXPECT_EQ(trees(), kRecordTree);
    EXPECT_EQ(main_->ViewName, QStringLiteral("录音管理"));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(shapeIndex(), 0);
    // Absolute indices 0 and 4 are the two roots with children, and both come up expanded.
    EXPECT_TRUE(NodeAt(main_->tvTree, 0)->isExpanded());
    EXPECT_TRUE(NodeAt(main_->tvTree, 4)->isExpanded());
    // A normal build shows no box.
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(NavigationTrees, EmptyDatabaseGivesThreeCardRootsAndTheFirstIsSelected) {
    main_->LoadRecordTree();
    // Index 2 is selected in the record tree before the card rebuild; with no groups the card tree
    // has three roots, yet the first is selected, unlike the four-node case below where index 2 is
    // kept.
    selectIndex(2);
    main_->LoadCardTree();
    EXPECT_EQ(trees(),
              (QStringList{"名片管理/名片管理", "内部通讯/内部通讯", "本地资讯/本地资讯"}));
    EXPECT_EQ(selectedName(), QStringLiteral("名片管理"));
    EXPECT_EQ(shapeIndex(), 0);
    EXPECT_EQ(main_->ViewName, QStringLiteral("名片管理"));
    // With no groups or cards, only the two tree files are written to the cache folder.
    EXPECT_EQ(cacheFiles(), (QStringList{"TreeShape.tmp", "TreeView.tmp"}));
}

TEST_F(NavigationTrees, IndexTwoOfFourNodesSelectsTheDirectory) {
    // One group makes four card nodes, so the record tree's index 2 exists in the card tree and is
    // kept, landing on the second root.
    addGroup(1, "0", "朋友");
    main_->LoadRecordTree();
    selectIndex(2);
    main_->LoadCardTree();
    EXPECT_EQ(trees(), (QStringList{"名片管理/名片管理", "-朋友/1", "内部通讯/内部通讯",
                                    "本地资讯/本地资讯"}));
    EXPECT_EQ(selectedName(), QStringLiteral("内部通讯"));
    EXPECT_EQ(shapeIndex(), 2);
}

TEST_F(NavigationTrees, CardNodeFiveCarriesOverToAnsweredRecordings) {
    // Four top-level groups push the second card root to absolute index 5.
    for (int id = 1; id <= 4; ++id) addGroup(id, "0", QStringLiteral("组%1").arg(id));
    main_->LoadCardTree();
    selectIndex(5);
    ASSERT_EQ(selectedName(), QStringLiteral("内部通讯"));
    // Rebuilding the other view keeps index 5, which in kRecordTree is "-已接电话录音/0"; tvShape
    // follows to the node whose text is "0".
    main_->LoadRecordTree();
    EXPECT_EQ(selectedName(), QStringLiteral("已接电话录音"));
    EXPECT_EQ(main_->tvShape->currentItem()->text(0), "0");
    EXPECT_EQ(shapeIndex(), 5);
}

TEST_F(NavigationTrees, RebuildOfTheSameViewKeepsThePositionClippedToTheLast) {
    main_->LoadRecordTree();
    // Index 8 is the last of nine record nodes and survives a rebuild of the same tree.
    selectIndex(8);
    main_->LoadRecordTree();
    EXPECT_EQ(selectedIndex(), 8);
    addGroup(1, "0", "甲");
    addGroup(2, "0", "乙");
    main_->LoadCardTree();  // five nodes
    // Two groups give five card nodes, 0 to 4, so index 8 is clipped to 4, the last root.
    EXPECT_EQ(selectedIndex(), 4);
    EXPECT_EQ(selectedName(), QStringLiteral("本地资讯"));
}

TEST_F(NavigationTrees, CardTreeNestsByLevelAndRefillsTheAllocators) {
    addGroup(1, "0", "销售");
    // Level "1" nests 华北 under 销售, and 客户 at level 0 goes back to the root, as the two dashes and
    // one dash in the expected list show.
    addGroup(2, "1", "华北");
    addGroup(3, "0", "客户");
    // Card 10 goes into group 2, the only group that gets a Grp file below.
    addCard(10, 2);
    addDepartment(7, 0, 0, "总部");
    addDepartment(8, 7, 1, "财务");
    main_->LoadCardTree();
    EXPECT_EQ(trees(),
              (QStringList{"名片管理/名片管理", "-销售/1", "--华北/2", "-客户/3",
                           "内部通讯/内部通讯", "-总部/7", "--财务/8", "本地资讯/本地资讯"}));
    // The group and department allocators are refilled as id=name entries in id order; the
    // resource allocator stays empty.
    EXPECT_EQ(main_->CardGroupIndex->Entries(), (QStringList{"1=销售", "2=华北", "3=客户"}));
    EXPECT_EQ(main_->DepIndex->Entries(), (QStringList{"7=总部", "8=财务"}));
    EXPECT_EQ(main_->ResGroupIndex->Count(), 0);
    EXPECT_EQ(main_->CardGroupIndex->GetNewIndex(), "0");
    // Only the group with cards has a card file; departments without staff none.
    EXPECT_EQ(cacheFiles(),
              (QStringList{"Deps.lst", "Groups.lst", "Grp2.tmp", "TreeShape.tmp", "TreeView.tmp"}));
}

TEST_F(NavigationTrees, TreeFilesHoldTabIndentedLinesInTheAnsiCodePage) {
    addGroup(1, "0", "销售");
    main_->LoadCardTree();
    // The expected bytes are four CRLF-ended lines, one per node in tree order; only the group's
    // line starts with a tab, one per level below its root.
    QFile view(cache("TreeView.tmp"));
    ASSERT_TRUE(view.open(QIODevice::ReadOnly));
    EXPECT_EQ(view.readAll(), QByteArray("\xC3\xFB\xC6\xAC\xB9\xDC\xC0\xED\r\n"
                                         "\t\xCF\xFA\xCA\xDB\r\n"
                                         "\xC4\xDA\xB2\xBF\xCD\xA8\xD1\xB6\r\n"
                                         "\xB1\xBE\xB5\xD8\xD7\xCA\xD1\xB6\r\n"));
}

TEST_F(NavigationTrees, BadGroupLevelIsReportedAndLeftOutOfBothTrees) {
    // A level of "NULL" cannot be placed: that group is left out of both trees and reported, while
    // the next group keeps its own id 2.
    addGroup(1, "NULL", "坏组");
    addGroup(2, "0", "好组");
    main_->LoadCardTree();
    EXPECT_EQ(trees(), (QStringList{"名片管理/名片管理", "-好组/2", "内部通讯/内部通讯",
                                    "本地资讯/本地资讯"}));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("名片分组装载错误，忽略此错误！"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    // One OK-only box for the whole load.
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK);
}

TEST_F(NavigationTrees, TreeFileThatCannotBeWrittenLeavesBothTreesEmpty) {
    main_->LoadRecordTree();
    // The record build left a TreeShape.tmp; a folder of the same name replaces it so the card
    // build cannot write that file.
    QFile::remove(cache("TreeShape.tmp"));
    ASSERT_TRUE(QDir().mkpath(cache("TreeShape.tmp")));  // a folder where the file goes
    main_->LoadCardTree();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("不能装载分组与部门列表！")});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    // On that failure both trees end up empty, yet ViewName already names the card view.
    EXPECT_EQ(shell::NodeCount(main_->tvTree), 0);
    EXPECT_EQ(shell::NodeCount(main_->tvShape), 0);
    EXPECT_EQ(main_->ViewName, QStringLiteral("名片管理"));
}

// The tree texts cannot be written on a full disk: the box says so and
// names the cache folder, and the trees show what is stored all the same.
TEST_F(NavigationTrees, AFullDiskIsNamedWhenTheTreesCannotBeWritten) {
    // Needs a small file system the test can fill; without one the test is skipped.
    FullDisk disk(FullDisk::Kind::SmallTmpfs);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    // Logs in again with the user's folders on that file system.
    logIn(disk.path() + '/');
    addGroup(1, "0", "好组");
    // Empties the cache folder so every tree file must be newly written on the full disk.
    for (const QString& name : QDir(main_->CacheDir).entryList(QDir::Files))
        QFile::remove(main_->CacheDir + name);
    // leaveRoom(0) fills the disk completely before the rebuild.
    disk.leaveRoom(0);
    // Boxes from login and seeding are dropped so only the write failure is counted.
    messages.boxes.clear();
    main_->LoadCardTree();
    // The disk gets room again before the checks.
    disk.makeRoom();
    // The box adds a second line naming the cache folder in native separators.
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("不能装载分组与部门列表！\n磁盘空间不足：") +
                          QDir::toNativeSeparators(main_->CacheDir)});
    // The trees are still built from the database although their files could not be written.
    EXPECT_EQ(trees(), (QStringList{"名片管理/名片管理", "-好组/1", "内部通讯/内部通讯",
                                    "本地资讯/本地资讯"}));
    main_.reset();  // before the disk goes
}

TEST_F(NavigationTrees, RecordCachesHoldOnlyCategoriesWithRows) {
    // Two calls and one recording give five files: one list per kind plus one file per category
    // that has rows.
    addCall(1, 0);
    addCall(2, 1);
    addRecording(5, 1);
    main_->LoadRecordCaches();
    QStringList files = cacheFiles();
    // Directory order is not fixed, so both lists are sorted before comparing.
    std::sort(files.begin(), files.end());
    QStringList expected = {"Rec.lst", "Thjl.lst", "REC0.tmp", "THJL1.tmp", "THJL2.tmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

// Stands in for the window's bar: counts the rows stepped, slowly, and the
// turns of the window's event loop seen while an export ran.
class SlowBar : public ExportProgress {
public:
    SlowBar() {
        // A zero-interval timer fires only when the window's event loop turns; each firing while
        // an export runs counts one turn.
        turn.callOnTimeout([this] { turnsDuringExport += exporting; });
    }
    // Each export reports its row count here; the timer runs only between start and reset.
    void ProgressStart(int maximum) override {
        maximums << maximum;
        exporting = true;
        turn.start(0);
    }
    void ProgressStep() override {
        ++steps;
        // One millisecond per row keeps the export long enough for the event loop to turn between
        // rows.
        QTest::qSleep(1);
    }
    void ProgressReset() override {
        exporting = false;
        turn.stop();
    }
    QTimer turn;
    // True between ProgressStart and ProgressReset.
    bool exporting = false;
    int turnsDuringExport = 0;
    int steps = 0;
    // One entry per export that reported to the bar.
    QList<int> maximums;
};

// The list shown after a record rebuild is every call record, exported on
// the window thread; the window takes its messages between the rows, and
// the bar still hears every row.
TEST_F(NavigationTrees, TheWindowRepaintsWhileTheRebuiltRecordListIsExported) {
    // Three hundred call records, cycling through categories 0, 1 and 2 by i % 3.
    seed(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO CallRecord SELECT i, i % 3, 0, 'w', '138', '2024-01-01 10:00:00', 5, 0, 0 "
        "FROM n");
    SlowBar bar;
    // The bar takes the window's export reports for the rest of this scope.
    const ScopedExportProgress shown(&bar);
    main_->LoadRecordTree();
    // Caches written during the rebuild report nothing; only the list shown does.
    EXPECT_EQ(bar.maximums, QList<int>{300}) << "only the shown list reports to the bar";
    EXPECT_EQ(bar.steps, 300);
    // At least two turns show the event loop ran while rows were exported.
    EXPECT_GE(bar.turnsDuringExport, 2);
    // 301 rows: the header row plus the 300 records.
    EXPECT_EQ(main_->sgList->grid()->rowCount(), 301);
}

// A long list fills in steps: between them the bar shows how many of its
// lines were read, rising, and it is empty again once the list stands.
TEST_F(NavigationTrees, ALongListMovesTheBarWhileItFills) {
    constexpr int kCalls = 300000;
    // All calls share category 2.
    seed(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "%1) INSERT INTO CallRecord SELECT i, 2, 0, 'w', '138', "
                        "'2024-01-01 10:00:00', 5, 0, 0 FROM n")
             .arg(kCalls));
    // The window is shown so the click below lands on a real node rectangle.
    main_->resize(1000, 700);
    main_->show();
    main_->LoadRecordTree();
    QList<int> shownWhileFilling;
    // Keeps only values seen once the grid holds all kCalls + 1 rows and the bar is above 0, so
    // only the fill's own progress is collected.
    QObject::connect(main_->prbMain, &QProgressBar::valueChanged, [&](int value) {
        if (main_->sgList->grid()->rowCount() == kCalls + 1 && value > 0) {
            EXPECT_EQ(main_->prbMain->maximum(), kCalls);
            shownWhileFilling << value;
        }
    });
    // The rectangle of absolute node 1, the first child of the call-record root.
    const QRect missed = main_->tvTree->visualItemRect(NodeAt(main_->tvTree, 1));
    // A real mouse click, so the selection goes through the window's own handling and starts the
    // fill.
    QTest::mouseClick(main_->tvTree->viewport(), Qt::LeftButton, {}, missed.center());
    ASSERT_EQ(selectedIndex(), 1);
    EXPECT_EQ(main_->sgList->grid()->rowCount(), kCalls + 1);
    ASSERT_FALSE(shownWhileFilling.isEmpty());
    // Values rise, stop short of kCalls, and the bar is back at 0 once the list stands.
    EXPECT_TRUE(std::is_sorted(shownWhileFilling.begin(), shownWhileFilling.end()));
    EXPECT_LT(shownWhileFilling.last(), kCalls);
    EXPECT_EQ(main_->prbMain->value(), 0);
}

TEST_F(NavigationTrees, CacheFilesExistByKind) {
    // Kind 1 starts false: nothing has been built yet.
    EXPECT_FALSE(main_->CacheFilesExist(1));
    addGroup(1, "0", "甲");
    main_->LoadCardTree();
    // After a card build with a group, kind 1 holds and kind 2 does not.
    EXPECT_TRUE(main_->CacheFilesExist(1));
    EXPECT_FALSE(main_->CacheFilesExist(2));
    main_->LoadRecordTree();  // an empty record database
    // The record rebuild leaves no card-kind files either.
    EXPECT_FALSE(main_->CacheFilesExist(1));
    EXPECT_FALSE(main_->CacheFilesExist(2));
    seed("INSERT INTO LeaveWord VALUES (1, 'a.spx', '留言', '2024-01-01', 5, 0)");
    main_->WriteVoiceRecordCache("3");  // the local recordings once shown
    // One stored voice message and its written cache make kind 2 true; kinds 3 and 0 stay false.
    EXPECT_TRUE(main_->CacheFilesExist(2));
    EXPECT_FALSE(main_->CacheFilesExist(3));
    EXPECT_FALSE(main_->CacheFilesExist(0));
}

TEST_F(NavigationTrees, WriterWithoutRowsRemovesTheOlderFile) {
    addGroup(1, "0", "甲");
    addCard(10, 1);
    main_->LoadCardTree();
    ASSERT_TRUE(cached("Grp1.tmp"));
    // With no cards left, rewriting group 1 deletes the earlier Grp1.tmp instead of leaving its
    // old contents.
    seed("DELETE FROM BusinessCard");
    main_->WriteCardGroupCache("1");
    EXPECT_FALSE(cached("Grp1.tmp"));
    // A result query with no rows writes no card.rst.
    main_->WriteCardResult("SELECT * FROM BusinessCard");
    EXPECT_FALSE(cached("card.rst"));
    seed("DELETE FROM GrpCard");
    // The same rule holds for the groups list once GrpCard is empty.
    main_->WriteGroupsList();
    EXPECT_FALSE(cached("Groups.lst"));
}

class IdsThatAreNotIntegers : public NavigationTrees,
                              public ::testing::WithParamInterface<const char*> {};

// Runs one text id through each of the four cache writers that take an id.
TEST_P(IdsThatAreNotIntegers, WriteNoFileAndTouchNoOtherFile) {
    addGroup(1, "0", "甲");
    addCard(10, 1);
    ASSERT_TRUE(QDir().mkpath(cache("Grp")));
    // A file in the parent of the cache folder, where an id with parent-folder parts could lead.
    const QString victim = main_->CacheDir + "../victim.tmp";
    // Opening for writing creates the empty file.
    QFile(victim).open(QIODevice::WriteOnly);
    const QString id = QString::fromUtf8(GetParam());
    main_->WriteCardGroupCache(id);
    main_->WriteStaffCache(id);
    main_->WriteVoiceRecordCache(id);
    main_->WriteCallRecordCache(id);
    // No writer creates any file in the cache folder for these ids, and the file above it is still
    // there.
    EXPECT_EQ(cacheFiles(), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(victim));
}

// Values: empty, letters, SQL text, a path leaving the folder, a decimal.
INSTANTIATE_TEST_SUITE_P(Texts, IdsThatAreNotIntegers,
                         ::testing::Values("", "abc", "1 OR 1=1", "1;DELETE FROM GrpCard",
                                           "/../../victim", "1.5"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Cases are named by position, since the texts themselves are not
                             // valid test names.
                             return "Id" + std::to_string(info.index);
                         });

TEST_F(NavigationTrees, CallCategoryOutsideTheTableWritesNothing) {
    addCall(1, 0);
    // 5 lies outside the category table and writes nothing; 3 is inside it and writes THJL3.tmp.
    main_->WriteCallRecordCache("5");
    main_->WriteCallRecordCache("3");
    EXPECT_EQ(cacheFiles(), QStringList{"THJL3.tmp"});
}

struct MoveCase {
    const char* name;
    int index;  // absolute index of the node moved
    bool up;
    QStringList tree;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// buildMoveTree() without the grandchild: absolute index 1 is A, 2 is B, 3 is B1, 4 is C.
const QStringList kBeforeMove = {
    "名片管理/名片管理", "-A/1", "-B/2", "--B1/3", "-C/5", "内部通讯/内部通讯",
    "本地资讯/本地资讯"};

class MoveNode : public NavigationTrees, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveNode, AmongSiblingsInBothTrees) {
    buildMoveTree();
    ASSERT_EQ(trees(), kBeforeMove);
    const MoveCase& c = GetParam();
    // The same absolute index is moved in tvTree and in tvShape, so both must end in the same
    // order for trees() to match.
    for (QTreeWidget* tree : {main_->tvTree, main_->tvShape}) {
        QTreeWidgetItem* node = NodeAt(tree, c.index);
        c.up ? main_->MoveNodeUp(node) : main_->MoveNodeDown(node);
    }
    EXPECT_EQ(trees(), c.tree);
}

// Worked cases: B at 2 moving up swaps with A and carries B1 along; B moving down passes C; C at 4
// moving up gives the same order as B moving down. A first child moving up, a last child moving
// down, an only child and a root all stay put.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveNode,
    ::testing::Values(MoveCase{"FirstChildUpStays", 1, true, kBeforeMove},
                      MoveCase{"LastChildDownStays", 4, false, kBeforeMove},
                      MoveCase{"OnlyChildStays", 3, true, kBeforeMove},
                      MoveCase{"RootNeverMoves", 0, false, kBeforeMove},
                      MoveCase{"MiddleUpWithItsSubtree",
                               2,
                               true,
                               {"名片管理/名片管理", "-B/2", "--B1/3", "-A/1", "-C/5",
                                "内部通讯/内部通讯", "本地资讯/本地资讯"}},
                      MoveCase{"SecondToLastDownBecomesLast",
                               2,
                               false,
                               {"名片管理/名片管理", "-A/1", "-C/5", "-B/2", "--B1/3",
                                "内部通讯/内部通讯", "本地资讯/本地资讯"}},
                      MoveCase{"LastUp",
                               4,
                               true,
                               {"名片管理/名片管理", "-A/1", "-C/5", "-B/2", "--B1/3",
                                "内部通讯/内部通讯", "本地资讯/本地资讯"}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(NavigationTrees, MovedNodeStaysSelectedAndKeepsItsExpansion) {
    // With the grandchild, B holds B1, which holds B11, so two levels of expansion can be checked.
    buildMoveTree(true);
    QTreeWidgetItem* b = NodeAt(main_->tvTree, 2);
    ASSERT_EQ(b->text(0), "B");
    main_->tvTree->setCurrentItem(b);
    // Records any current-item change the moves cause; none is expected.
    QSignalSpy changes(main_->tvTree, &QTreeWidget::currentItemChanged);
    main_->MoveNodeUp(b);
    // tvShape's node is moved separately, at the same index 2.
    main_->MoveNodeUp(NodeAt(main_->tvShape, 2));
    // The moved item is the same object, now at index 1 in both trees, and it stays current
    // without a currentItemChanged signal.
    EXPECT_EQ(main_->tvTree->currentItem(), b);
    EXPECT_EQ(selectedIndex(), 1);
    EXPECT_EQ(shapeIndex(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(b->isExpanded());
    EXPECT_TRUE(b->child(0)->isExpanded());  // was expanded before: whole subtree

    // Both are collapsed before a move down: B opens again because it has children, while B1 keeps
    // its collapsed state.
    b->child(0)->setExpanded(false);
    b->setExpanded(false);
    main_->MoveNodeDown(b);
    EXPECT_TRUE(b->isExpanded());  // has children
    EXPECT_FALSE(b->child(0)->isExpanded());
}

class TreeChangeGate : public NavigationTrees {
protected:
    // Starts on the call-recording root with the save button enabled, the state that makes a tree
    // change ask whether to save.
    void SetUp() override {
        NavigationTrees::SetUp();
        // Shown and sized so that nodes have rectangles to click.
        main_->resize(1000, 700);
        main_->show();
        main_->LoadRecordTree();
        selectIndex(4);  // "通话录音管理"
        // An enabled save button marks unsaved note edits.
        main_->tlbEditSave->setEnabled(true);
    }
    // Clicks the centre of the node at an absolute index through the viewport, as the user's mouse
    // would.
    void click(int index) {
        QTreeWidgetItem* node = NodeAt(main_->tvTree, index);
        const QRect rect = main_->tvTree->visualItemRect(node);
        QTest::mouseClick(main_->tvTree->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(TreeChangeGate, RefusedClickKeepsTheOldNodeAndLoadsNothing) {
    QSignalSpy changes(main_->tvTree, &QTreeWidget::currentItemChanged);
    // The question is answered No.
    messages.answer(platform::IDNO);
    click(6);
    // The click asks once about saving the recording note.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("通话录音备注内容已修改,要保存吗?")});
    EXPECT_EQ(selectedIndex(), 4);
    EXPECT_EQ(shapeIndex(), 4);
    // The old node stays the only selected item, and no currentItemChanged is emitted.
    EXPECT_EQ(main_->tvTree->selectedItems(), QList{NodeAt(main_->tvTree, 4)});
    EXPECT_EQ(changes.count(), 0);
    // Answering No drops the pending edit, so the save button turns off.
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    // Nothing is pending any more: the same click now moves.
    click(6);
    // The second click moves without asking again: the box count is still one.
    EXPECT_EQ(selectedIndex(), 6);
    EXPECT_EQ(shapeIndex(), 6);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(messages.boxes.size(), 1);
}

TEST_F(TreeChangeGate, RefusedKeyMoveKeepsTheOldNode) {
    main_->tvTree->setFocus();
    messages.answer(platform::IDNO);
    // A key move goes through the same gate as a click.
    QTest::keyClick(main_->tvTree, Qt::Key_Down);
    EXPECT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(selectedIndex(), 4);
    EXPECT_EQ(main_->tvTree->selectedItems(), QList{NodeAt(main_->tvTree, 4)});
}

TEST_F(TreeChangeGate, NoQuestionWhileThePlayerShows) {
    // Showing the global player disables tvTree, so clicks reach no node.
    RecordPlayer = new TRecordPlayer();
    RecordPlayer->show();
    // The showing player takes the tree out of use: a click neither asks nor moves.
    EXPECT_FALSE(main_->tvTree->isEnabled());
    const auto shownBefore = messages.boxes.size();  // the player's own, if any
    click(6);
    // The click adds no box and moves neither tree.
    EXPECT_EQ(messages.boxes.size(), shownBefore);
    EXPECT_EQ(selectedIndex(), 4);
    EXPECT_EQ(shapeIndex(), 4);
}

TEST_F(NavigationTrees, LoginOfANewUserShowsTheRecordTree) {
    // Builds a fresh window and points the global frmMain at it before the login form is used.
    main_.reset();
    frmMain = nullptr;
    main_ = std::make_unique<TfrmMain>();
    frmMain = main_.get();
    frmLogin = new TfrmLogin();
    // A new user with an empty password, selected and entered through the form's own button.
    frmLogin->AddUser(QStringLiteral("新用户"), QString());
    frmLogin->lbUsers->setCurrentRow(0);
    frmLogin->btnEnter->click();
    ASSERT_TRUE(main_->LoggedIn);
    // A new user's first view is the record tree, with the first node selected and the tree
    // visible.
    EXPECT_EQ(trees(), kRecordTree);
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_TRUE(main_->tvTree->isVisible());
    // Sized and given a turn of the event loop so the grab paints the laid-out window.
    main_->resize(1308, 723);
    QApplication::processEvents();
    // The screenshot goes to a screenshots folder under the parent of the binary's folder.
    const QString shots = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(shots);
    main_->grab().save(shots + "/record-tree-after-login.png");
    // The login form is deleted and its global cleared so later tests do not see it.
    delete frmLogin;
    frmLogin = nullptr;
}

// While a tree rebuilds, the window repaints and takes what the user does, but
// no command starts in the middle of the rebuild, then or afterwards.
class BusyRebuild : public NavigationTrees {
protected:
    void SetUp() override {
        NavigationTrees::SetUp();
        // Three top-level groups, each holding one card of the same id, give the card rebuild a
        // file per group to write.
        for (int id = 1; id <= 3; ++id) {
            addGroup(id, "0", QStringLiteral("组%1").arg(id));
            addCard(id, id);
        }
        main_->resize(1000, 700);
        main_->show();
        // The window starts in the record view, so the card button below triggers a full rebuild.
        main_->LoadRecordTree();
    }
    // Clicks the card view's button, and runs `during` from the event loop
    // while the card tree rebuilds.
    void rebuildCardsWhile(const std::function<void()>& during) {
        // A zero-delay single shot runs at the next turn of the event loop; it notes whether
        // ViewName already names the card view and what the cursor shows at that moment, then runs
        // during.
        QTimer::singleShot(0, main_.get(), [&] {
            ranDuring = main_->ViewName == QStringLiteral("名片管理");
            cursorDuring = main_->cursor().shape();
            during();
        });
        // The click starts the rebuild, inside which the single shot is expected to run.
        QTest::mouseClick(main_->CardBtn, Qt::LeftButton);
    }
    // True only if the single shot ran after the card view had been chosen.
    bool ranDuring = false;
    Qt::CursorShape cursorDuring = Qt::ArrowCursor;
};

TEST_F(BusyRebuild, AClickOnAnotherViewStartsNothing) {
    // The record button is clicked while the card tree is rebuilding.
    rebuildCardsWhile([&] { QTest::mouseClick(main_->RecordBtn, Qt::LeftButton); });
    ASSERT_TRUE(ranDuring);
    // The busy cursor shows during the rebuild.
    EXPECT_EQ(cursorDuring, Qt::BusyCursor);
    // Any event left by the held-back click gets its turn before checking that the card view still
    // stands.
    QCoreApplication::processEvents();
    EXPECT_EQ(main_->ViewName, QStringLiteral("名片管理"));
    EXPECT_EQ(selectedName(), QStringLiteral("名片管理"));
    EXPECT_EQ(trees().first(), QStringLiteral("名片管理/名片管理"));
    // The busy cursor is gone once the rebuild ends.
    EXPECT_NE(main_->cursor().shape(), Qt::BusyCursor);
    // The window answers again once the tree stands.
    QTest::mouseClick(main_->RecordBtn, Qt::LeftButton);
    EXPECT_EQ(trees(), kRecordTree);
}

// An input method sends every character as a commit, not as a key: held
// back the same, so the tree does not jump to a group in mid-rebuild.
TEST_F(BusyRebuild, InputMethodTextStartsNothingThenOrLater) {
    // The card view stands with the group in it; a second click rebuilds it.
    addGroup(4, "0", QStringLiteral("同事"));
    // This click builds the card view with the new group; the rebuild under test is the second
    // click.
    QTest::mouseClick(main_->CardBtn, Qt::LeftButton);
    ASSERT_EQ(selectedName(), QStringLiteral("名片管理"));
    // Sends a committed character straight to tvTree, as an input method does, with no key event.
    const auto commit = [this] {
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("同"));
        QCoreApplication::sendEvent(main_->tvTree, &event);
    };
    rebuildCardsWhile(commit);
    ASSERT_TRUE(ranDuring);
    QCoreApplication::processEvents();
    // Neither during the rebuild nor after it has the commit moved the selection.
    EXPECT_EQ(selectedName(), QStringLiteral("名片管理"));
    EXPECT_EQ(main_->ViewName, QStringLiteral("名片管理"));

    // Once the tree stands, the same text finds the group.
    commit();
    // The same commit on a standing tree selects 同事, whose caption begins with that character.
    EXPECT_EQ(selectedName(), QStringLiteral("同事"));
}

TEST_F(BusyRebuild, ACloseRequestIsCarriedOutAfterTheRebuild) {
    int terminationsDuring = -1;
    rebuildCardsWhile([&] {
        // The close() made inside the rebuild is held back: messages.terminations is still 0 right
        // after it.
        main_->close();
        terminationsDuring = messages.terminations;
    });
    ASSERT_TRUE(ranDuring);
    EXPECT_EQ(terminationsDuring, 0);
    EXPECT_EQ(trees().first(), QStringLiteral("名片管理/名片管理"));
    // QTRY_COMPARE runs the event loop until the deferred close has terminated once.
    QTRY_COMPARE(messages.terminations, 1);
    EXPECT_FALSE(main_->isVisible());
}

}  // namespace
