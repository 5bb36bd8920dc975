// Saving edited member lists (cards, staff, local information) into a real
// user database and rewriting their cache files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "core/ParamL.h"
#include "database/CaptionHeaders.h"
#include "database/CommaText.h"
#include "database/Dbmanage.h"
#include "database/ListFile.h"
#include "editing/MemberListSave.h"
#include "platform/StringGrid.h"
#include "support/DbFixture.h"

namespace {

// Cells of a card row in the order of the card list's columns.
QStringList cardRow(const QString& name, const QString& id, const QString& stat,
                    const QString& icon = "0", const QString& group = "1") {
    // The save reads cells by column: 0 is the icon, 1 the name, 17 the abbreviation, 19 the
    // group, 20 the id, 21 the order and 22 the status digit. Cells left empty stay empty strings.
    // The first test shows the save rewriting 21 with the row's position and 19 with the owner.
    QStringList cells(23);
    cells[0] = icon;
    cells[1] = name;
    cells[5] = "13800000000";
    cells[17] = "HAND";  // an abbreviation typed by hand
    cells[19] = group;
    cells[20] = id;
    cells[21] = "9";
    cells[22] = stat;
    return cells;
}

// Staff rows have 21 cells: 0 is the name, 16 the id and 18 the status digit, which the staff test
// reads back after the save.
QStringList staffRow(const QString& name, const QString& id, const QString& stat) {
    QStringList cells(21);
    cells[0] = name;
    cells[15] = "1";
    cells[16] = id;
    cells[17] = "7";
    cells[18] = stat;
    return cells;
}

// Local-information rows have 13 cells: 0 is the title, 6 the URL, 9 the category, 10 the id, 11
// the order and 12 the status digit. The URL is built from the title, so a stored row shows
// whether it was written.
QStringList resourceRow(const QString& title, const QString& id, const QString& stat,
                        const QString& order, const QString& category = "1") {
    QStringList cells(13);
    cells[0] = title;
    cells[6] = "http://example.org/" + title;
    cells[9] = category;
    cells[10] = id;
    cells[11] = order;
    cells[12] = stat;
    return cells;
}

// Each test gets a fresh user database at path, a grid to fill and a cache file in the fixture
// folder. ParamL is set before the database object is made and cleared only after it is destroyed,
// so it points at param for that object's whole life.
class MemberListSave : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        ParamL = &param;
        db = std::make_unique<TDBApp>(path);
        // Tests may point this elsewhere before calling save, as the unwritable-file test does.
        cacheFile = folder.file("Grp1.tmp");
    }
    void TearDown() override {
        db.reset();
        ParamL = nullptr;
        DbFixture::TearDown();
    }

    // Row 0 holds the header and data rows start at 1, so three rows give a rowCount of 4. The
    // column count follows the header unless cols is given, as the staff test does with 21.
    void fill(const QStringList& header, const QList<QStringList>& rows, int cols = -1) {
        grid.setColCount(cols < 0 ? static_cast<int>(header.size()) : cols);
        grid.setRowCount(static_cast<int>(rows.size()) + 1);
        grid.setRowTexts(0, header);
        for (int r = 0; r < rows.size(); ++r) grid.setRowTexts(r + 1, rows[r]);
    }
    void fillCards(const QList<QStringList>& rows) {
        fill(ListCaptions(param.BusinessCardLabel), rows);
    }
    // The progress callback counts steps, one per data row: three rows give 3, and 1500 give 1500.
    MemberListSaveResult save(MemberListKind kind, const QString& owner = "1") {
        return SaveMemberList(*db, param, grid, kind, owner, cacheFile, [this] { ++steps; });
    }
    QStringList fileLines() const { return LoadListFile(cacheFile); }

    TParamL param;
    std::unique_ptr<TDBApp> db;
    platform::StringGrid grid;
    QString cacheFile;
    int steps = 0;
};

