// The Save command in a user folder that takes no writes: nothing is stored,
// the box names the cause and the folder (or the file), and Save stays on.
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

// The database file alone takes no writes, its folder does: Save and Delete
// name the file, as the login does, not the folder.
TEST_F(ReadOnlySave, WithOnlyTheDatabaseFileReadOnlySaveAndDeleteNameTheFile) {
    addGroup(1, "0", QStringLiteral("朋友"));
    addCard(1, 1);
    addCard(2, 1);
    const ReadOnlyFolder readOnly(main_->UserDbFile);
    if (!readOnly.made()) GTEST_SKIP() << "no read-only bind mount can be made here";
    // The session opens the file again, as the next login would.
    main_->OpenUserWorkspace();
    main_->ShowCardView();
    selectIndex(1);
    ASSERT_EQ(list().rowCount(), 3);
    const QString query = QStringLiteral("SELECT BC_Id, BC_Name FROM BusinessCard ORDER BY BC_Id");
    const QStringList before = rows(query);
    const QString named =
        QStringLiteral("文件只读，不能写入：") + QDir::toNativeSeparators(main_->UserDbFile);

    edit(kCardName, 1, QStringLiteral("改过的名字"), kCardStat);
    ASSERT_TRUE(saveEnabled());
    messages.boxes.clear();
    QTest::mouseClick(main_->tlbEditSave, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(rows(query), before);
    EXPECT_EQ(messages.texts(), QStringList{named});

    messages.boxes.clear();
    messages.answer(platform::IDOK);
    QTest::mouseClick(main_->tlbEditDeleteRecord, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(rows(query), before);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().last(), QStringLiteral(" 删除失败 ！ \n") + named)
        << messages.texts().join('|').toStdString();
}

}  // namespace
