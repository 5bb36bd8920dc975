// The Save command in a user folder that takes no writes: nothing is stored,
// the box names the cause and the folder, and Save stays on.
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include "SaveWindowFixture.h"
#include "support/ReadOnlyFolder.h"

namespace {

constexpr int kCardName = 1, kCardStat = 22;

using ReadOnlySave = SaveWindow;

TEST_F(ReadOnlySave, ACardListSaveStoresNothingAndNamesTheReadOnlyFolder) {
    addGroup(1, "0", QStringLiteral("朋友"));
    addCard(1, 1);
    addCard(2, 1);
    main_->ShowCardView();
    selectIndex(1);
    ASSERT_EQ(list().rowCount(), 3);
    const QStringList before = rows("SELECT BC_Id, BC_Name FROM BusinessCard ORDER BY BC_Id");
    edit(kCardName, 1, QStringLiteral("改过的名字"), kCardStat);
    ASSERT_TRUE(saveEnabled());
    const ReadOnlyFolder readOnly(QFileInfo(main_->UserDbFile).absolutePath());
    if (!readOnly.made()) GTEST_SKIP() << "no read-only bind mount can be made here";

    messages.boxes.clear();
    QTest::mouseClick(main_->tlbEditSave, Qt::LeftButton, {}, QPoint(3, 3));

    EXPECT_EQ(rows("SELECT BC_Id, BC_Name FROM BusinessCard ORDER BY BC_Id"), before);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("文件夹只读，不能写入：") +
                  QDir::toNativeSeparators(QFileInfo(main_->UserDbFile).absolutePath()));
    EXPECT_TRUE(saveEnabled());
}

}  // namespace
