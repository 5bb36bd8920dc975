// The dialog that names a backup folder, driven as a user drives it: the
// suggested name of an existing folder is chosen, not entered, by a button
// that says save; a new name is taken as it is.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/FileDialogs.h"

namespace {

TEST(FolderNameDialog, TheSuggestedFolderIsChosenWhetherOrNotItExists) {
    struct Case {
        const char* name;
        bool exists;
    };
    for (const Case& c : {Case{"New", false}, Case{"Existing", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString suggested = dir.filePath(QStringLiteral("2026-12-15"));
        if (c.exists) {
            ASSERT_TRUE(QDir().mkpath(suggested + "/record"));
        }
        platform::FolderNameDialog dialog(nullptr, QStringLiteral("备份"), suggested,
                                          QStringLiteral("备份文件 (*)"));
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        QPushButton* save = buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("2026-12-15"));
        // The folder's listing arrives from a thread; the caption follows it.
        QTest::qWait(300);
        EXPECT_EQ(save->text(), dialog.labelText(QFileDialog::Accept));
        EXPECT_TRUE(save->isEnabled());

        QTest::mouseClick(save, Qt::LeftButton);

        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosen(), suggested);
        EXPECT_EQ(QDir::cleanPath(dialog.directory().absolutePath()), QDir::cleanPath(dir.path()));
    }
}

}  // namespace
