/*
 * Checks AppException::Show with scripted message boxes. Levels 1 to 3 each show one box with a
 * level-specific caption and icon, plus one beep, and level 1 also ends the program. Any other
 * level shows nothing. Show then clears the exception to level 0 with an empty message, so a
 * second Show does nothing, and a copy keeps its values when the original is cleared.
 */
#include <gtest/gtest.h>

#include "core/AppException.h"
#include "support/ScriptedMessages.h"

using namespace platform;

// One row per level: the expected caption, or null for no box, the MB_ flags of the box, and
// whether the program ends.
struct ShowCase {
    int level;
    const char* caption;  // nullptr: no box
    unsigned flags;
    bool terminates;
};
// Lets gtest print a case as its level in failure output.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class AppExceptionShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(AppExceptionShow, ShowsByLevelAndClears) {
    ScopedScriptedMessages msgs;
    const ShowCase c = GetParam();
    AppException e(c.level, QStringLiteral("出错了"));
    e.Show();
    if (c.caption) {
        ASSERT_EQ(msgs.boxes.size(), 1);
        EXPECT_EQ(msgs.boxes[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(msgs.boxes[0].text, QStringLiteral("出错了"));
        EXPECT_EQ(msgs.boxes[0].flags, c.flags);
        EXPECT_EQ(msgs.beeps, 1);
    } else {
        EXPECT_TRUE(msgs.boxes.isEmpty());
        EXPECT_EQ(msgs.beeps, 0);
    }
    EXPECT_EQ(msgs.terminations, c.terminates ? 1 : 0);
    EXPECT_EQ(e.level, 0);
    EXPECT_TRUE(e.message.isEmpty());

    // A second Show on the same object shows nothing.
    e.Show();
    EXPECT_EQ(msgs.boxes.size(), c.caption ? 1 : 0);
    EXPECT_EQ(msgs.terminations, c.terminates ? 1 : 0);
}

// The name generator uses the row index, not the level. For example, the row for level 0 is named
// level_3 and the row for level -1 is named level_5.
INSTANTIATE_TEST_SUITE_P(Levels, AppExceptionShow,
                         ::testing::Values(ShowCase{1, "严重错误！", MB_OK | MB_ICONERROR, true},
                                           ShowCase{2, "错误！", MB_OK | MB_ICONWARNING, false},
                                           ShowCase{3, "警告！", MB_OK | MB_ICONWARNING, false},
                                           ShowCase{0, nullptr, 0, false},
                                           ShowCase{4, nullptr, 0, false},
                                           ShowCase{-1, nullptr, 0, false}),
                         [](const auto& info) { return "level_" + std::to_string(info.index); });

// Level 3 still shows a box when the message is empty, with the warning caption and empty text.
TEST(AppException, WarningWithEmptyMessageShowsEmptyBox) {
    ScopedScriptedMessages msgs;
    AppException e(3, QString());
    e.Show();
    ASSERT_EQ(msgs.boxes.size(), 1);
    EXPECT_TRUE(msgs.boxes[0].text.isEmpty());
    EXPECT_EQ(msgs.boxes[0].caption, QStringLiteral("警告！"));
}

// Clear on the original leaves the copy's level and message unchanged.
TEST(AppException, CopyKeepsLevelAndMessage) {
    AppException a(2, "x");
    AppException b = a;
    a.Clear();
    EXPECT_EQ(b.level, 2);
    EXPECT_EQ(b.message, "x");
}
