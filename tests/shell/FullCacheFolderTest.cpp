// The whole data folder full, or taking no writes: no list file can be
// written, yet the trees and the lists show what the database holds, and the
// user is told once why the list files could not be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "database/ListFile.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/FullDisk.h"
#include "support/GridClicks.h"
#include "support/MainWindowFixture.h"
#include "support/ReadOnlyFolder.h"

using shell::NodeAt;

namespace {

const QStringList kCardTree = {"名片管理/名片管理", "-销售/1", "--华北/2",          "-客户/3",
                               "内部通讯/内部通讯", "-总部/7", "本地资讯/本地资讯", "-网站/30"};
const QStringList kRecordTree = {
    "通话记录/通话记录",         "-未接电话/0",     "-已接电话/1",     "-已拨电话/2",
    "通话录音管理/通话录音管理", "-已接电话录音/0", "-已拨电话录音/1", "-未接电话录音/2",
    "本地录音管理/本地录音管理"};

enum class Fault { FullDisk, ReadOnly };

struct FaultCase {
    const char* name;
    Fault fault;
    const char* reason;  // the message part before the folder's name
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FullCacheFolder : public LoggedInWindow, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {}
    void TearDown() override {
        LoggedInWindow::TearDown();
        readOnly_.reset();  // after the window
        disk_.reset();
    }

    // Logs in on a data folder of its own holding two card groups (one
    // nested) with cards, a department with staff, a resource category with
    // a resource and a few calls; the window shows. Empty: the fault cannot
    // be made here.
    bool logInWithStoredRows() {
        if (GetParam().fault == Fault::FullDisk) {
            disk_ = std::make_unique<FullDisk>(FullDisk::Kind::SmallTmpfs);
            if (disk_->kind() != FullDisk::Kind::SmallTmpfs) return false;
            logIn(disk_->path() + '/');
        } else {
            logIn(QString());
        }
        addGroup(1, "0", "销售");
        addGroup(2, "1", "华北");
        addGroup(3, "0", "客户");
        addCard(10, 2);
        addCard(11, 2);
        addCard(12, 3);
        addDepartment(7, 0, 0, "总部");
        addStaff(20, 7);
        seed(
            QStringLiteral("INSERT INTO GrpResource VALUES (30, '网站', 0, 1, 0);"
                           "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_Order, "
                           "LR_Status) VALUES (40, 30, '资讯40', 1, 0)"));
        addCall(50, 0);
        addCall(51, 0);
        addCall(52, 1);
        addRecording(60, 50);
        main_->resize(1000, 700);
        main_->show();
        return true;
    }
    // No file can be written in the data folder from now on.
    bool makeFault() {
        main_->DeleteCacheFiles();
        if (disk_) {
            disk_->leaveRoom(0);
            return true;
        }
        readOnly_ = std::make_unique<ReadOnlyFolder>(ParamL->DataDir);
        return readOnly_->made();
    }
    QString told() const {
        return QStringLiteral("不能装载分组与部门列表！\n") + QString::fromUtf8(GetParam().reason) +
               QDir::toNativeSeparators(main_->CacheDir);
    }
    void clickNode(int index) {
        QTreeWidgetItem* node = NodeAt(main_->tvTree, index);
        ASSERT_TRUE(node);
        main_->tvTree->scrollToItem(node);
        const QRect rect = main_->tvTree->visualItemRect(node);
        QTest::mouseClick(main_->tvTree->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(selectedIndex(), index);
    }
    // The trimmed text of the list's rows below the header, each row's cells joined.
    QStringList listed() const {
        const platform::StringGrid& grid = *main_->sgList->grid();
        QStringList rows;
        for (int r = 1; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.colCount(); ++c) cells << grid.cell(c, r).trimmed();
            rows << cells.join('|');
        }
        return rows;
    }
    // How many rows of the list hold a cell with this text.
    int rowsHolding(const QString& text) const {
        int n = 0;
        for (const QString& row : listed()) n += row.split('|').contains(text);
        return n;
    }