// The seeded orders 5, 6 and 7 become 1, 2 and 3 in list order. Row b moves from group 2 to the
// owner's group 1. The ring stored for id 10 is replaced by the grid's empty cell, and every
// record ends with status 0.
TEST_F(MemberListSave, CardsAreAllStoredRenumberedAndWrittenToTheCacheFile) {
    seed(
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order, BC_Ring, BC_Status) VALUES "
        "(10, 1, 'a', 5, 'ring', 0), (11, 2, 'b', 6, '', 0), (12, 1, 'c', 7, '', 0)");
    fillCards({cardRow("a", "10", "0"), cardRow("b edited", "11", "2", "0", "2"),
               cardRow("c", "12", "0")});

    const MemberListSaveResult result = save(MemberListKind::Cards);

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(rows("SELECT BC_Id, Grp_Id, BC_Name, BC_Order, BC_Ring, BC_Status FROM BusinessCard "
                   "ORDER BY BC_Id"),
              (QStringList{"10|1|a|1||0", "11|1|b edited|2||0", "12|1|c|3||0"}));
    // The edited row's status digit 2 becomes 4 after it is stored.
    EXPECT_EQ(grid.cell(22, 2), "4");
    EXPECT_EQ(grid.cell(19, 2), "1") << "a foreign group id is overwritten";
    EXPECT_EQ(grid.cell(21, 3), "3");
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], JoinCommaText(ListCaptions(param.BusinessCardLabel)));
    EXPECT_EQ(lines[2], JoinCommaText(grid.rowTexts(2)));
    EXPECT_EQ(steps, 3);
}

// A status digit before and after a save. 2 and 6 both become 4, A and E become C, lowercase a is
// read as A, 8 is left alone, and an empty or unreadable digit becomes 1.
struct DigitCase {
    const char* name;
    QString before;
    QString after;
};
void PrintTo(const DigitCase& c, std::ostream* os) {
    *os << c.name;
}

