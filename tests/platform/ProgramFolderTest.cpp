#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ProgramFolder.h"
#include "support/FileBytes.h"

namespace {

// A name is taken by whatever stands there, a link that leads nowhere too:
// a new file made under such a name would be written where the link points.
TEST(NameTaken, AnythingStandingThereTakesTheName) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileBytes(dir.filePath("file"), "x"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.filePath("dangling")).constData()), 0);
    ASSERT_EQ(::symlink("file", QFile::encodeName(dir.filePath("link")).constData()), 0);
    const struct {
        const char* name;
        bool taken;
    } cases[] = {{"file", true}, {"folder", true},   {"dangling", true},
                 {"link", true}, {"missing", false}, {"missing/below", false}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::NameTaken(dir.filePath(c.name)), c.taken) << c.name;
    EXPECT_FALSE(platform::NameTaken(QString()));
}

}  // namespace