    std::unique_ptr<FullDisk> disk_;
    std::unique_ptr<ReadOnlyFolder> readOnly_;
};

TEST_P(FullCacheFolder, TreesAndListsShowWhatIsStored) {
    if (!logInWithStoredRows()) GTEST_SKIP() << "no tmpfs can be mounted here";
    if (!makeFault()) GTEST_SKIP() << "no read-only bind mount can be made here";
    messages.boxes.clear();

    QTest::mouseClick(main_->CardBtn, Qt::LeftButton);
    EXPECT_EQ(trees(), kCardTree);
    EXPECT_EQ(messages.texts(), QStringList{told()});
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(' ').toStdString();

    // The group list at the root, then a drill into a group by double-click.
    clickNode(0);
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(rowsHolding(QStringLiteral("客户")), 1);
    DoubleClickGridRow(main_->sgList, 3);
    EXPECT_EQ(selectedName(), QStringLiteral("客户"));
    EXPECT_EQ(listed().size(), 1);
    EXPECT_EQ(rowsHolding(QStringLiteral("卡12")), 1);
    clickNode(2);
    EXPECT_EQ(listed().size(), 2);
    EXPECT_EQ(rowsHolding(QStringLiteral("卡10")) + rowsHolding(QStringLiteral("卡11")), 2);
    clickNode(5);
    EXPECT_EQ(rowsHolding(QStringLiteral("员工20")), 1);
    clickNode(7);
    EXPECT_EQ(rowsHolding(QStringLiteral("资讯40")), 1);

    // The record view the same; the user was told already.
    QTest::mouseClick(main_->RecordBtn, Qt::LeftButton);
    EXPECT_EQ(trees(), kRecordTree);
    clickNode(0);
    EXPECT_EQ(listed().size(), 3) << "every call record";
    clickNode(2);
    EXPECT_EQ(listed().size(), 2);
    EXPECT_EQ(rowsHolding(QStringLiteral("王50")), 1);
    clickNode(5);
    EXPECT_EQ(rowsHolding(QStringLiteral("备注60")), 1);
    EXPECT_EQ(messages.texts(), QStringList{told()});
    EXPECT_TRUE(cacheFiles().isEmpty());
}

// Once the lists can be written again, a rebuild shows the rows stored
// since, not what was held while the folder was full.
TEST_P(FullCacheFolder, ARebuildAfterTheFaultShowsTheRowsStoredSince) {
    if (!logInWithStoredRows()) GTEST_SKIP() << "no tmpfs can be mounted here";
    if (!makeFault()) GTEST_SKIP() << "no read-only bind mount can be made here";
    QTest::mouseClick(main_->CardBtn, Qt::LeftButton);
    ASSERT_EQ(trees(), kCardTree);
    disk_ ? disk_->makeRoom() : readOnly_.reset();
    addCard(13, 3);
    addGroup(4, "0", "同事");
    messages.boxes.clear();
    QTest::mouseClick(main_->CardBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(trees().contains(QStringLiteral("-同事/4")));
    clickNode(3);
    ASSERT_EQ(selectedName(), QStringLiteral("客户"));
    EXPECT_EQ(rowsHolding(QStringLiteral("卡12")) + rowsHolding(QStringLiteral("卡13")), 2);
    EXPECT_TRUE(cached("Groups.lst"));
    EXPECT_TRUE(cached("Grp3.tmp"));
}

// A search's result is a list file too: held, it is shown and then dropped.
TEST_P(FullCacheFolder, ACallSearchFindsWhatIsStored) {
    if (!logInWithStoredRows()) GTEST_SKIP() << "no tmpfs can be mounted here";
    if (!makeFault()) GTEST_SKIP() << "no read-only bind mount can be made here";
    QTest::mouseClick(main_->RecordBtn, Qt::LeftButton);
    clickNode(0);
    messages.boxes.clear();
    QTest::keyClicks(main_->PhoneEdt, QStringLiteral("138000051"));
    QTest::mouseClick(main_->RecordSearchBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(listed().size(), 1);
    EXPECT_EQ(rowsHolding(QStringLiteral("王51")), 1);
    EXPECT_FALSE(ListFileExists(cache("Thjl.rst")));
}

// 清空名片 over stored cards asks its question; cleared or not, the tree
// afterwards shows the groups as stored, never an empty view.
TEST_P(FullCacheFolder, ACardClearShowsTheCardsAsStoredAfterwards) {
    if (!logInWithStoredRows()) GTEST_SKIP() << "no tmpfs can be mounted here";
    if (!makeFault()) GTEST_SKIP() << "no read-only bind mount can be made here";
    QTest::mouseClick(main_->CardBtn, Qt::LeftButton);
    messages.boxes.clear();
    messages.answer(platform::IDOK);
    QTest::mouseClick(main_->CleanBtn, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().first(), QStringLiteral("确定清空当前名片吗"));
    const QStringList groups =
        sqliteRows(main_->UserDbFile, QStringLiteral("SELECT Grp_Id FROM GrpCard"));
    if (groups.size() == 3)
        EXPECT_EQ(trees(), kCardTree) << messages.texts().join('|').toStdString();
    else
        EXPECT_FALSE(trees().contains(QStringLiteral("-销售/1"))) << "cleared, yet shown";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FullCacheFolder,
    ::testing::Values(FaultCase{"FullDisk", Fault::FullDisk, "磁盘空间不足："},
                      FaultCase{"ReadOnly", Fault::ReadOnly, "文件夹只读，不能写入："}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
