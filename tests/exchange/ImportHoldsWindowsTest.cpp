// The import started from the real main window holds both windows while it
// reads and stores: Escape or a close request on the import window cancels
// it with nothing stored, the main window takes no command meanwhile, and a
// close of the main window waits for the import's end.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "ImportCommandFixture.h"
#include "platform/StringGrid.h"
#include "shell/UnitLogin.h"
#include "support/FileBytes.h"
#include "support/FirstTurn.h"
#include "support/XlsFiles.h"

namespace {

constexpr int kRows = 40;

enum class Moment { Reading, Storing };
enum class FileKind { Workbook, Csv };

class ImportHoldsWindows : public ImportCommandWindow {
protected:
    void SetUp() override {
        ImportCommandWindow::SetUp();
        // Logged in as the login window leaves it, which stays hidden.
        main_->LoggedIn = true;
        frmLogin = new TfrmLogin();
        addGroup(1, "0", "朋友");
        addCard(10, 1);
        main_->resize(1000, 700);
        main_->show();
        main_->ShowCardView();
        selectIndex(1);
        ASSERT_EQ(selectedName(), "朋友");
    }
    void TearDown() override {
        delete frmLogin;
        frmLogin = nullptr;
        ImportCommandWindow::TearDown();
    }

    // A file of kRows cards named 新1 to 新40.
    QString writeCards(FileKind kind) {
        XlsRows rows{{"姓名", "手机"}};
        QByteArray csv = "姓名,手机\r\n";
        for (int i = 1; i <= kRows; ++i) {
            rows.push_back({QStringLiteral("新%1").arg(i), QStringLiteral("139%1").arg(i)});
            csv += QStringLiteral("新%1,139%1\r\n").arg(i).toUtf8();
        }
        const QString path = folder.file(kind == FileKind::Workbook ? "cards.xls" : "cards.csv");
        EXPECT_TRUE(kind == FileKind::Workbook ? writeXlsRows(path, rows)
                                               : writeFileBytes(path, csv));
        return path;
    }
    // True at the turns of the moment while the import runs: the records of
    // a workbook are being read (its bar counts them) or a text file has been
    // read, and the grouping is not asked yet; or the rows are being stored.
    std::function<bool()> at(Moment moment) {
        if (moment == Moment::Reading)
            return [this] {
                return groupingDialogs == 0 && (frmImport->prbImport->maximum() == kRows ||
                                                frmImport->sgBuffer->rowCount() > 1);
            };
        return [] {
            return frmImport->lblMail->text() == QStringLiteral("处理数据...") &&
                   !frmImport->btnComplete->isEnabled();
        };
    }
    void importFile(const QString& path) {
        dialogs.answer(path);
        main_->pmiImportCSV->trigger();
    }
    QStringList cards() const {
        return sqliteRows(main_->UserDbFile, "SELECT BC_Name FROM BusinessCard ORDER BY BC_Id");
    }
    // Cards whose group is not in the database: shown nowhere.
    QStringList orphans() const {
        return sqliteRows(main_->UserDbFile,
                          "SELECT BC_Name FROM BusinessCard WHERE Grp_Id NOT IN "
                          "(SELECT Grp_Id FROM GrpCard)");
    }
    QStringList groups() const {
        return sqliteRows(main_->UserDbFile, "SELECT Grp_Name FROM GrpCard ORDER BY Grp_Id");
    }
    QStringList allNew() const {
        QStringList names{"卡10"};
        for (int i = 1; i <= kRows; ++i) names << QStringLiteral("新%1").arg(i);
        return names;
    }
};

// ---------------------------------------------------------------- cancel

using CancelRequest = std::function<void(QWidget*)>;

struct CancelCase {
    const char* name;
    FileKind file;
    Moment moment;
    CancelRequest request;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

void pressEscape(QWidget* window) {
    QTest::keyClick(window, Qt::Key_Escape);
}
void askToClose(QWidget* window) {
    window->close();
}

// What the windows looked like right after the request, with the import
// still running.
struct AfterRequest {
    bool ran = false;
    bool importVisible = false;
    bool mainEnabled = true;
};

class ImportCancel : public ImportHoldsWindows, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ImportCancel, StoresNothingAndLetsNoCommandInMeanwhile) {
    const CancelCase c = GetParam();
    const QString path = writeCards(c.file);
    AfterRequest after;
    AtFirstTurnWhen(main_.get(), at(c.moment), [&] {
        c.request(frmImport);
        after = {true, frmImport->isVisible(), main_->isEnabled()};
        // What the user tries next, while the import has not yet stopped.
        for (QToolButton* command :
             {main_->tlbTreeRemoveSub, main_->ImportBtn, main_->RecordBtn, main_->ChangeUserBtn})
            QTest::mouseClick(command, Qt::LeftButton);
    });
    importFile(path);

    ASSERT_TRUE(after.ran);
    EXPECT_TRUE(after.importVisible) << "the request does not just hide the window";
    EXPECT_FALSE(after.mainEnabled);
    EXPECT_EQ(cards(), QStringList{"卡10"}) << "nothing of the file is stored";
    EXPECT_EQ(groups(), QStringList{"朋友"});
    EXPECT_TRUE(orphans().isEmpty());
    EXPECT_EQ(dialogs.asked.size(), 1) << "no second import began";
    EXPECT_EQ(groupingDialogs, c.moment == Moment::Reading ? 0 : 1);
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_FALSE(frmImport->isVisible());
    EXPECT_TRUE(main_->isEnabled());
    EXPECT_EQ(main_->ViewName, QStringLiteral("名片管理"));
    EXPECT_EQ(selectedName(), "朋友");
    EXPECT_FALSE(frmLogin->isVisible()) << "no switch of user began";

