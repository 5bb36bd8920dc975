// The import window over a real main window on the offscreen platform, with
// the file dialog and the message boxes scripted.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "exchange/UnitImport.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"
#include "shell/UnitMain.h"
#include "support/FileBytes.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

// The scripted dialogs, also running a step while the open dialog "shows".
class SteppedFileDialogs : public ScopedScriptedFileDialogs {
public:
    // Runs before the scripted answer is handed back, so it sees the windows exactly as Import
    // left them while the dialog is up; anything it throws leaves openFileName and reaches Import,
    // which the exception tests rely on.
    std::function<void()> whileOpen;
    // Holds the owner the window passed to the dialog, so a test can check that the dialog belongs
    // to the import window.
    QWidget* parent = nullptr;
    QString openFileName(QWidget* owner, const QString& title, const QString& folder,
                         const QString& filter) override {
        parent = owner;
        if (whileOpen) whileOpen();
        return ScopedScriptedFileDialogs::openFileName(owner, title, folder, filter);
    }
};

// What the window and the main window looked like while the dialog was open.
struct DuringDialog {
    // Each default is the opposite of what the tests expect while the dialog shows (visible false,
    // main enabled, Complete enabled, bar -1), so a hook that never ran makes the checks fail
    // instead of passing by default.
    bool windowVisible = false;
    bool mainEnabled = true;
    bool completeEnabled = true;
    int bar = -1;
    QString label;
};

class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global frmMain points at this fixture's main window for the whole test, and the main
        // window is shown before the import window is built.
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
        main_->show();
        window_ = std::make_unique<TfrmImport>();
    }
    void TearDown() override {
        // The import window goes first, the reverse of construction, and frmMain is cleared only
        // after both windows are gone.
        window_.reset();
        main_.reset();
        frmMain = nullptr;
    }

    // Queues a dialog answer; the windows' state is noted while it shows.
    void answerNoting(const QString& path) {
        // Fields are filled in the order DuringDialog declares them: visibility, main enabled,
        // Complete enabled, bar value, label.
        dialogs.whileOpen = [this] {
            seen = {window_->isVisible(), main_->isEnabled(), window_->btnComplete->isEnabled(),
                    window_->prbImport->value(), window_->lblMail->text()};
        };
        dialogs.answer(path);
    }
    // Group "3" and level 1 are the defaults; tests that check the stored values pass their own.
    bool import(int kind, const QString& groupId = QStringLiteral("3"), int level = 1) {
        return window_->Import(ParamL, &list, kind, groupId, level);
    }
    // The finished state leaves the window shown and the main window still disabled, with a full
    // bar and Complete enabled, so only pressing Complete hands control back.
    bool endsFinished() const {
        return window_->isVisible() && !main_->isEnabled() &&
               window_->prbImport->value() == window_->prbImport->maximum() &&
               window_->btnComplete->isEnabled();
    }

    // Declared before the windows, so the program folder and the scripted messages and dialogs are
    // in place during SetUp and are destroyed after the windows.
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    SteppedFileDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> main_;
    std::unique_ptr<TfrmImport> window_;
    platform::StringGrid list;
    DuringDialog seen;
};

}  // namespace

TEST_F(ImportWindowTest, IsADialogOnTopWithoutCloseBox) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("导入名片"));
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window_->lblMail->text(), QStringLiteral("导入名片 ...."));
    EXPECT_EQ(window_->btnComplete->text(), QStringLiteral("完成"));
    EXPECT_FALSE(window_->btnComplete->isEnabled());
    EXPECT_FALSE(window_->isVisible());
}

// Kind 0 returns false before any dialog is asked for.
TEST_F(ImportWindowTest, KindZeroNeverShowsTheWindow) {
    EXPECT_FALSE(import(0));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(main_->isEnabled());
}

TEST_F(ImportWindowTest, NoListGridNeverShowsTheWindow) {
    EXPECT_FALSE(window_->Import(ParamL, nullptr, 2, "3", 1));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(ImportWindowTest, TheDialogOpensInTheProgramFolderWithTheFilters) {
    answerNoting(QString());
    // An empty answer counts as a cancel, yet group "65535", kind 2, level 0 and ParamL are
    // already stored in the window's fields.
    EXPECT_FALSE(import(2, QStringLiteral("65535"), 0));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].suggested, platform::ProgramFolder::path());
    // Workbooks first, so they are the filter selected when the dialog opens.
    EXPECT_EQ(dialogs.asked[0].filter,
              QStringLiteral("Excel 文件 (*.xls);;CSV 文件 (*.csv);;*.* (*)"));
    EXPECT_EQ(dialogs.parent, window_.get());
    EXPECT_EQ(window_->FGroupId, QStringLiteral("65535"));
    EXPECT_EQ(window_->FKind, 2);
    EXPECT_EQ(window_->FLevel, 0);
    EXPECT_EQ(window_->FParam, ParamL);
}

