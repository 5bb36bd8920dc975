// The card view's rebuild over a fixture that holds every kind of row the
// tree and its cache files show: the nodes of both trees and every cache file,
// byte for byte, must stay what the program has always written for it.
// With TC_WRITE_CARD_TREE_FILES set to a folder, the test writes its output
// there instead of comparing (to record the expected files again).
#include <gtest/gtest.h>

#include <QProgressBar>
#include <algorithm>

#include "RecordedOutput.h"

namespace {

const QString kExpected = QStringLiteral(TC_SOURCE_DIR "/tests/shell/data/card_tree");

// Groups 1..6 nest down to three levels and are listed in id order; cards
// share orders inside a group, carry commas, quotes, NULLs and every status;
// one card's group does not exist. Departments nest, staff and local
// information sit in some of them.
const char* const kFixture[] = {
    "INSERT INTO GrpCard VALUES (1, 0, '朋友', 1, 0), (2, 1, '同学', 2, 1), (3, 2, '大学', 3, 2),"
    " (4, 0, '客户', 4, 3), (5, 1, 'A, \"B\"', 5, 0), (6, 0, '空组', 6, 0)",
    "INSERT INTO BusinessCard VALUES"
    " (1, 1, '0', '张三', '经理', '某某公司', '13900000001', '', '65432101', '', '801', '', '',"
    " '', 'z@example.com', '100000', '010', '北京市朝阳区一号, 二层', 'zs', '备注', '', '销售部',"
    " 2, 0),"
    " (2, 1, '1', '李四', NULL, NULL, '13900000002', NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, 1),"
    " (3, 1, '2', '王五 \"小王\"', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '',"
    " '', '', 2, 2),"
    " (7, 1, '0', '赵六', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '',"
    " 1, 3),"
    " (4, 3, '0', 'Smith, John', 'CEO', 'ACME', '', '', '', '', '', '', '', '', '', '', '', '',"
    " 'sj', '', '', '', 5, 0),"
    " (5, 5, '0', '(NULL)', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '',"
    " '', 1, 0),"
    " (6, 99, '0', '无组', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '',"
    " '', 1, 0)",
    "INSERT INTO Department VALUES"
    " (1, 0, 0, '总部', '张总', '010', '65430000', '', '', '管理', '100000', '北京', 1, 0),"
    " (2, 1, 1, '财务部', '', '', '', '', '', '', '', '', 2, 1),"
    " (3, 2, 2, '出纳', '', '', '', '', '', '', '', '', 3, 0),"
    " (4, 0, 0, '分部', '', '', '', '', '', '', '', '', 4, 2)",
    "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name, SC_Mobile, SC_Note, SC_Order, SC_Stat) VALUES"
    " (1, 1, '员工甲', '13800000001', '注, 一', 2, 0), (2, 1, '员工乙', NULL, NULL, 1, 1),"
    " (3, 3, '员工丙', '', '', 1, 2)",
    "INSERT INTO GrpResource VALUES (1, '餐饮', 0, 1, 0), (2, '快餐', 1, 2, 1)",
    "INSERT INTO LocalResource VALUES (1, 2, '某快餐', '王', '', '6543', '', '', 'http://a.b', "
    "'100000', '北京, 东城', 1, 0), (2, 2, '某面馆', '', '', '', '', '', '', '', '', 1, 1)"};

class CardTreeOutput : public RecordedOutputWindow {
protected:
    void seedFixture() const {
        for (const char* sql : kFixture) seed(QString::fromUtf8(sql));
    }
};

TEST_F(CardTreeOutput, NodesAndCacheFilesAreThoseAlwaysWritten) {
    seedFixture();
    main_->LoadCardTree();
    ASSERT_TRUE(messages.boxes.isEmpty());
    expectOutputAsRecorded(kExpected, "TC_WRITE_CARD_TREE_FILES");
}

// The bar is shown in steps of at least a hundredth of the rebuild, never
// once per group or card: each shown step repaints the window.
TEST_F(CardTreeOutput, ProgressIsShownInHundredthsNotPerRow) {
    seed(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "400) INSERT INTO GrpCard SELECT i, 0, 'g' || i, i, 0 FROM n"));
    seed(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "2000) INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order, "
                       "BC_Status) SELECT i, i % 400 + 1, 'c' || i, i, 0 FROM n"));
    int shown = 0;
    int highest = 0;
    QObject::connect(main_->prbMain, &QProgressBar::valueChanged, [&](int value) {
        ++shown;
        highest = std::max(highest, value);
    });
    main_->LoadCardTree();
    EXPECT_EQ(shell::NodeCount(main_->tvTree), 403);
    EXPECT_LE(shown, 2 * 101 + 4);
    EXPECT_EQ(highest, 400);  // every group's file, the end shown
    EXPECT_EQ(main_->prbMain->value(), 0);
}

}  // namespace
