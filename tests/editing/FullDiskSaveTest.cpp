// The Save command of a long card list whose user folder lies on a disk that
// fills up part way through the save: no row of the list is stored, and the
// box names the full disk and its folder.
#include <QDir>
#include <QToolButton>

#include "SaveWindowFixture.h"
#include "platform/DiskSpace.h"
#include "support/FullDisk.h"

namespace {

constexpr int kCards = 2000;
constexpr int kCardName = 1, kCardStat = 22;

class FullDiskSave : public SaveWindow {
protected:
    // The user's folders on the small disk, the cards of group 1 in reverse
    // order, numbered from 10001, so that a save renumbers every one of them.
    void logInOnDisk() {
        logIn(disk.path() + '/');
        addGroup(1, "0", QStringLiteral("朋友"));
        seed(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order, BC_Status) "
                 "SELECT i, 1, '卡' || i || printf('%.60c', 'x'), %1 + 10001 - i, 0 FROM n")
                 .arg(kCards));
    }
    QStringList stored() const {
        return rows(
            "SELECT count(*), group_concat(BC_Id || ':' || BC_Order || ':' || BC_Name) "
            "FROM (SELECT * FROM BusinessCard ORDER BY BC_Id)");
    }
    FullDisk disk{FullDisk::Kind::SmallTmpfs};
};

TEST_F(FullDiskSave, ACardListSaveStoresNoRowAndNamesTheFullDisk) {
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    logInOnDisk();
    main_->ShowCardView();
    selectIndex(1);
    ASSERT_EQ(list().rowCount(), kCards + 1);
    // The list shows the cards by their order: the last card first.
    ASSERT_EQ(list().cell(kCardName, 1).left(5), QStringLiteral("卡2000"));
    edit(kCardName, 1, QStringLiteral("改过的名字"), kCardStat);
    const QStringList before = stored();
    ASSERT_TRUE(saveEnabled());

    disk.leaveRoom(16384);
    messages.boxes.clear();
    main_->tlbEditSave->click();
    disk.makeRoom();

    EXPECT_EQ(stored(), before);
    EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              platform::NoRoomText(QFileInfo(main_->UserDbFile).absolutePath()));
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(list().cell(kCardStat, 1), "2");

    // With room again the same save stores the whole list.
    messages.boxes.clear();
    main_->tlbEditSave->click();
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(
        rows(QStringLiteral("SELECT count(*) FROM BusinessCard WHERE BC_Order <> %1 + 1 - BC_Id")
                 .arg(kCards)),
        QStringList{"0"});
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard WHERE BC_Id = 2000"),
              QStringList{QStringLiteral("改过的名字")});
    main_.reset();  // before the disk goes
}

// A group list whose save finds the disk full stores none of its rows and
// names the full disk.
TEST_F(FullDiskSave, AGroupListSaveStoresNoRowAndNamesTheFullDisk) {
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "no file system to fill";
    logIn(disk.path() + '/');
    for (int id = 1; id <= 40; ++id) addGroup(id, "0", QStringLiteral("组%1").arg(id));
    main_->ShowCardView();
    selectIndex(0);
    ASSERT_EQ(list().rowCount(), 41);
    for (int r = 1; r <= 40; ++r) edit(0, r, QStringLiteral("新组名%1").arg(r), 4);
    const QStringList before = rows("SELECT group_concat(Grp_Name) FROM GrpCard");

    disk.leaveRoom(0);
    messages.boxes.clear();
    main_->tlbEditSave->click();
    disk.makeRoom();

    EXPECT_EQ(rows("SELECT group_concat(Grp_Name) FROM GrpCard"), before);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              platform::NoRoomText(QFileInfo(main_->UserDbFile).absolutePath()));
    EXPECT_TRUE(saveEnabled());
    main_.reset();  // before the disk goes
}

}  // namespace
