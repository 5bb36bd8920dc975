// The template checked whole against the schema the program was built with:
// what a copy of it would carry into every database made from it is named,
// and nothing is made from it.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "database/TemplateCheck.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/TempProgramFolder.h"

namespace {

struct SpoiledCase {
    const char* label;
    const char* sql;     // run on a sound template
    const char* defect;  // the lines the defect holds after its first line
};
void PrintTo(const SpoiledCase& c, std::ostream* os) {
    *os << c.label;
}

// A copy of the template, read through the real access library.
class TemplateCheck : public ::testing::Test {
protected:
    void seed(const QString& sql) const { sqliteExec(path, sql); }

    TempProgramFolder folder;
    QString path = folder.copyTemplate(QStringLiteral("spoiled.db"));
};

class SpoiledTemplate : public TemplateCheck, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledTemplate, IsRefusedWithWhatDiffersAndNothingIsMade) {
    seed(GetParam().sql);
    const QString target = folder.file("made.db");
    const MadeFromTemplate made = MakeDatabaseFromTemplate(path, target);
    EXPECT_EQ(made.templateDefect,
              QStringLiteral("与翎助的数据库结构不符：\n") + QString::fromUtf8(GetParam().defect));
    EXPECT_FALSE(made.made());
    EXPECT_FALSE(QFileInfo::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiledTemplate,
    ::testing::Values(
        SpoiledCase{"UniqueIndexOfItsOwn",
                    "CREATE UNIQUE INDEX OnePerPhone ON CallRecord (CRec_Phone);",
                    "多出索引：OnePerPhone"},
        SpoiledCase{"IndexMissing", "DROP INDEX Staff_Department;", "缺少索引：Staff_Department"},
        SpoiledCase{
            "IndexOnOtherColumns",
            "DROP INDEX Staff_Department; CREATE INDEX Staff_Department ON Staff (SC_Name);",
            "索引Staff_Department的定义不同"},
        SpoiledCase{"TableOfItsOwn", "CREATE TABLE Extra (a);", "多出表：Extra"},
        SpoiledCase{"ColumnsInAnotherOrder",
                    "DROP TABLE User; CREATE TABLE User (User_Name TEXT, User_Id INTEGER PRIMARY "
                    "KEY, User_Password TEXT);",
                    "表User的列顺序不同"},
        SpoiledCase{"AnIntegerKeyThatIsNoRowId",
                    "DROP TABLE User; CREATE TABLE User (User_Id INT PRIMARY KEY, User_Name TEXT, "
                    "User_Password TEXT);",
                    "表User的列User_Id定义为“INT PRIMARY KEY”，应为“INTEGER PRIMARY KEY”"},
        SpoiledCase{"ANotNullColumn",
                    "DROP TABLE User; CREATE TABLE User (User_Id INTEGER PRIMARY KEY, User_Name "
                    "TEXT NOT NULL DEFAULT 'x', User_Password TEXT);",
                    "表User的列User_Name定义为“TEXT NOT NULL DEFAULT 'x'”，应为“TEXT”"},
        SpoiledCase{"ACheckOfItsOwn",
                    "DROP TABLE User; CREATE TABLE User (User_Id INTEGER PRIMARY KEY, User_Name "
                    "TEXT, User_Password TEXT, CHECK (User_Id < 0));",
                    "表User的定义不同"}),
    [](const auto& info) { return std::string(info.param.label); });

// The template as built, and one whose statements differ only in spacing
// and letter case, pass; the database made is the template byte for byte,
// and nothing of a name that stands is written over.
TEST_F(TemplateCheck, ASoundTemplateIsCopiedWholeWhereNothingStands) {
    const QString built = folder.file("built.db");
    EXPECT_TRUE(MakeDatabaseFromTemplate(templateDatabasePath(), built).made());
    EXPECT_EQ(readFileBytes(built), readFileBytes(templateDatabasePath()));

    seed(
        "DROP TABLE User; create table user (  User_Id   INTEGER primary key,\n User_Name "
        "text, User_Password TEXT );");
    const QString spaced = folder.file("spaced.db");
    const MadeFromTemplate made = MakeDatabaseFromTemplate(path, spaced);
    EXPECT_TRUE(made.made()) << made.templateDefect.toStdString();
    EXPECT_EQ(readFileBytes(spaced), readFileBytes(path));

    const MadeFromTemplate over = MakeDatabaseFromTemplate(path, built);
    EXPECT_TRUE(over.templateDefect.isEmpty());
    EXPECT_FALSE(over.made());
    EXPECT_EQ(readFileBytes(built), readFileBytes(templateDatabasePath()));
}

}  // namespace
