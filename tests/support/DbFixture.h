#pragma once
// A temporary program folder with the template, the access library served
// through counting wrappers, and direct SQLite access for seeding and
// checking files independently of the code under test.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "support/FakeDbAccess.h"
#include "support/TempProgramFolder.h"

// Runs statements (GBK on the way in) on a file; fails the test on error.
void sqliteExec(const QString& path, const QString& sql);
// Each row of a query as its cells joined by "|", NULL shown as "<null>".
QStringList sqliteRows(const QString& path, const QString& sql);

// Gives each test a fresh copy of the template at `path`.
class DbFixture : public ::testing::Test {
protected:
    // Every result table handed out must have been released.
    void TearDown() override { EXPECT_EQ(access.tablesOutstanding(), 0); }
    QString copy(const QString& name = QStringLiteral("user.db")) {
        return folder.copyTemplate(name);
    }
    QStringList rows(const QString& sql) const { return sqliteRows(path, sql); }
    void seed(const QString& sql) const { sqliteExec(path, sql); }

    TempProgramFolder folder;
    FakeDbAccess access;
    QString path = copy();
};
