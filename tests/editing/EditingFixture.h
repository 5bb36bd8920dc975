#pragma once
// A logged-in, shown main window over a real user database and recording
// folder, driven through its real controls: tree nodes picked by name, list
// rows clicked with the mouse, tool buttons clicked and pop-up entries
// triggered only while they are enabled.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "database/CommaText.h"
#include "database/ListFile.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/HeldClick.h"
#include "support/MainWindowFixture.h"
#include "support/SpeexFiles.h"

// Failures show texts, not their UTF-16 bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Types a text key by key; a character beyond ASCII comes as a key that
// carries only its text, as an input method hands it over.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), {});
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), {});
        }
    }
}

class EditingWindow : public LoggedInWindow {
protected:
    void SetUp() override {
        LoggedInWindow::SetUp();
        main_->LoggedIn = true;
        main_->move(0, 0);
        main_->resize(1200, 800);
        main_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }

    // Cards carry an avatar, as the telephone's do: an empty first cell
    // counts as an empty list row.
    void giveCardsAvatars() const { seed("UPDATE BusinessCard SET BC_IconId = '3'"); }

    // The address book most list tests start from: 朋友 with cards 10-14, 同事
    // with 老同事 nested below it holding cards 30 and 31, and 总部 with staff
    // 20-22.
    void addSampleAddressBook() const {
        addGroup(1, "0", "朋友");
        for (int id = 10; id <= 14; ++id) addCard(id, 1);
        addGroup(2, "0", "同事");
        addGroup(3, "1", "老同事");
        addCard(30, 3);
        addCard(31, 3);
        giveCardsAvatars();
        addDepartment(7, 0, 0, "总部");
        for (int id = 20; id <= 22; ++id) addStaff(id, 7);
    }

    // Six recordings (ids 11-16, of calls 1-6) the player can open; the
    // record lists show them by descending id, and the calls' names sort in
    // another order than the ids.
    void addNamedRecordings() const {
        const char* names[] = {"d", "f", "a", "e", "b", "c"};
        for (int call = 1; call <= 6; ++call) {
            seed(QStringLiteral("INSERT INTO CallRecord VALUES (%1, 1, 1, '%2', '1380000%1', "
                                "'2024-01-01 10:00:00', 30, 0, 0)")
                     .arg(call)
                     .arg(QLatin1String(names[call - 1])));
            const QString file = QStringLiteral("d/%1.wav").arg(10 + call);
            ASSERT_TRUE(writeWav(main_->RecordDir + file, 1000));
            addRecording(10 + call, call, file);
        }
    }

    platform::StringGrid* list() const { return main_->sgList->grid(); }
    platform::StringGrid* editor() const { return main_->sgEdit->grid(); }
    QStringList rows(const QString& sql) const { return sqliteRows(main_->UserDbFile, sql); }
    int count(const QString& sql) const { return rows(sql).value(0).toInt(); }

    // Selects the first tvTree node of that text, as a click on it would.
    void selectNode(const QString& text) const {
        for (int i = 0; i < shell::NodeCount(main_->tvTree); ++i) {
            if (shell::NodeAt(main_->tvTree, i)->text(0) == text) {
                selectIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no node " << text.toStdString();
    }

    // A mouse click on a list row; with Shift it extends the block. A click
    // that may start a double-click is a single one once the double-click
    // interval has passed without a second.
    void clickRow(platform::StringGridView* view, int row,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        const QModelIndex index = view->gridModel()->index(view->gridModel()->viewRow(row), 1);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(index).center());
        if (view != main_->sgList) return;
        const shell::HeldClick* held = main_->heldListClick;
        EXPECT_TRUE(QTest::qWaitFor([held] { return !held->holding(); }, 60000))
            << "the click was never let go";
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        clickRow(main_->sgList, row, modifiers);
    }
    // The list rows the view shows selected, in order.
    std::vector<int> shownRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : main_->sgList->selectionModel()->selectedRows())
            rows.push_back(main_->sgList->gridModel()->gridRow(index.row()));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void selectBlock(int top, int bottom) const {
        clickRow(top);
        if (bottom != top) clickRow(bottom, Qt::ShiftModifier);
    }
    // The list row whose cell in that column is the text; -1 when none.
    int rowWith(int column, const QString& text) const {
        for (int r = 1; r < list()->rowCount(); ++r)
            if (list()->cell(column, r) == text) return r;
        return -1;
    }
    QStringList column(int col) const {
        QStringList texts = list()->colTexts(col);
        texts.removeFirst();
        return texts;
    }

    static void click(QToolButton* button) {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void trigger(QAction* action) {
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
    }

    // The grid as the lines of a list file.
    QStringList gridLines() const {
        QStringList lines;
        for (int r = 0; r < list()->rowCount(); ++r) lines << JoinCommaText(list()->rowTexts(r));
        return lines;
    }
    QStringList cacheLines(const QString& name) const { return LoadListFile(cache(name)); }

    // A file below the user's recording folder.
    QString putRecording(const QString& relative) const {
        const QString path = main_->RecordDir + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("spx");
        return path;
    }
    bool recordingExists(const QString& relative) const {
        return QFileInfo::exists(main_->RecordDir + relative);
    }
    // Types a whole new value into an editor row, as the user does: a click
    // on the value, F2, the text over the old one, Return.
    void typeIntoEditor(int editorRow, const QString& text) const {
        const QModelIndex index = main_->sgEdit->gridModel()->index(editorRow, 1);
        QTest::mouseClick(main_->sgEdit->viewport(), Qt::LeftButton, {},
                          main_->sgEdit->visualRect(index).center());
        QTest::keyClick(main_->sgEdit, Qt::Key_F2);
        QLineEdit* line = main_->sgEdit->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        typeText(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }
};