    // The next import runs whole; once it has ended, Escape hides the
    // window like "完成".
    importFile(path);
    EXPECT_EQ(cards(), allNew());
    ASSERT_TRUE(frmImport->btnComplete->isEnabled());
    QTest::keyClick(frmImport, Qt::Key_Escape);
    EXPECT_FALSE(frmImport->isVisible());
    EXPECT_TRUE(main_->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ImportCancel,
    ::testing::Values(
        CancelCase{"EscapeWhileAWorkbookIsRead", FileKind::Workbook, Moment::Reading, pressEscape},
        CancelCase{"CloseWhileAWorkbookIsRead", FileKind::Workbook, Moment::Reading, askToClose},
        CancelCase{"EscapeBeforeTheGroupingOfACsvFile", FileKind::Csv, Moment::Reading,
                   pressEscape},
        CancelCase{"EscapeWhileAWorkbookIsStored", FileKind::Workbook, Moment::Storing,
                   pressEscape},
        CancelCase{"CloseWhileACsvFileIsStored", FileKind::Csv, Moment::Storing, askToClose}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- main window

struct CloseCase {
    const char* name;
    FileKind file;
    Moment moment;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class MainCloseDuringImport : public ImportHoldsWindows,
                              public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainCloseDuringImport, IsCarriedOutAfterEveryRowIsStored) {
    const CloseCase c = GetParam();
    int terminationsDuring = -1;
    bool importRan = false;
    AtFirstTurnWhen(main_.get(), at(c.moment), [&] {
        main_->close();
        terminationsDuring = messages.terminations;
        importRan = !frmImport->btnComplete->isEnabled();
    });
    importFile(writeCards(c.file));

    EXPECT_TRUE(importRan) << "the close came while the import ran";
    EXPECT_EQ(terminationsDuring, 0);
    EXPECT_EQ(cards(), allNew()) << "every row once, none lost";
    EXPECT_TRUE(orphans().isEmpty());
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_TRUE(frmImport->btnComplete->isEnabled());
    QTRY_COMPARE(messages.terminations, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MainCloseDuringImport,
    ::testing::Values(CloseCase{"WhileAWorkbookIsRead", FileKind::Workbook, Moment::Reading},
                      CloseCase{"WhileAWorkbookIsStored", FileKind::Workbook, Moment::Storing},
                      CloseCase{"WhileACsvFileIsStored", FileKind::Csv, Moment::Storing}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- where the table is

// A workbook whose sheet "Sheet1" holds the given cells, before a sheet of
// another name.
QString writeSheet1(const QString& path, const QByteArray& cells, int rows, int cols) {
    platform::XlsExtraRecords extras;
    extras.sheetName = QStringLiteral("Other");
    extras.sheetsBefore.append({QStringLiteral("Sheet1"), cells, rows, cols});
    EXPECT_TRUE(writeXlsRows(path, {{"x"}, {"y"}}, &extras));
    return path;
}

// The header in C4, rows 1 to 3 and columns A and B empty: the table is read
// from where it starts.
TEST_F(ImportHoldsWindows, ASheetIsReadFromItsFirstUsedRowAndColumn) {
    QByteArray cells =
        xlsLabelCell(3, 2, QStringLiteral("姓名")) + xlsLabelCell(3, 3, QStringLiteral("手机"));
    for (int i = 1; i <= 2; ++i)
        cells += xlsLabelCell(3 + i, 2, QStringLiteral("新%1").arg(i)) +
                 xlsLabelCell(3 + i, 3, QStringLiteral("139%1").arg(i));
    importFile(writeSheet1(folder.file("c4.xls"), cells, 6, 4));
    EXPECT_EQ(cards(), (QStringList{"卡10", "新1", "新2"}));
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
}

struct EmptyCase {
    const char* name;
    std::function<void(const QString& path)> write;
    const char16_t* message;
};
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportOfNothing : public ImportHoldsWindows,
                        public ::testing::WithParamInterface<EmptyCase> {};

// A file with no rows ends the import with a message that says so, and
// nothing stored.
TEST_P(ImportOfNothing, SaysTheFileHoldsNoRows) {
    const EmptyCase c = GetParam();
    const QString path = folder.file(QString::fromLatin1(c.name) + ".xls");
    c.write(path);
    importFile(path);
    EXPECT_EQ(cards(), QStringList{"卡10"});
    EXPECT_EQ(groupingDialogs, 0);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QString::fromUtf16(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportOfNothing,
    ::testing::Values(
        EmptyCase{"EmptySheet", [](const QString& path) { writeSheet1(path, QByteArray(), 0, 0); },
                  u"工作表“Sheet1”中没有可导入的记录。"},
        EmptyCase{"HeaderOnly",
                  [](const QString& path) {
                      writeSheet1(path, xlsLabelCell(0, 0, QStringLiteral("姓名")), 1, 1);
                  },
                  u"工作表“Sheet1”中没有可导入的记录。"},
        EmptyCase{"ZeroBytes",
                  [](const QString& path) { EXPECT_TRUE(writeFileBytes(path, QByteArray())); },
                  u"导入数据错误:文件是空的，没有可导入的记录。"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
