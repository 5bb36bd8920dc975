/*
 * Checks two start-up helpers. The debug switch holds only when the command line is exactly -d
 * apart from the blanks and tabs around it. The start-up title is the short name followed directly
 * by the program file's version text.
 */
#include <gtest/gtest.h>

#include "platform/FileVersion.h"
#include "platform/ProgramFolder.h"
#include "shell/StartUp.h"

namespace {

struct SwitchCase {
    const char* name;
    QStringList arguments;
    bool debug;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class DebugSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// The arguments pass through CommandLineText first, so two separate -d arguments, or -d followed
// by other text, count as no switch.
TEST_P(DebugSwitchTest, OnlyExactlyMinusD) {
    const SwitchCase& c = GetParam();
    EXPECT_EQ(IsDebugCommandLine(CommandLineText(c.arguments)), c.debug);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, DebugSwitchTest,
    ::testing::Values(SwitchCase{"Plain", {"-d"}, true}, SwitchCase{"BlanksAround", {" -d "}, true},
                      SwitchCase{"TabAndBlank", {"\t-d  "}, true},
                      SwitchCase{"UpperCase", {"-D"}, false},
                      SwitchCase{"FollowedByText", {"-d", "x"}, false},
                      SwitchCase{"JoinedText", {"-dx"}, false}, SwitchCase{"Slash", {"/d"}, false},
                      SwitchCase{"Twice", {"-d", "-d"}, false}, SwitchCase{"Nothing", {}, false},
                      SwitchCase{"EmptyArgument", {""}, false}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST(StartUpTitle, ShortNameFollowedByVersionWithoutBlank) {
    const QString version = platform::GetFileVersionText(platform::ProgramFolder::programFile());
    // An empty version would make the comparison check only the name.
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(StartUpTitle(), QStringLiteral("澜贝翎助") + version);
}

}  // namespace
