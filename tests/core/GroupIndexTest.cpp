/*
 * Checks the three group indexes, which map id strings to names. GetNewIndex hands out the
 * smallest free decimal id and records it under a placeholder name built from the id, for example
 * 分组0, 部门2 or 类别0. SetIndex replaces an entry in place or removes it when the name is empty, and
 * DelIndex of an unknown id does nothing. Card and resource ids end at 32766 and department ids at
 * 65534. A full index returns an empty id and stays unchanged.
 */
#include <gtest/gtest.h>

#include "core/GroupIndex.h"

TEST(GroupIndex, EmptyListGivesZeroWithPlaceholderName) {
    TCardGroupIndex cards;
    EXPECT_EQ(cards.GetNewIndex(), "0");
    EXPECT_EQ(cards.Entries(), QStringList{QStringLiteral("0=分组0")});

    TDepIndex deps;
    deps.SetIndex("0", "a");
    deps.SetIndex("1", "b");
    EXPECT_EQ(deps.GetNewIndex(), "2");
    EXPECT_EQ(deps.NameOf("2"), QStringLiteral("部门2"));

    TResGroupIndex res;
    EXPECT_EQ(res.GetNewIndex(), "0");
    EXPECT_EQ(res.NameOf("0"), QStringLiteral("类别0"));
}

TEST(GroupIndex, SmallestFreeIdWins) {
    TCardGroupIndex idx;
    for (const char* id : {"0", "1", "3"}) idx.SetIndex(id, "g");
    // Id 2 is the gap in 0, 1, 3; taking it fills the gap, so the next call gives 4. Deleting 1
    // then makes 1 the smallest free id again.
    EXPECT_EQ(idx.GetNewIndex(), "2");
    EXPECT_EQ(idx.GetNewIndex(), "4");
    idx.DelIndex("1");
    EXPECT_EQ(idx.GetNewIndex(), "1");
}

TEST(GroupIndex, SetIndexReplacesInPlaceAndEmptyNameRemoves) {
    TCardGroupIndex idx;
    idx.SetIndex("5", "a");
    idx.SetIndex("7", "b");
    idx.SetIndex("5", "c");
    EXPECT_EQ(idx.Entries(), (QStringList{"5=c", "7=b"}));
    idx.SetIndex("5", "");
    EXPECT_EQ(idx.Entries(), QStringList{"7=b"});
    idx.DelIndex("42");
    EXPECT_EQ(idx.Entries(), QStringList{"7=b"});
    idx.Clear();
    EXPECT_EQ(idx.Count(), 0);
    EXPECT_EQ(idx.GetNewIndex(), "0");
}

template <typename Index>
void fillTo(Index& idx, int last) {
    for (int i = 0; i <= last; ++i) idx.SetIndex(QString::number(i), "x");
}

TEST(GroupIndex, FullRangeGivesNoIdAndChangesNothing) {
    TCardGroupIndex cards;
    fillTo(cards, 32766);
    const QStringList before = cards.Entries();
    EXPECT_EQ(cards.GetNewIndex(), "");
    EXPECT_EQ(cards.Entries(), before);

    TResGroupIndex res;
    fillTo(res, 32766);
    EXPECT_EQ(res.GetNewIndex(), "");
    EXPECT_EQ(res.Count(), 32767);
}

TEST(GroupIndex, DepartmentsGoPast7FFFButNeverReachTheRootId) {
    TDepIndex deps;
    fillTo(deps, 32766);
    // Department ids continue past 32766: with 0 to 32766 taken, the next id is 32767.
    EXPECT_EQ(deps.GetNewIndex(), "32767");

    TDepIndex full;
    // With ids 0 to 65534 taken, no id is left, because 65535 is never handed out.
    fillTo(full, 65534);
    const int before = full.Count();
    EXPECT_EQ(full.GetNewIndex(), "");
    EXPECT_EQ(full.Count(), before);
    EXPECT_TRUE(full.NameOf("65535").isEmpty());
}