class CardStatusDigits : public MemberListSave, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(CardStatusDigits, BecomeTheSavedDigit) {
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a')");
    fillCards({cardRow("a", "10", GetParam().before)});
    ASSERT_TRUE(save(MemberListKind::Cards).ok());
    EXPECT_EQ(grid.cell(22, 1), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardStatusDigits,
    ::testing::Values(DigitCase{"Changed", "2", "4"}, DigitCase{"ChangedSent", "6", "4"},
                      DigitCase{"ChangedCreated", "A", "C"}, DigitCase{"NewRow", "E", "C"},
                      DigitCase{"LowerCase", "a", "C"}, DigitCase{"Created", "8", "8"},
                      DigitCase{"Empty", "", "1"}, DigitCase{"Unknown", "x", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The icon cell is stored in BC_IconId only when it is a number from 1 to 16; anything else, blank
// included, is stored as 0.
struct AvatarCase {
    const char* name;
    QString cell;
    QString stored;
};
void PrintTo(const AvatarCase& c, std::ostream* os) {
    *os << c.name;
}

class CardAvatars : public MemberListSave, public ::testing::WithParamInterface<AvatarCase> {};

TEST_P(CardAvatars, OutsideOneToSixteenBecomeZero) {
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a')");
    fillCards({cardRow("a", "10", "2", GetParam().cell)});
    ASSERT_TRUE(save(MemberListKind::Cards).ok());
    EXPECT_EQ(rows("SELECT BC_IconId FROM BusinessCard"), QStringList{GetParam().stored});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardAvatars,
    ::testing::Values(AvatarCase{"Sixteen", "16", "16"}, AvatarCase{"One", "1", "1"},
                      AvatarCase{"Seventeen", "17", "0"}, AvatarCase{"Zero", "0", "0"},
                      AvatarCase{"Negative", "-3", "0"}, AvatarCase{"Empty", "", "0"},
                      AvatarCase{"NotANumber", "x", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The save recomputes column 17 from the name and overwrites the typed HAND. A character with no
// entry gives a space, so （张 gives " Z" in the grid while the record gets "Z".
struct AbbreviationCase {
    const char* name;
    QString cardName;
    QString abbreviation;
};
void PrintTo(const AbbreviationCase& c, std::ostream* os) {
    *os << c.name;
}

class CardAbbreviations : public MemberListSave,
                          public ::testing::WithParamInterface<AbbreviationCase> {};

TEST_P(CardAbbreviations, ReplaceWhatWasTyped) {
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a')");
    fillCards({cardRow(GetParam().cardName, "10", "2")});
    ASSERT_TRUE(save(MemberListKind::Cards).ok());
    EXPECT_EQ(grid.cell(17, 1), GetParam().abbreviation);
    // The record takes the trimmed cell.
    EXPECT_EQ(rows("SELECT BC_Abbreviate FROM BusinessCard"),
              QStringList{GetParam().abbreviation.trimmed()});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardAbbreviations,
    ::testing::Values(AbbreviationCase{"LatinWords", "john smith", "JS"},
                      AbbreviationCase{"Chinese", QStringLiteral("张三"), "ZS"},
                      AbbreviationCase{"MissingFromTheTables", QStringLiteral("（张"), " Z"},
                      AbbreviationCase{"Blank", "   ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A row with no id and digit E is inserted. The new id is written back into column 20 and the
// digit becomes C. The record gets order 1 and status 0.
TEST_F(MemberListSave, NewCardIsInsertedAndGetsItsIdAndTheCreatedDigit) {
    fillCards({cardRow(QStringLiteral("新名片"), "", "E")});
    ASSERT_TRUE(save(MemberListKind::Cards).ok());
    const QString id = grid.cell(20, 1);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(grid.cell(22, 1), "C");
    EXPECT_EQ(rows("SELECT BC_Id, BC_Name, BC_Order, BC_Status FROM BusinessCard"),
              QStringList{id + QStringLiteral("|新名片|1|0")});
}

// Captions 4 and 17 are swapped for other texts, and the save still succeeds. The updated row
// keeps its stored icon 7 and ring bell. The inserted row gets icon 0, an empty ring and order 2
// after it.
TEST_F(MemberListSave, StaffUpdateKeepsStoredIconAndRingAndInsertStoresDefaults) {
    seed(
        "INSERT INTO Staff (SC_Id, Dep_Id, SC_IconId, SC_Name, SC_Ring, SC_Stat) VALUES "
        "(5, 1, '7', 'old', 'bell', 0)");
    QStringList header = QStringList(ListCaptions(param.StaffCardLabel));
    header[4] = QStringLiteral("区号");
    header[17] = QStringLiteral("序列号");
    fill(header, {staffRow("new name", "5", "2"), staffRow("added", "", "E")}, 21);

    ASSERT_TRUE(save(MemberListKind::Staff).ok());

    EXPECT_EQ(rows("SELECT SC_Name, SC_IconId, SC_Ring, SC_Order, SC_Stat FROM Staff ORDER BY "
                   "SC_Order"),
              (QStringList{"new name|7|bell|1|0", "added|0||2|0"}));
    EXPECT_EQ(grid.cell(18, 2), "C");
    EXPECT_EQ(SplitCommaText(fileLines()[1]).size(), 21) << "staff lines keep all 21 cells";
}

// Rows with digit 0 or 4 are not written: one and three keep their stored URLs. The edited row is
// updated and the E row is inserted, and both keep order 4 rather than being renumbered. Every
// row's category cell is set to the owner 1, even the unwritten row that held 9.
TEST_F(MemberListSave, LocalInformationStoresOnlyChangedRowsAndKeepsTheirOrder) {
    seed(
        "INSERT INTO LocalResource (LR_Id, RGrp_Id, LR_Name, LR_URL, LR_Order) VALUES "
        "(1, 1, 'one', 'u1', 4), (2, 1, 'two', 'u2', 4), (3, 1, 'three', 'u3', 4)");
    fill(ListCaptions(param.ResRecordLabel),
         {resourceRow("one", "1", "0", "4", ""), resourceRow("two edited", "2", "2", "4"),
          resourceRow("three", "3", "4", "4", "9"), resourceRow("four", "", "E", "4")});

    ASSERT_TRUE(save(MemberListKind::LocalResources).ok());

    EXPECT_EQ(rows("SELECT LR_Name, LR_URL, LR_Order FROM LocalResource ORDER BY LR_Id"),
              (QStringList{"one|u1|4", "two edited|http://example.org/two edited|4", "three|u3|4",
                           "four|http://example.org/four|4"}));
    EXPECT_EQ(grid.cell(9, 1), "1") << "every row gets the category id";
    EXPECT_EQ(grid.cell(9, 3), "1");
    EXPECT_EQ(grid.cell(12, 2), "4");
    EXPECT_EQ(grid.cell(12, 4), "C");
    EXPECT_EQ(fileLines().size(), 5);
}

// A trigger makes every write of the row named "bad" fail.
TEST_F(MemberListSave, FailedRowsKeepTheirModifiedBitAndTheirLineAndTheSaveFails) {
    // Row 1 is stored, so its 2 becomes 4. The update of row 2 and the insert of row 3 are
    // refused, so they keep 2 and E, and row 3 gets no id. The cache line for row 2 carries its
    // kept digit.
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a'), (11, 1, 'b')");
    seed(
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON BusinessCard WHEN NEW.BC_Name = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON BusinessCard WHEN NEW.BC_Name = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    fillCards({cardRow("good", "10", "2"), cardRow("bad", "11", "2"), cardRow("bad", "", "E")});

    const MemberListSaveResult result = save(MemberListKind::Cards);

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failedRows, 2);
    EXPECT_EQ(grid.cell(22, 1), "4");
    EXPECT_EQ(grid.cell(22, 2), "2");
    EXPECT_EQ(grid.cell(22, 3), "E");
    EXPECT_EQ(grid.cell(20, 3), "");
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard ORDER BY BC_Id"), (QStringList{"good", "b"}));
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], JoinCommaText(grid.rowTexts(2)));
}

// Another connection in the middle of a read holds the file, so the commit
// cannot take it: every row counts as failed and shows its old digit, in the
// grid and in the cache file.
TEST_F(MemberListSave, AFailedCommitPutsEveryRowBackInTheGridAndTheCacheFile) {
    // The reader's open transaction keeps its read lock on the file until the COMMIT below, so the
    // saver's commit cannot get the write lock. The rows that were written are undone, and the
    // grid, the database and the cache file all show the state from before the save.
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a')");
    fillCards({cardRow("edited", "10", "2"), cardRow("new", "", "E")});
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM BusinessCard;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);

    const MemberListSaveResult result = save(MemberListKind::Cards);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    EXPECT_EQ(result.failedRows, 2);
    EXPECT_EQ(grid.cell(22, 1), "2");
    EXPECT_EQ(grid.cell(22, 2), "E");
    EXPECT_EQ(grid.cell(20, 2), "");
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{"a"});
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 3);
    for (int r = 1; r < 3; ++r) EXPECT_EQ(lines[r], JoinCommaText(grid.rowTexts(r))) << r;
}

// The name caption is changed to one the grid header does not carry, so the save cannot find its
// columns. It reports located as false and leaves the grid, the records and the old cache file as
// they were.
TEST_F(MemberListSave, CaptionThatCannotBeLocatedChangesNothing) {
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a')");
    fillCards({cardRow("edited", "10", "2", "5", "3")});
    SaveListFile(cacheFile, {"old"});
    const QStringList before = grid.rowTexts(1);
    param.BusinessCardLabel.Name = QStringLiteral("姓 名");

    const MemberListSaveResult result = save(MemberListKind::Cards);

    EXPECT_FALSE(result.located);
    EXPECT_EQ(grid.rowTexts(1), before);
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{"a"});
    EXPECT_EQ(fileLines(), QStringList{"old"});
}

// The cache file is written a part at a time: a list of many parts holds
// every row in order, in the list-file form, and every row was counted.
TEST_F(MemberListSave, ALongListIsWrittenWholeAndInOrder) {
    // The names carry commas and quotes, so every line needs comma-text quoting. Together the 1500
    // rows take the file past 100000 bytes, so it is written in several parts.
    QList<QStringList> cards;
    for (int i = 0; i < 1500; ++i)
        cards << cardRow(QStringLiteral("张三, \"%1\"").arg(i), QString(), "E");
    fillCards(cards);

    ASSERT_TRUE(save(MemberListKind::Cards).ok());

    QStringList lines;
    for (int r = 0; r < grid.rowCount(); ++r) lines << JoinCommaText(grid.rowTexts(r));
    QFile file(cacheFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_GT(bytes.size(), 100000);
    EXPECT_EQ(bytes, EncodeListFile(lines));
    EXPECT_EQ(LoadListFile(cacheFile).value(1500), lines.value(1500));
    EXPECT_EQ(steps, 1500);
}

TEST_F(MemberListSave, UnwritableCacheFileIsReportedAndTheRowsStayStored) {
    seed("INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name) VALUES (10, 1, 'a')");
    fillCards({cardRow("edited", "10", "2")});
    // The folder does not exist, so the cache file cannot be written. The records are still
    // stored, and the error names the file.
    cacheFile = folder.file("missing-folder/Grp1.tmp");

    const MemberListSaveResult result = save(MemberListKind::Cards);

    EXPECT_FALSE(result.fileWritten);
    EXPECT_TRUE(result.fileError.contains("Grp1.tmp"));
    EXPECT_EQ(rows("SELECT BC_Name FROM BusinessCard"), QStringList{"edited"});
}

}  // namespace
