/*
 * Checks the version text that the platform layer builds and reads from program files. The text
 * form is built from four numbers, the running test program's own file must carry the version
 * macros it was built with, and a database file, an empty path or a missing program give empty
 * text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "platform/FileVersion.h"
#include "support/TempProgramFolder.h"

using platform::GetFileVersionText;

TEST(FileVersion, TextForm) {
    EXPECT_EQ(platform::VersionText(1, 0, 5, 234), "1.0.5 (Build 234)");
    EXPECT_EQ(platform::VersionText(10, 2, 0, 0), "10.2.0 (Build 0)");
}

TEST(FileVersion, ProgramFileCarriesProjectVersion) {
    const QString text = GetFileVersionText(QCoreApplication::applicationFilePath());
    EXPECT_EQ(text, platform::VersionText(TC_VERSION_MAJOR, TC_VERSION_MINOR, TC_VERSION_PATCH,
                                          TC_VERSION_TWEAK));
    // Besides equalling VersionText, the text must have three dotted numbers and a build number in
    // brackets, whatever values the macros hold.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+ \\(Build \\d+\\)$").match(text).hasMatch());
}

TEST(FileVersion, OtherFilesHaveNone) {
    EXPECT_EQ(GetFileVersionText(templateDatabasePath()), QString());
    EXPECT_EQ(GetFileVersionText(QString()), QString());
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationDirPath() + "/no-such-program"),
              QString());
}
