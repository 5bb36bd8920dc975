// The third root of the card view through the real main window: its
// categories in both trees, their list, their entries and the editor.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "core/GroupIndex.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/MainWindowFixture.h"

namespace {

// Fixture: a logged-in window seeded with two local-information categories and three entries, then
// switched to the card view, so each test starts with the trees already built.
class LocalInformation : public LoggedInWindow {
protected:
    void SetUp() override {
        LoggedInWindow::SetUp();
        // Listed by their stored order: 餐厅 before 酒店.
        seed(
            "INSERT INTO GrpResource VALUES (7, '酒店', 0, 2, 0);"
            "INSERT INTO GrpResource VALUES (9, '餐厅', 0, 1, 0);"
            "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_Phone, LR_Order, LR_Status) "
            "VALUES (1, 7, '和平饭店', '021-1', 1, 0), (2, 7, '锦江饭店', '021-2', 2, 0),"
            "(3, 9, '老正兴', '021-3', 1, 0)");
        // The seed runs first, so the card view is shown over the rows just inserted.
        main_->ShowCardView();
    }
    const platform::StringGrid& list() const { return *main_->sgList->grid(); }
    const platform::StringGrid& editor() const { return *main_->sgEdit->grid(); }
    // Row 0 is the header row, so cells are read from row 1 and trimmed of padding.
    QStringList listColumn(int col) const {
        QStringList cells;
        for (int r = 1; r < list().rowCount(); ++r) cells << list().cell(col, r).trimmed();
        return cells;
    }
    // Answers -1 when the line is not in the trees; the first test guards that with ASSERT_GE.
    int indexOf(const QString& line) const { return int(trees().indexOf(line)); }
};

TEST_F(LocalInformation, CategoriesFollowTheOtherRootsInTheirStoredOrder) {
    const QStringList lines = trees();
    const int root = indexOf("本地资讯/本地资讯");
    ASSERT_GE(root, 0) << lines.join('\n').toStdString();
    // Tree lines read "name/id", with "-" marking a child. Categories follow the fourth seeded
    // value: 餐厅 (1) comes before 酒店 (2), even though 酒店 has the lower id, 7.
    EXPECT_EQ(lines.mid(root), (QStringList{"本地资讯/本地资讯", "-餐厅/9", "-酒店/7"}));
    EXPECT_TRUE(cached("Ress.lst"));
    // Every stored category is known to the allocator before any new one.
    EXPECT_EQ(main_->ResGroupIndex->Count(), 2);
    EXPECT_EQ(main_->ResGroupIndex->NameOf("7"), QStringLiteral("酒店"));
    EXPECT_EQ(main_->ResGroupIndex->NameOf("9"), QStringLiteral("餐厅"));
    // A newly allocated index must differ from both stored ids, 7 and 9.
    const QString fresh = main_->ResGroupIndex->GetNewIndex();
    EXPECT_NE(fresh, "7");
    EXPECT_NE(fresh, "9");
}

TEST_F(LocalInformation, TheRootListsTheCategoriesAndACategoryItsEntries) {
    selectIndex(indexOf("本地资讯/本地资讯"));
    EXPECT_EQ(listColumn(0), (QStringList{"餐厅", "酒店"}));
    // Editor cell (1,0) mirrors the first listed row's name.
    EXPECT_EQ(editor().cell(1, 0).trimmed(), QStringLiteral("餐厅"));
    // Only the name shows, in the list and in the editor.
    EXPECT_EQ(list().cell(0, 0), QStringLiteral("资讯组名称"));
    EXPECT_FALSE(main_->sgList->isColumnHidden(0));
    // Only the name column and the name row stay visible: list columns 1–4 and editor rows 1–4 are
    // hidden.
    for (int c = 1; c < 5; ++c) EXPECT_TRUE(main_->sgList->isColumnHidden(c)) << c;
    EXPECT_FALSE(main_->sgEdit->isRowHidden(0));
    for (int r = 1; r < 5; ++r) EXPECT_TRUE(main_->sgEdit->isRowHidden(r)) << r;

    selectIndex(indexOf("-酒店/7"));
    EXPECT_EQ(listColumn(0), (QStringList{"和平饭店", "锦江饭店"}));
    EXPECT_EQ(editor().cell(1, 0).trimmed(), QStringLiteral("和平饭店"));
    // Choosing category 7 leaves its entry file, Res7.tmp, in the cache.
    EXPECT_TRUE(cached("Res7.tmp"));
    // Row 2 is the second entry, 锦江饭店, whose seeded phone is 021-2.
    EXPECT_TRUE(list().rowTexts(2).join('|').contains(QStringLiteral("021-2")));
}

TEST_F(LocalInformation, AMissingEntryFileIsWrittenWhenItsCategoryIsChosen) {
    // Removing the file first shows that choosing the category writes it, not the setup.
    QFile::remove(cache("Res9.tmp"));
    selectIndex(indexOf("-餐厅/9"));
    EXPECT_TRUE(cached("Res9.tmp"));
    EXPECT_EQ(listColumn(0), QStringList{"老正兴"});
}

}  // namespace