TEST_F(ImportWindowTest, ACancelledDialogHidesTheWindowAndEnablesTheMainWindow) {
    answerNoting(QString());
    EXPECT_FALSE(import(2));
    EXPECT_TRUE(seen.windowVisible);
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_FALSE(seen.completeEnabled);
    // While the dialog shows, the bar is at 0 and Complete is still disabled.
    EXPECT_EQ(seen.bar, 0);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(main_->isEnabled());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

class ImportOfNoKind : public ImportWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImportOfNoKind, EndsWithAFullBarAndReadsNothing) {
    const QString path = dir.filePath("cards.csv");
    ASSERT_TRUE(writeFileBytes(path, "姓名\r\n张三\r\n"));
    answerNoting(path);
    EXPECT_FALSE(import(GetParam()));
    EXPECT_TRUE(endsFinished());
    // The buffer keeps a single row although the file holds two lines, so kinds 8 and 10 load
    // nothing from it.
    EXPECT_EQ(window_->sgBuffer->rowCount(), 1);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Tests are named kind_8 and kind_10.
INSTANTIATE_TEST_SUITE_P(Roots, ImportOfNoKind, ::testing::Values(8, 10),
                         [](const auto& info) { return "kind_" + std::to_string(info.param); });

struct ExceptionCase {
    const char* name;
    int level;
    const char* caption;
    unsigned icon;
};
// Prints only the name, so a failing case reads as "error" or "warning".
void PrintTo(const ExceptionCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportException : public ImportWindowTest,
                        public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ImportException, IsShownByItsSeverityAndTheWindowEndsFinished) {
    const ExceptionCase c = GetParam();
    // Throwing from the dialog hook makes the exception come out of Import's dialog call; levels 2
    // and 3 both show the warning icon and differ only in caption, with exactly one beep.
    dialogs.whileOpen = [&c] { throw AppException(c.level, QStringLiteral("磁盘出错")); };
    EXPECT_FALSE(import(2));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("磁盘出错"));
    EXPECT_EQ(messages.boxes[0].caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(messages.boxes[0].icon(), c.icon);
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_TRUE(endsFinished());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ImportException,
    ::testing::Values(ExceptionCase{"error", 2, "错误！", platform::MB_ICONWARNING},
                      ExceptionCase{"warning", 3, "警告！", platform::MB_ICONWARNING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportWindowTest, ASecondImportShowsTheStoringLabelFromItsStart) {
    // The storing step of the first import left its label.
    window_->lblMail->setText(QStringLiteral("处理数据..."));
    answerNoting(QString());
    import(2);
    EXPECT_EQ(seen.label, QStringLiteral("处理数据..."));
}

TEST_F(ImportWindowTest, CompleteHidesTheWindowAndEnablesTheMainWindow) {
    // The file is never created, and kind 8 still ends finished.
    answerNoting(dir.filePath("any.csv"));
    import(8);
    ASSERT_TRUE(endsFinished());
    window_->btnComplete->click();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(main_->isEnabled());
}

TEST_F(ImportWindowTest, LoadFileFillsTheBufferAndTellsTheReader) {
    window_->FParam = ParamL;
    const QString path = dir.filePath("cards.txt");
    // A UTF-8 byte order mark, then a header and one data line; a .txt file gives the Text reader,
    // and the first header cell comes back under a different name.
    ASSERT_TRUE(writeFileBytes(path, "\xEF\xBB\xBF邮编,姓名\r\n100000,张三\r\n"));
    EXPECT_EQ(window_->LoadFile(path), ImportReader::Text);
    EXPECT_EQ(window_->sgBuffer->rowTexts(0),
              (QStringList{QStringLiteral("邮政编码"), QStringLiteral("姓名")}));
    EXPECT_EQ(window_->sgBuffer->rowTexts(1),
              (QStringList{QStringLiteral("100000"), QStringLiteral("张三")}));
    // The field holding a space is quoted and the space after the comma is dropped.
    EXPECT_EQ(TfrmImport::SplitCsvLine(QStringLiteral("a b, c")), QStringLiteral("\"a b\",c"));
}
